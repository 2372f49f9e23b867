#include "iff/HeaderWalk.h"

#include <cstring>

#include "iff/ByteOrder.h"
#include "iff/ChunkCursor.h"

namespace {

const GroupKind* readableType(const WalkTable& table, const std::uint8_t* type) {
    for (std::size_t i = 0; i < table.count; ++i)
        if (isId(type, table.groups[i].id))
            return &table.groups[i];
    return nullptr;
}

// CATs inside CATs are followed this deep; deeper ones are skipped like any other member.
constexpr int kCatDepth = 8;

// The picture's group: a FORM (or FOR4) of a type the plug-in reads, or the first such FORM
// among the members of a CAT, nested CATs searched depth-first; other members are skipped whole.
// A member counts when it starts before its CAT's declared end, and is read to its own end,
// since real CATs are sometimes a few bytes short.
const GroupKind* readGroupType(InputWindow& window, PictureHeader& header, const WalkTable& table) {
    std::uint64_t catEnds[kCatDepth];
    int depth = 0;
    for (;;) {
        if (!window.ensureAvailable(12))
            return nullptr;
        const std::uint8_t* group = window.atReadPos();
        const std::uint64_t start = window.readOffset();
        const std::uint32_t size = readBe32(group + 4);
        const std::uint64_t end = start + 8 + std::uint64_t(size);
        const bool form = isId(group, "FORM") || isId(group, "FOR4");
        if (const GroupKind* kind = form ? readableType(table, group + 8) : nullptr) {
            header.type = kind->type;
            header.groupEnd = end;
            window.advance(12);
            return kind;
        }
        if (isId(group, "CAT ") && depth < kCatDepth) {
            catEnds[depth++] = end;
            window.advance(12);
        } else if (depth == 0 || !window.skipTo(start + 8 + storedLength(size))) {
            return nullptr;
        }
        while (depth > 0 && window.readOffset() >= catEnds[depth - 1])
            --depth;
        if (depth == 0)
            return nullptr;
    }
}

// A group reads the chunks of its own families only; the others are skipped.
const ChunkHandler* handlerFor(const GroupKind& group, const std::uint8_t* id) {
    for (const ChunkHandlers* handlers : group.handlers)
        for (std::size_t i = 0; handlers != nullptr && i < handlers->count; ++i)
            if (isId(id, handlers->first[i].id))
                return &handlers->first[i];
    return nullptr;
}

} // namespace

IdpResult walkHeader(InputWindow& window, PictureHeader& header, const WalkTable& table) {
    window.rewindTo(0);
    const GroupKind* found = readGroupType(window, header, table);
    if (found == nullptr)
        return IDP_ERR_UNKNOWN_FORMAT;

    // The walk stops at the first handler that fails; without a picture header (BMHD, TBHD,
    // DGBL) it describes nothing, whatever else it handled.
    const GroupKind& group = *found;
    bool described = false;
    ChunkCursor children(window, window.readOffset(), window.fileSize(), group.alignment);
    for (;;) {
        ChildChunk child;
        if (!children.next(child))
            return IDP_ERR_BAD_DATA;
        const std::uint8_t* id = child.header;
        const Chunk chunk = children.chunkOf(child);
        window.rewindTo(chunk.dataStart); // each reader starts on its chunk's data

        if (const ChunkHandler* handler = handlerFor(group, id)) {
            const IdpResult handled = handler->read(window, header, chunk);
            described = described || handler->describes;
            if (handled != IDP_OK)
                return handled;
        } else if (isId(id, group.pixelChunk)) {
            header.pixelData = {chunk.dataStart, chunk.size, true};
            break;
        } else if (isId(id, "FOR4")) {
            if (!window.ensureAvailable(8))
                return IDP_ERR_BAD_DATA;
            // A group of the kind that holds the pixel data ends the walk; others are skipped.
            if (group.pixelGroup != nullptr &&
                std::memcmp(window.atReadPos(), group.pixelGroup, 8) == 0) {
                header.pixelData = {chunk.dataStart, chunk.size, true};
                header.pixelGroup = true;
                window.advance(4);
                break;
            }
            if (skipChunk(window, chunk) != IDP_OK)
                return IDP_ERR_BAD_DATA;
        } else if (skipChunk(window, chunk) != IDP_OK) {
            return IDP_ERR_BAD_DATA;
        }
    }
    if (!described)
        return IDP_ERR_FAIL;

    const IdpResult colour = group.describe(header);
    if (colour != IDP_OK)
        return colour;
    header.pixelDataOffset = window.readOffset();
    header.fileSize = window.fileSize();
    return IDP_OK;
}
