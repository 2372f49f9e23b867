/*
 * Walks the chunks of one frame's FORM and sorts them by name. ANHD and DPAN fields are decoded at
 * once from granted bytes, while DLTA, BODY and CMAP are recorded only as places, their data
 * unread. A frame with none of these still succeeds, so the found flags and mapCount tell what was
 * there.
 */
#include "kinds/anim/AnimChunks.h"

#include "iff/ByteOrder.h"
#include "iff/ChunkCursor.h"

namespace {

constexpr std::uint32_t kAnhdBytes = 40;

// Needs 24 readable bytes at p; byte 19 is skipped.
void readAnhd(const std::uint8_t* p, AnimHeader& anhd) {
    anhd.found = true;
    anhd.operation = p[0];
    anhd.mask = p[1];
    anhd.width = readBe16(p + 2);
    anhd.height = readBe16(p + 4);
    anhd.x = std::int16_t(readBe16(p + 6));
    anhd.y = std::int16_t(readBe16(p + 8));
    anhd.absTime = readBe32(p + 10);
    anhd.relTime = readBe32(p + 14);
    anhd.interleave = p[18];
    anhd.bits = readBe32(p + 20);
}

void readDpan(const std::uint8_t* p, PaintAnimation& dpan) {
    dpan.found = true;
    dpan.version = readBe16(p);
    dpan.frames = readBe16(p + 2);
    dpan.fps = p[4];
}

} // namespace

Result readFrameChunks(InputWindow& window, const FramePlace& frame, FrameChunks& chunks) {
    chunks = FrameChunks{};
    const std::uint64_t end = frame.end < window.fileSize() ? frame.end : window.fileSize();
    // The 12 bytes skipped are the FORM's id, size and type.
    ChunkCursor cursor(window, frame.form + 12, end);
    while (cursor.headerFits()) {
        ChildChunk child;
        if (!cursor.next(child))
            return Result(IDP_ERR_READ, "the file ends inside frame %d", frame.index);
        // The test keeps the unsigned subtraction from wrapping. With end 1000, a 100-byte chunk
        // at 980 is cut to 20.
        const std::uint64_t room = end > child.dataStart ? end - child.dataStart : 0;
        const auto size = std::uint32_t(child.size < room ? child.size : room);
        const ChunkPlace place{std::uint32_t(child.dataStart), size, true};
        // A later ANHD replaces an earlier one, whereas the first DLTA and BODY win.
        if (child.is("ANHD") && size >= kAnhdBytes) {
            const std::uint8_t* data = window.grant(child.dataStart, kAnhdBytes);
            if (data == nullptr)
                return Result(IDP_ERR_READ, "the file ends inside frame %d", frame.index);
            readAnhd(data, chunks.anhd);
        } else if (child.is("DPAN") && size >= 5) {
            const std::uint8_t* data = window.grant(child.dataStart, 5);
            if (data == nullptr)
                return Result(IDP_ERR_READ, "the file ends inside frame %d", frame.index);
            readDpan(data, chunks.dpan);
        } else if (child.is("DLTA") && !chunks.delta.found) {
            chunks.delta = place;
        } else if (child.is("BODY") && !chunks.body.found) {
            chunks.body = place;
        } else if (child.is("CMAP")) { // the first and the last are kept
            // Maps A, B, C, D leave A and D, with mapCount staying 2.
            chunks.maps[chunks.mapCount < FrameChunks::kMaxMaps ? chunks.mapCount++ : 1] = place;
        }
    }
    return kOk;
}
