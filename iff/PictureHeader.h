// What the header walk found: a description of the picture, not decode state. The host's
// answers and the decode plan are both computed from it.
#pragma once

#include <cstdint>

#include "plugin/Records.h"

enum class GroupType : std::int32_t { Ilbm, Pbm, Cimg, Rgfx, Imag };

enum class HamMode : std::int32_t { None = 0, Ham6 = 1, Ham8 = 2, Ham5 = 3, Ham7 = 4 };

// A chunk's data in the file: where it starts and how many bytes its size field gives.
struct ChunkPlace {
    std::uint32_t offset = 0;
    std::uint32_t size = 0;
    bool found = false;
};

// FORM RGFX: what its RGHD says about the stored pixels.
struct RgfxHeader {
    bool described = false;        // an RGHD was read
    std::uint32_t bitmapType = 0;  // the pixel type, without the two alpha flags
    std::uint32_t compression = 0; // 0 none, 1 XPK, 2 zlib
};

// FORM IMAG (CD-i): its IHDR and the per-row start values of a delta-YUV picture.
struct CdiHeader {
    bool described = false; // an IHDR was read
    std::int32_t model = 0; // 3 DYUV, 4 CLUT8, 5 CLUT7, 6 CLUT4, 8 RL7, ...
    std::int32_t depth = 0; // bits per stored pixel
    std::int32_t lineSize = 0;
    std::int32_t dyuvKind = 0; // 0: one start value for all rows, 1: one per row (YUVS)
    std::uint8_t startY = 0, startU = 0, startV = 0;
    ChunkPlace yuvs; // found before the pixel data; a decode may still find it after them
};

struct PictureHeader {
    GroupType type = GroupType::Ilbm;
    PageInfo info{}; // as IDP_GetPageInfo answers it

    // The bitmap header (BMHD, or TBHD for a tiled picture).
    bool tiled = false;           // a TBHD chunk described the picture
    std::int32_t planes = 0;      // the bitmap header's plane count, the mask plane not included
    std::int32_t masking = 0;     // 0 none, 1 mask plane, 2 transparent colour, 3 lasso
    std::int32_t compression = 0; // 0 none, 1 ByteRun1 (or the TBHD's run-length flag)
    std::int32_t transparentColour = 0;
    std::int32_t xAspect = 0, yAspect = 0; // pixel shape; 0 when unknown
    std::int32_t maskPlane = 0;            // 1 when a mask plane follows the colour planes
    std::int32_t bodyPlanes = 0;           // stored planes: colour planes plus the mask plane

    std::uint32_t viewMode = 0; // CAMG
    HamMode ham = HamMode::None;

    // The colour map, in the host's buffer.
    std::int32_t cmapCount = 0;
    const std::uint8_t* cmapData = nullptr;

    ChunkPlace pixelData;              // the BODY, or the tile group of a tiled picture
    std::uint32_t pixelDataOffset = 0; // where the first stored row starts

    std::int32_t cmapFirst = 0; // the colour-table entry of the colour map's first triple
    std::uint64_t groupEnd = 0; // where the picture's group ends, as its size field says
    RgfxHeader rgfx;
    CdiHeader cdi;
};
