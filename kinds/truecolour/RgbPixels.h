// What the true-colour kinds share (RGBN, RGB8, DEEP): a 24-bit plan without a colour table,
// and kernels that write blue, green, red pixels, plain functions over pointers and lengths.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "decode/DecodePlan.h"
#include "iff/PictureHeader.h"

// 8-bit RGB of the described size; IDP_ERR_BAD_DATA for a size that cannot be decoded.
IdpResult planRgbPage(const PictureHeader& header, DecodePlan& plan);

struct Bgr {
    std::uint8_t b, g, r;
};

// `count` pixels of one colour.
void fillBgr(std::uint8_t* out, std::size_t count, Bgr colour);

// A colour as one word, blue in the low byte, then green and red.
inline std::uint32_t packBgr(Bgr colour) {
    return std::uint32_t(colour.b) | std::uint32_t(colour.g) << 8 | std::uint32_t(colour.r) << 16;
}

// Eight pixels of the packed colour `bgr`, 24 bytes in three 8-byte stores: a short run costs
// no call and no branch on its length where the row has room for eight pixels; those past the
// run belong to the row's next runs, which rewrite them.
inline void putEightBgr(std::uint8_t* out, std::uint32_t bgr) {
    // Copies of a 24-bit value placed 24 bits apart do not overlap, so each product is the
    // value repeated along the word.
    const std::uint64_t v = bgr;
    const std::uint64_t words[3] = {v * 0x0001000001000001u, v >> 16 | v * 0x0100000100000100u,
                                    v >> 8 | v * 0x0000010000010000u};
    std::memcpy(out, words, sizeof words);
}

// Where a stored pixel keeps its red, green and blue samples, in bytes from its start.
struct RgbOffsets {
    std::uint32_t red, green, blue;
};

// A gather: `count` stored pixels of `pixelBytes` bytes each to BGR.
using GatherBgr = void (*)(const std::uint8_t* pixels, std::size_t count, std::size_t pixelBytes,
                           RgbOffsets at, std::uint8_t* out);

// `count` stored pixels of `pixelBytes` bytes each, 8-bit samples.
void gatherBgr8(const std::uint8_t* pixels, std::size_t count, std::size_t pixelBytes,
                RgbOffsets at, std::uint8_t* out);

// The same for 16-bit big-endian samples, each rounded to 8 bits as v * 255 / 65535.
void gatherBgr16(const std::uint8_t* pixels, std::size_t count, std::size_t pixelBytes,
                 RgbOffsets at, std::uint8_t* out);

// A row's run-length pixels read in place (DEEP's runs: control byte n >= 0, n + 1 stored
// pixels follow; n < 0, one pixel repeated 1 - n times), from the control byte at `in` to `out`,
// while each run's bytes, and those its pieces read past them, lie before `end`, and its pieces
// of eight pixels, with what they write past them, fit before `rowEnd`. Moves `out` past the
// runs written and answers the next control byte. Pixels written past a run belong to the row's
// next runs, which rewrite them.
using ExpandRuns = const std::uint8_t* (*)(const std::uint8_t* in, const std::uint8_t* end,
                                           std::uint8_t*& out, const std::uint8_t* rowEnd,
                                           std::size_t pixelBytes, RgbOffsets at);

// How a picture's stored pixels (`sampleBytes` 1 or 2 a sample) become BGR, chosen once for its
// layout: plain pixels, and runs.
struct PixelReading {
    GatherBgr gather;
    ExpandRuns expandRuns;
};

// With `shuffles` (SSSE3, which the caller has made sure of), pixels of 3 or 4 bytes with 8-bit
// samples are shuffled four at a time. Without, pixels whose red, green and blue lie side by
// side in 3 or 4 bytes are read as 4-byte words, and others a sample at a time.
PixelReading pixelReadingFor(std::size_t sampleBytes, std::size_t pixelBytes, RgbOffsets at,
                             bool shuffles);

// The same, with shuffles where this processor has SSSE3.
PixelReading pixelReadingFor(std::size_t sampleBytes, std::size_t pixelBytes, RgbOffsets at);
