// FORM IMAG (CD-i): its IHDR and the per-row start values of a delta-YUV picture.
#pragma once

#include <cstdint>

#include "iff/PictureCommon.h"

struct CdiHeader {
    bool described = false; // an IHDR was read
    std::int32_t model = 0; // 3 DYUV, 4 CLUT8, 5 CLUT7, 6 CLUT4, 8 RL7, ...
    std::int32_t depth = 0; // bits per stored pixel
    std::int32_t lineSize = 0;
    std::int32_t dyuvKind = 0; // 0: one start value for all rows, 1: one per row (YUVS)
    std::uint8_t startY = 0, startU = 0, startV = 0;
    ChunkPlace yuvs; // found before the pixel data; a decode may still find it after them
};
