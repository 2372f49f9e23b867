// What the header walk fills of every picture's description: its group, its size and colour map,
// and where its chunks and pixel data lie. The families' records complete it (kinds/).
#pragma once

#include <cstdint>

#include "quorvane/Records.h"

// A chunk's data in the file: where it starts and how many bytes its size field gives.
struct ChunkPlace {
    std::uint32_t offset = 0;
    std::uint32_t size = 0;
    bool found = false;
};

struct PictureCommon {
    std::int32_t type = 0; // the group type, as the walk table's row for it numbers it
    PageInfo info{};       // as IDP_GetPageInfo answers it
    std::int32_t xAspect = 0, yAspect = 0; // pixel shape; 0 when unknown

    // The colour map, in the host's buffer (or, converted from CMYK, in the bitmap record):
    // cmapCount of its entries, at most 256, serve every table and register; pictures of 9 to 16
    // planes index all cmapTotal of them.
    std::int32_t cmapCount = 0;
    std::int32_t cmapTotal = 0;
    const std::uint8_t* cmapData = nullptr;
    std::int32_t cmapFirst = 0; // the colour-table entry of the colour map's first triple

    ChunkPlace pixelData;              // the BODY (ABIT, DBOD, RBOD, IDAT), or the tile group
    std::uint32_t pixelDataOffset = 0; // where the first stored row starts
    bool pixelGroup = false;      // the pixel data is a nested group, its first child at the offset
    bool pixelDelta = false;      // an animation's first frame as a delta from a blank picture
    std::uint32_t groupStart = 0; // where the picture's group header lies
    std::uint64_t groupEnd = 0;   // where the picture's group ends, as its size field says
    // Where the chunks being read lie from: a PROP's data, then the group's own. A reader that
    // keeps the first chunk of a kind lets a chunk of a later scope replace one from before it.
    std::uint32_t chunksFrom = 0;
    std::uint32_t fileSize = 0; // the whole file, known before all of it has arrived
};
