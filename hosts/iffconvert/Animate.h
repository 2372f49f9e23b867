// Animated PNG files: an animation's frames, one turn of its loop played for ever at the delays
// the plug-in gives, and a still picture's colour cycling for a time. Frames stay indexed where
// every frame shares the first one's palette; a palette that changes (a palette change in a
// frame, or cycling) makes them red, green and blue. Each frame is converted into the one row
// buffer, so that a long animation costs no more memory than a frame.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/ColourCycling.h"
#include "common/LoadedPlugIn.h"
#include "common/Page.h"
#include "common/PixelShape.h"
#include "iffconvert/PngChunks.h"
#include "iffconvert/PngWriter.h"

namespace convert {

// Decodes frame `frame` into `page`.
using DecodeFrame = std::function<host::Outcome(std::int32_t frame, host::Page& page)>;

struct AnimationOutput {
    std::vector<PngChunk> chunks; // shape and metadata, before the frames
    PngSettings settings;
    std::optional<std::uint32_t> transparent;     // the palette entry BMHD names
    const host::PixelShape* squareFrom = nullptr; // resample each frame to square pixels
};

// Frames 0 to `frames` - 1, frame k shown for delays[k] milliseconds; `samePalette` when no
// frame changes the first one's palette. An empty string, or what went wrong.
std::string animatedPng(const DecodeFrame& decode, const std::vector<std::int32_t>& delays,
                        bool samePalette, const AnimationOutput& output,
                        std::vector<std::uint8_t>& file);

// `page` (indexed) with its colours cycling for `milliseconds`: a frame at each step of any
// range. An empty string, or what went wrong.
std::string cyclingPng(const host::Page& page, const host::ColourCycle& cycle,
                       std::uint32_t milliseconds, const AnimationOutput& output,
                       std::vector<std::uint8_t>& file);

// The moments a cycling palette changes within `milliseconds`, from 0; empty when there are
// more than kMostCyclingFrames.
std::vector<std::uint32_t> cyclingMoments(const host::ColourCycle& cycle,
                                          std::uint32_t milliseconds);
constexpr std::size_t kMostCyclingFrames = 10000;

} // namespace convert
