/*
 * Turns the body or delta chunks of successive frames into pictures, kept in a ring of equally
 * sized buffers that each hold all stored rows. begin() sizes the ring and takes the key's
 * palette, first() fills every buffer, and next() copies an earlier buffer to the target when the
 * two differ and changes it in place. slot() maps step numbers to buffers, so a delta finds its
 * base by counting back. The palette in colours_ carries over from frame to frame, and last_ hands
 * the latest delta header to frames that bring none.
 */
#include "kinds/anim/FrameComposer.h"

#include <cstring>

#include "decode/StoredRows.h"
#include "kinds/KindTable.h"

namespace {

constexpr std::uint8_t kOpJ = 74, kOpD = 100, kOpE = 101, kOpL = 108;

// Frames back a delta applies to: 0 means 2, the stereo op 6 goes 4 back, and counts the ring
// cannot hold are taken as 2.
std::int32_t framesBack(const AnimHeader& anhd) {
    if (anhd.operation == 6)
        return 4;
    if (anhd.interleave == 0 || anhd.interleave > 4)
        return 2;
    return anhd.interleave;
}

} // namespace

bool composable(const PictureHeader& key) {
    const bool chunky = key.type == GroupType::Pbm;
    return (key.type == GroupType::Ilbm || chunky) && key.bitmap.compression <= 1 &&
           !key.tiles.described && !key.pixelGroup && (chunky || key.bitmap.planes <= 8);
}

namespace {

Result grantSpan(InputWindow& window, const ChunkPlace& place, DeltaSpan& span) {
    span = {window.grant(place.offset, place.size), place.size};
    if (span.bytes == nullptr)
        return Result(IDP_ERR_READ, "the file ends inside a frame's data at byte %d",
                      std::int32_t(place.offset));
    return kOk;
}

} // namespace

Result FrameComposer::begin(const PictureHeader& key, std::int32_t slots) {
    if (!composable(key))
        return Result(IDP_ERR_UNSUPPORTED, "frames of this picture kind are not composed");
    QV_TRY(planDecode(key, plan_));
    QV_TRY(checkInputHolds(key, plan_));
    planar_ = key.type == GroupType::Ilbm;
    const std::int64_t slotBytes = std::int64_t(plan_.storedRowBytes) * key.info.height;
    // The second bound keeps slotBytes_ times slots from wrapping for rings of up to four buffers.
    // A 320 by 200 ILBM of 5 planes without a mask takes 200 bytes a row and 40,000 a buffer.
    if (slotBytes > kLargestSize || std::uint64_t(slotBytes) > SIZE_MAX / 4)
        return Result(IDP_ERR_BAD_DATA, "a frame of %d rows is too large", key.info.height);
    slots_ = slots;
    first_ = 0;
    slotBytes_ = std::size_t(slotBytes);
    const std::size_t ringBytes = slotBytes_ * std::size_t(slots);
    // Only the total is compared, and reused memory keeps its old pixels until first() overwrites
    // every buffer.
    if (ring_ == nullptr || ringBytes != ringBytes_) {
        ring_ = allocateArray<std::uint8_t>(ringBytes, true);
        ringBytes_ = ring_ != nullptr ? ringBytes : 0;
        if (ring_ == nullptr)
            return Result(IDP_ERR_FAIL, "no memory for %d frame buffers", slots);
    }
    header_ = key;
    std::memset(colours_, 0, sizeof colours_);
    if (key.cmapData != nullptr) {
        const std::int32_t count = key.cmapCount < 256 ? key.cmapCount : 256;
        std::memcpy(colours_, key.cmapData, 3 * std::size_t(count));
        // The copied header still points at the key's colours; from here it uses the composer's
        // own array, which loadMaps() may overwrite.
        header_.cmapData = colours_;
        header_.cmapCount = header_.cmapTotal = count;
    }
    last_ = AnimHeader{};
    last_.operation = 5; // a first delta frame without an ANHD
    shown_ = slot(0);
    return kOk;
}

FrameBitmap FrameComposer::slot(std::int32_t step) const {
    // C++ keeps the sign in %, so slots_ is added before the second one: with two slots and first_
    // at 0, step -1 gives -1, then 1, then 1.
    const std::int32_t index = (((step + first_) % slots_) + slots_) % slots_;
    FrameBitmap frame;
    frame.bits = ring_.get() + std::size_t(index) * slotBytes_;
    frame.width = header_.info.width;
    frame.height = header_.info.height;
    frame.planes = planar_ ? header_.bitmap.planes : 0;
    frame.planeRowBytes = plan_.planeRowBytes;
    frame.rowStride = plan_.storedRowBytes;
    return frame;
}

Result FrameComposer::readBody(InputWindow& window, const ChunkPlace& body,
                               const FrameBitmap& target) {
    DeltaSpan span;
    // The span is not read; the grant makes a body cut short fail before any row of the target
    // changes.
    QV_TRY(grantSpan(window, body, span));
    window.rewindTo(body.offset);
    const bool compressed = header_.bitmap.compression == 1;
    for (std::int32_t y = 0; y < target.height; ++y) {
        std::uint8_t* row = target.bits + std::size_t(y) * std::size_t(target.rowStride);
        QV_TRY(readStoredRow(window, compressed, target.rowStride, row, target.rowStride)
                   .atRow(y + 1, target.height));
    }
    return kOk;
}

Result FrameComposer::first(InputWindow& window, const FrameChunks& chunks) {
    const FrameBitmap target = slot(0);
    if (chunks.body.found) {
        // A body leaves last_ at the op 5 that begin() set, and the chunks' colour maps are not
        // read here.
        QV_TRY(readBody(window, chunks.body, target));
    } else { // a delta from a blank picture
        AnimHeader anhd = chunks.anhd.found ? chunks.anhd : last_;
        if (anhd.operation != 0)
            last_ = anhd;
        std::memset(target.bits, 0, slotBytes_);
        if (anhd.operation != 0) // an ANHD of op 0 with no body leaves the picture blank
            QV_TRY(applyDelta(window, chunks, anhd, target));
    }
    // Early deltas reach back before frame 0: step 1 with a distance of 2 asks for slot(-1), which
    // must hold the first frame too.
    for (std::int32_t s = 1; s < slots_; ++s)
        std::memcpy(slot(s).bits, target.bits, slotBytes_);
    shown_ = target;
    return kOk;
}

Result FrameComposer::loadMaps(InputWindow& window, const FrameChunks& chunks) {
    for (int i = 0; i < chunks.mapCount; ++i) {
        const ChunkPlace& map = chunks.maps[i];
        // Only whole triples count: a map of 100 bytes gives 33 entries.
        const std::uint32_t entries = map.size / 3 < 256 ? map.size / 3 : 256;
        const std::uint8_t* data = window.grant(map.offset, 3 * entries);
        if (data == nullptr)
            return Result(IDP_ERR_READ, "the file ends inside a frame's colour map");
        std::memcpy(colours_, data, 3 * entries);
        header_.cmapData = colours_;
        // The count only grows: a 16-entry map over 32 colours replaces the first 16 and leaves
        // the rest in effect.
        if (std::int32_t(entries) > header_.cmapCount)
            header_.cmapCount = header_.cmapTotal = std::int32_t(entries);
    }
    return kOk;
}

Result FrameComposer::applyDelta(InputWindow& window, const FrameChunks& chunks,
                                 const AnimHeader& anhd, const FrameBitmap& target) {
    if (!planar_)
        return Result(IDP_ERR_UNSUPPORTED, "a PBM frame holds a delta (operation %d)",
                      anhd.operation);
    const bool xorBody = anhd.operation == 1;
    const ChunkPlace& data = xorBody && chunks.body.found ? chunks.body : chunks.delta;
    if (!data.found)
        return kOk; // no delta: the frame it builds on shows again
    DeltaSpan span;
    QV_TRY(grantSpan(window, data, span));
    const bool longItems = (anhd.bits & 1) != 0;
    switch (anhd.operation) {
    case 1:
        applyXorBody(target, span, {anhd.mask, anhd.x, anhd.y, anhd.width, anhd.height});
        break;
    case 2:
    case 3:
        applyHorizontalDelta(target, span, anhd.operation == 2 ? 4 : 2);
        break;
    case 4:
        applyGeneralDelta(target, span, generalDeltaForm(anhd.bits));
        break;
    case 5:
    case 6: // brushes XOR: bit 1 by the bit table, bit 2 by the brush note
        applyByteVerticalDelta(target, span, (anhd.bits & 6) != 0);
        break;
    case 7:
        applySplitVerticalDelta(target, span, longItems);
        break;
    case 8:
        applyInlineVerticalDelta(target, span, longItems);
        break;
    case kOpJ:
        applyWallPileDelta(target, span);
        break;
    case kOpL:
        applyVideoDelta(target, span);
        break;
    case kOpD:
    case kOpE:
        applyOffsetRunDelta(target, span, anhd.operation == kOpD);
        break;
    default:
        return Result(IDP_ERR_UNSUPPORTED, "frame operation %d", anhd.operation);
    }
    return kOk;
}

Result FrameComposer::next(InputWindow& window, const FrameChunks& chunks, std::int32_t step,
                           bool& wider) {
    wider = false;
    AnimHeader anhd = chunks.anhd;
    if (!anhd.found) { // a body replaces the frame; otherwise the delta before is repeated
        anhd = chunks.body.found ? AnimHeader{} : last_;
        anhd.found = true;
    } else if (anhd.operation != 0) {
        // Headers of op 0 are not kept, here or in first(), so a repeat is always of a delta.
        last_ = anhd;
    }
    const std::int32_t back = framesBack(anhd);
    if (back > slots_) {
        // No buffer has been touched, but last_ may already have changed, so the replay has to
        // start from begin(). Four slots suffice, as framesBack() returns at most 4.
        wider = true;
        return kOk;
    }
    const FrameBitmap target = slot(step);
    const FrameBitmap base = slot(step - back);
    // With a distance of 2 in a ring of two, both are the same buffer and it already holds the
    // older frame; with 1 the previous frame is copied over.
    if (base.bits != target.bits)
        std::memcpy(target.bits, base.bits, slotBytes_);
    shown_ = target;
    QV_TRY(loadMaps(window, chunks));
    if (anhd.operation == 0)
        return chunks.body.found ? readBody(window, chunks.body, target) : kOk;
    return applyDelta(window, chunks, anhd, target);
}

// 64-bit FNV-1a over the whole buffer, row padding included, then the colours in effect, so frames
// alike but for the palette get different digests, barring a collision.
std::uint64_t FrameComposer::fingerprint() const {
    std::uint64_t hash = 0xCBF29CE484222325ull;
    const auto mix = [&hash](const std::uint8_t* bytes, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i)
            hash = (hash ^ bytes[i]) * 0x100000001B3ull;
    };
    mix(shown_.bits, slotBytes_);
    mix(colours_, 3 * std::size_t(header_.cmapCount > 0 ? header_.cmapCount : 0));
    return hash;
}
