// What one frame FORM of an animation holds: its ANHD, its DLTA or BODY, its colour map changes
// and, in the first frame, the DPAN a paint program keeps its rate in.
#pragma once

#include <cstdint>

#include "base/Result.h"
#include "iff/InputWindow.h"
#include "kinds/PictureHeader.h"
#include "kinds/anim/FrameWalk.h"

// ANHD, the animation header of a frame (40 bytes; longer ones have the rest ignored).
struct AnimHeader {
    bool found = false;
    std::uint8_t operation = 0;
    std::uint8_t mask = 0;               // op 1: the planes present
    std::uint16_t width = 0, height = 0; // op 1: the rectangle
    std::int16_t x = 0, y = 0;
    std::uint32_t absTime = 0, relTime = 0; // jiffies (1/60 s)
    std::uint8_t interleave = 0;            // frames back the delta applies to; 0 means 2
    std::uint32_t bits = 0;
};

// DPAN: the frame count without the two loop frames, and the playing rate.
struct PaintAnimation {
    bool found = false;
    std::uint16_t version = 0;
    std::uint16_t frames = 0;
    std::uint8_t fps = 0;
};

struct FrameChunks {
    AnimHeader anhd;
    PaintAnimation dpan;
    ChunkPlace delta;                  // DLTA
    ChunkPlace body;                   // BODY
    static constexpr int kMaxMaps = 2; // before and after the DLTA
    ChunkPlace maps[kMaxMaps];
    int mapCount = 0;
};

// Reads the chunk headers of the frame's FORM, and the ANHD and DPAN data, through the window; a
// chunk's place is clamped to the FORM and the file. IDP_ERR_READ when the host refuses bytes.
Result readFrameChunks(InputWindow& window, const FramePlace& frame, FrameChunks& chunks);
