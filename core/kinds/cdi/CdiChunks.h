// Chunk readers of FORM IMAG (Philips CD-i): IHDR, the image header; PLTE, the colour table of
// its CLUT pictures; YUVS, the start values of each delta-YUV row.
#pragma once

#include <cstdint>

#include "iff/HeaderWalk.h"
#include "kinds/PictureHeader.h"

namespace cdi {
constexpr std::int32_t kRgb888 = 1;
constexpr std::int32_t kRgb555 = 2;
constexpr std::int32_t kDyuv = 3;
constexpr std::int32_t kClut8 = 4;
constexpr std::int32_t kClut7 = 5;
constexpr std::int32_t kClut4 = 6;
constexpr std::int32_t kClut3 = 7;
constexpr std::int32_t kRl7 = 8;
constexpr std::int32_t kRl3 = 9;
} // namespace cdi

Result readIhdr(InputWindow& window, PictureHeader& header, const Chunk& chunk);
Result readPlte(InputWindow& window, PictureHeader& header, const Chunk& chunk);
Result readYuvs(InputWindow& window, PictureHeader& header, const Chunk& chunk);

// IHDR, PLTE and YUVS, for the walk.
extern const ChunkHandlers kCdiChunks;
