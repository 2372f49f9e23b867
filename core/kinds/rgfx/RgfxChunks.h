// Chunk readers of FORM RGFX (SView5): RGHD, the header of the stored pixels, and RCOL, the
// colour table of its 8-bit pictures.
#pragma once

#include <cstdint>

#include "iff/HeaderWalk.h"
#include "kinds/PictureHeader.h"

// Pixel types of RGHD's bitmapType, the two alpha flags removed.
namespace rgfx {
constexpr std::uint32_t kPlanar8 = 0x000;
constexpr std::uint32_t kChunky8 = 0x001;
constexpr std::uint32_t kRgb24 = 0x002;
constexpr std::uint32_t kRgb32 = 0x004; // A, R, G, B
constexpr std::uint32_t kRgb15 = 0x010;
constexpr std::uint32_t kRgb16 = 0x020; // alpha in bit 15
constexpr std::uint32_t kRgb48 = 0x040;
constexpr std::uint32_t kRgb64 = 0x080;  // A, R, G, B of 16 bits
constexpr std::uint32_t kRgb96 = 0x100;  // R, G, B as 32-bit floats
constexpr std::uint32_t kRgb128 = 0x200; // A, R, G, B as 32-bit floats

// RgfxHeader::alphaFlags: the stored alpha counts (HasAlpha), or counts inverted (HasInvAlpha).
constexpr std::uint32_t kHasAlpha = 1;
constexpr std::uint32_t kHasInvAlpha = 2;

constexpr std::uint32_t kUncompressed = 0;
constexpr std::uint32_t kXpk = 1;
constexpr std::uint32_t kZlib = 2;

// Bytes of one stored pixel; 0 for Planar8, whose layout is unknown, and for unknown types.
int bytesPerPixel(std::uint32_t bitmapType);
} // namespace rgfx

Result readRghd(InputWindow& window, PictureHeader& header, const Chunk& chunk);
Result readRcol(InputWindow& window, PictureHeader& header, const Chunk& chunk);

// RGHD and RCOL, for the walk.
extern const ChunkHandlers kRgfxChunks;
