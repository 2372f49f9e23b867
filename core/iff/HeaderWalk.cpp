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

// Groups inside groups are followed this deep; deeper ones are skipped like any other member.
constexpr int kGroupDepth = 8;
// A LIST keeps one PROP for each of this many group types of the table.
constexpr std::size_t kPropTypes = 16;

const FrameGroup* frameGroupOf(const WalkTable& table, const std::uint8_t* type) {
    for (std::size_t i = 0; i < table.frameGroupCount; ++i)
        if (isId(type, table.frameGroups[i].id))
            return &table.frameGroups[i];
    return nullptr;
}

// Whether a FORM of `type` is a frame of the frame group: a group type may list several.
bool isFrameOf(const WalkTable& table, const FrameGroup& frames, const std::uint8_t* type) {
    for (std::size_t i = 0; i < table.frameGroupCount; ++i)
        if (std::memcmp(frames.id, table.frameGroups[i].id, 4) == 0 &&
            isId(type, table.frameGroups[i].frame))
            return true;
    return false;
}

// A CAT, LIST or frame group being looked into.
struct GroupLevel {
    std::uint64_t end = 0;
    bool list = false;
    const FrameGroup* frames = nullptr; // in a frame group, the type of its frames
    bool framePassed = false;           // its first frame was passed over as an earlier member
    ChunkPlace props[kPropTypes];       // a LIST's PROPs by group type: their data after the type
};

// The picture's group and the PROPs of its type around it, outermost first.
struct FoundGroup {
    const GroupKind* kind = nullptr;
    bool frame = false; // the first frame of a frame group
    ChunkPlace props[kGroupDepth];
    int propCount = 0;
};

// A PROP directly inside a LIST, of a type the table reads and lying inside the LIST, gives that
// type's defaults from here on; a later PROP of the type replaces it. Others are ignored.
void recordProp(const WalkTable& table, GroupLevel& list, const std::uint8_t* prop,
                std::uint64_t start, std::uint32_t size) {
    const GroupKind* kind = readableType(table, prop + 8);
    if (kind == nullptr || size < 4 || start + 8 + size > list.end)
        return;
    const auto index = std::size_t(kind - table.groups);
    if (index < kPropTypes)
        list.props[index] = {std::uint32_t(start + 12), size - 4, true};
}

// The picture's group: a FORM (or FOR4) of a type the plug-in reads, or the first such FORM
// among the members of a CAT or LIST, or the first frame of a frame group, nested groups
// searched depth-first; other members are skipped whole. A member counts when it starts before
// its group's declared end, and is read to its own end, since real CATs are sometimes a few
// bytes short. The first `member` pictures found are passed over.
FoundGroup readGroupType(InputWindow& window, PictureCommon& header, const WalkTable& table,
                         std::int32_t member) {
    GroupLevel levels[kGroupDepth];
    int depth = 0;
    FoundGroup found;
    for (;;) {
        if (!window.ensureAvailable(12))
            return found;
        const std::uint8_t* group = window.atReadPos();
        const std::uint64_t start = window.readOffset();
        const std::uint32_t size = readBe32(group + 4);
        const std::uint64_t end = start + 8 + std::uint64_t(size);
        GroupLevel* inside = depth > 0 ? &levels[depth - 1] : nullptr;
        if (inside != nullptr && !isIdentifier(group))
            return found;
        const bool form = isId(group, "FORM") || isId(group, "FOR4");
        const GroupKind* kind = form ? readableType(table, group + 8) : nullptr;
        if (kind != nullptr && inside != nullptr && inside->frames != nullptr &&
            (inside->framePassed || !isFrameOf(table, *inside->frames, group + 8)))
            kind = nullptr;
        if (kind != nullptr && member > 0) {
            --member;
            if (inside != nullptr && inside->frames != nullptr)
                inside->framePassed = true;
            kind = nullptr;
        }
        if (kind != nullptr) {
            const auto index = std::size_t(kind - table.groups);
            for (int d = 0; d < depth && index < kPropTypes; ++d)
                if (levels[d].props[index].found)
                    found.props[found.propCount++] = levels[d].props[index];
            header.type = kind->type;
            header.groupStart = std::uint32_t(start);
            header.groupEnd = end;
            window.advance(12);
            found.kind = kind;
            found.frame = inside != nullptr && inside->frames != nullptr;
            return found;
        }
        const FrameGroup* frames = form ? frameGroupOf(table, group + 8) : nullptr;
        const bool list = isId(group, "LIST");
        if ((frames != nullptr || list || isId(group, "CAT ")) && depth < kGroupDepth) {
            levels[depth] = GroupLevel{};
            levels[depth].end = end;
            levels[depth].list = list;
            levels[depth].frames = frames;
            ++depth;
            window.advance(12);
        } else {
            if (inside != nullptr && inside->list && isId(group, "PROP"))
                recordProp(table, *inside, group, start, size);
            if (depth == 0 || !window.skipTo(start + 8 + storedLength(size)))
                return found;
        }
        while (depth > 0 && window.readOffset() >= levels[depth - 1].end)
            --depth;
        if (depth == 0)
            return found;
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

// A PROP's chunks read by the group's handlers, as if they stood first in the group. They lie
// before the group, so their bytes are already granted; a chunk that does not fit inside the
// PROP ends it.
Result readProp(InputWindow& window, PictureCommon& header, const GroupKind& group,
                const ChunkPlace& prop, bool& described) {
    header.chunksFrom = prop.offset;
    ChunkCursor children(window, prop.offset, std::uint64_t(prop.offset) + prop.size,
                         group.alignment);
    while (children.headerFits()) {
        ChildChunk child;
        if (!children.next(child))
            return {IDP_ERR_READ, "a PROP's chunk header at offset %d cannot be read",
                    std::int32_t(children.offset())};
        if (!children.holds(child))
            break;
        if (const ChunkHandler* handler = handlerFor(group, child.header)) {
            window.rewindTo(std::uint32_t(child.dataStart));
            const Result handled = handler->read(window, header, children.chunkOf(child));
            described = described || handler->describes;
            QV_TRY(handled);
        }
    }
    return kOk;
}

Result readProps(InputWindow& window, PictureCommon& header, const FoundGroup& found,
                 bool& described) {
    const std::uint32_t own = window.readOffset();
    for (int i = 0; i < found.propCount; ++i)
        QV_TRY(readProp(window, header, *found.kind, found.props[i], described));
    window.rewindTo(own);
    header.chunksFrom = own;
    return kOk;
}

Result skippedPastEnd(const ChildChunk& child) {
    return {IDP_ERR_BAD_DATA,
            "the chunk at offset %d reaches the end of the file, before the pixel data",
            std::int32_t(child.offset)};
}

} // namespace

Result walkHeader(InputWindow& window, PictureCommon& header, const WalkTable& table,
                     std::int32_t member) {
    window.rewindTo(0);
    const FoundGroup found = readGroupType(window, header, table, member);
    if (found.kind == nullptr)
        return {IDP_ERR_UNKNOWN_FORMAT, "the file holds no FORM of a type Quorvane reads"};

    // The walk stops at the first handler that fails; without a picture header (BMHD, TBHD,
    // DGBL), its own or a PROP's, it describes nothing, whatever else it handled.
    const GroupKind& group = *found.kind;
    bool described = false;
    QV_TRY(readProps(window, header, found, described));
    ChunkCursor children(window, window.readOffset(), window.fileSize(), group.alignment);
    for (;;) {
        ChildChunk child;
        if (!children.next(child))
            return {IDP_ERR_BAD_DATA, "the file ends at offset %d, before the pixel data",
                    std::int32_t(children.offset())};
        const std::uint8_t* id = child.header;
        const Chunk chunk = children.chunkOf(child);
        window.rewindTo(chunk.dataStart); // each reader starts on its chunk's data

        if (const ChunkHandler* handler = handlerFor(group, id)) {
            const Result handled = handler->read(window, header, chunk);
            described = described || handler->describes;
            QV_TRY(handled);
        } else if (isId(id, group.pixelChunk)) {
            header.pixelData = {chunk.dataStart, chunk.size, true};
            break;
        } else if (found.frame && group.frameDelta != nullptr &&
                   std::memcmp(id, group.frameDelta, 4) == 0) {
            header.pixelData = {chunk.dataStart, chunk.size, true};
            header.pixelDelta = true;
            break;
        } else if (isId(id, "FOR4")) {
            if (!window.ensureAvailable(8))
                return {IDP_ERR_BAD_DATA, "the FOR4 group at offset %d ends inside its header",
                        std::int32_t(child.offset)};
            // A group of the kind that holds the pixel data ends the walk; others are skipped.
            if (group.pixelGroup != nullptr &&
                std::memcmp(window.atReadPos(), group.pixelGroup, 8) == 0) {
                header.pixelData = {chunk.dataStart, chunk.size, true};
                header.pixelGroup = true;
                window.advance(4);
                break;
            }
            if (skipChunk(window, chunk).failed())
                return skippedPastEnd(child);
        } else if (skipChunk(window, chunk).failed()) {
            return skippedPastEnd(child);
        }
    }
    if (!described)
        return {IDP_ERR_FAIL, "no picture header (such as BMHD) comes before the pixel data"};

    header.fileSize = window.fileSize();
    if (group.describe != nullptr)
        QV_TRY(group.describe(header));
    header.pixelDataOffset = window.readOffset();
    return kOk;
}
