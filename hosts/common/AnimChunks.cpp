/*
 * Turns the flat chunk list of a file's summary into one record for each frame of its first
 * animation. The list gives only places and depths, so `data` must be the same bytes the summary
 * was made from. findAnimation tells where the frames start and at what depth; readAnimChunks then
 * walks on from there, opening a record at each picture FORM and passing the chunks one level
 * deeper to readFrameChunk, which fills the newest record. The other methods answer questions from
 * the finished records.
 */
#include "common/AnimChunks.h"

#include <algorithm>

namespace host {

namespace {

// A shorter ANHD is ignored whole, which leaves the frame without an operation.
constexpr std::size_t kAnhdBytes = 40;
constexpr std::size_t kDpanBytes = 8;

std::uint32_t be32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}
std::uint16_t be16(const std::uint8_t* p) { return std::uint16_t(p[0] << 8 | p[1]); }

// Where the frames of the first FORM ANIM are listed: the file's own group, or one inside a list.
bool findAnimation(const IffSummary& summary, std::size_t& at, int& frameDepth) {
    // The outermost group is not in the chunk list itself, so its members start at index 0 and
    // depth 0.
    if (summary.group == "FORM" && summary.type == "ANIM") {
        at = 0;
        frameDepth = 0;
        return true;
    }
    for (std::size_t i = 0; i < summary.chunks.size(); ++i) {
        if (summary.chunks[i].id == "FORM" && summary.chunks[i].type == "ANIM") {
            // A group's members follow it directly in the list, one level deeper: an ANIM at index
            // 2 and depth 0 gives 3 and 1.
            at = i + 1;
            frameDepth = summary.chunks[i].depth + 1;
            return true;
        }
    }
    return false;
}

void readFrameChunk(AnimChunks& anim, const ChunkEntry& chunk, const std::uint8_t* p,
                    std::size_t size) {
    // Needs an open frame, which readAnimChunks ensures through `inFrame`.
    AnimFrameHeader& frame = anim.frames.back();
    if (chunk.id == "BODY") {
        frame.body = true;
    } else if (chunk.id == "CMAP") {
        frame.colourMap = true;
    } else if (chunk.id == "ANHD" && size >= kAnhdBytes) {
        frame.operation = p[0];
        frame.abstime = be32(p + 10);
        frame.reltime = be32(p + 14);
        frame.interleave = p[18];
        frame.bits = be32(p + 20);
    } else if (chunk.id == "DPAN" && size >= kDpanBytes && anim.frames.size() == 1) {
        anim.dpan = AnimPlayback{be16(p), be16(p + 2), p[4]};
    }
}

} // namespace

std::vector<std::uint8_t> AnimChunks::operations() const {
    std::vector<std::uint8_t> found;
    for (std::size_t k = 0; k < frames.size(); ++k) {
        // A BODY in the first frame wins over its ANHD. Operations 5, 5 and 7 after it give 0, 5,
        // 7.
        const std::optional<std::uint8_t> op =
            k == 0 && frames[k].body ? std::uint8_t(0) : frames[k].operation;
        if (op && std::find(found.begin(), found.end(), *op) == found.end())
            found.push_back(*op);
    }
    return found;
}

bool AnimChunks::paletteChanges() const {
    // Without frames there is no first one to skip, and begin() + 1 would pass the end.
    return std::any_of(frames.begin() + (frames.empty() ? 0 : 1), frames.end(),
                       [](const AnimFrameHeader& f) { return f.colourMap; });
}

AnimChunks readAnimChunks(const std::uint8_t* data, std::size_t size, const IffSummary& summary) {
    AnimChunks anim;
    std::size_t from = 0;
    int depth = 0;
    if (!findAnimation(summary, from, depth))
        return anim;
    bool inFrame = false; // sound and other groups between the frames are passed over
    // A chunk at a smaller depth lies outside the animation and ends the walk.
    for (std::size_t i = from; i < summary.chunks.size() && summary.chunks[i].depth >= depth; ++i) {
        const ChunkEntry& chunk = summary.chunks[i];
        if (chunk.depth == depth) {
            inFrame = chunk.id == "FORM" && (chunk.type == "ILBM" || chunk.type == "PBM ");
            if (inFrame)
                anim.frames.emplace_back();
            continue;
        }
        // The offset is compared first, because `size - chunk.offset` would wrap round for one
        // past the end.
        if (!inFrame || chunk.depth != depth + 1 || chunk.offset > size || size - chunk.offset < 8)
            continue;
        const std::size_t at = std::size_t(chunk.offset) + 8;
        // A cut chunk is passed with the bytes present: an ANHD with 24 of its 40 is then ignored,
        // while a cut BODY still counts.
        readFrameChunk(anim, chunk, data + at, std::min<std::size_t>(chunk.size, size - at));
    }
    return anim;
}

std::string operationName(std::uint8_t operation) {
    switch (operation) {
    case 0:
        return "0 (BODY)";
    case 1:
        return "1 (XOR BODY)";
    case 2:
        return "2 (long delta)";
    case 3:
        return "3 (short delta)";
    case 4:
        return "4 (general delta)";
    case 5:
        return "5 (byte vertical delta)";
    case 6:
        return "6 (stereo byte vertical delta)";
    case 7:
        return "7 (vertical delta, separate data)";
    case 8:
        return "8 (vertical delta, inline data)";
    case 'J':
        return "74 'J' (wall and pile delta)";
    case 'd':
        return "100 'd' (long run delta)";
    case 'e':
        return "101 'e' (short run delta)";
    case 'l':
        return "108 'l' (video delta)";
    default:
        // std::to_string gets the value as an int, so it prints a number and not a character.
        return std::to_string(operation) + " (unknown)";
    }
}

} // namespace host
