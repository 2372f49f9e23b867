// What the true-colour kinds share (RGBN, RGB8, DEEP): a 24-bit plan without a colour table,
// and kernels that write blue, green, red pixels, plain functions over pointers and lengths.
#pragma once

#include <cstddef>
#include <cstdint>

#include "decode/DecodePlan.h"
#include "iff/PictureHeader.h"

// 8-bit RGB of the described size; IDP_ERR_BAD_DATA for a size that cannot be decoded.
IdpResult planRgbPage(const PictureHeader& header, DecodePlan& plan);

struct Bgr {
    std::uint8_t b, g, r;
};

// `count` pixels of one colour.
void fillBgr(std::uint8_t* out, std::size_t count, Bgr colour);

// Where a stored pixel keeps its red, green and blue samples, in bytes from its start.
struct RgbOffsets {
    std::uint32_t red, green, blue;
};

// `count` stored pixels of `pixelBytes` bytes each, 8-bit samples.
void gatherBgr8(const std::uint8_t* pixels, std::size_t count, std::size_t pixelBytes,
                RgbOffsets at, std::uint8_t* out);

// The same for 16-bit big-endian samples, each rounded to 8 bits as v * 255 / 65535.
void gatherBgr16(const std::uint8_t* pixels, std::size_t count, std::size_t pixelBytes,
                 RgbOffsets at, std::uint8_t* out);
