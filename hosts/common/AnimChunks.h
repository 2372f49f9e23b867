// The host's own reading of an animation's frame headers, for describing it: each frame FORM's
// ANHD (operation, timing, interleave, option bits) and frame 0's DPAN, from the chunk list of
// the file's summary, every read bounded by the bytes present.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/ChunkSummary.h"

namespace host {

struct AnimFrameHeader {
    std::optional<std::uint8_t> operation; // ANHD's, none for a frame without a whole ANHD
    std::uint32_t abstime = 0;
    std::uint32_t reltime = 0;
    std::uint8_t interleave = 0;
    std::uint32_t bits = 0;
    bool body = false;      // the frame carries a BODY (frame 0, key frames)
    bool colourMap = false; // a CMAP: in a later frame, a palette change
};

// DPAN: frames without the loop frames, and the playback rate.
struct AnimPlayback {
    std::uint16_t version = 0;
    std::uint16_t frames = 0;
    std::uint8_t fps = 0;
};

struct AnimChunks {
    std::vector<AnimFrameHeader> frames; // one a frame FORM, in file order
    std::optional<AnimPlayback> dpan;
    bool animation() const { return !frames.empty(); }
    // The operations the frames use, each once, in the order they first appear; frame 0's
    // BODY counts as operation 0.
    std::vector<std::uint8_t> operations() const;
    // A frame after the first changes the palette.
    bool paletteChanges() const;
};

// An empty result for a file that is no animation.
AnimChunks readAnimChunks(const std::uint8_t* data, std::size_t size, const IffSummary& summary);

// "5 (byte vertical delta)", "74 'J' (wall and pile delta)".
std::string operationName(std::uint8_t operation);

} // namespace host
