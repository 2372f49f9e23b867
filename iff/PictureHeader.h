// What the header walk found: a description of the picture, not decode state. The host's
// answers and the decode plan are both computed from it.
#pragma once

#include <cstdint>

#include "plugin/Records.h"

enum class GroupType : std::int32_t { Ilbm, Pbm, Cimg };

enum class HamMode : std::int32_t { None = 0, Ham6 = 1, Ham8 = 2 };

// A chunk's data in the file: where it starts and how many bytes its size field gives.
struct ChunkPlace {
    std::uint32_t offset = 0;
    std::uint32_t size = 0;
    bool found = false;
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
    std::uint32_t fileSize = 0;        // the whole file, known before all of it has arrived
};
