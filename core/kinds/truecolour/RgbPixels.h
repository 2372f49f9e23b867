// What the true-colour kinds share (RGBN, RGB8, DEEP): a 24-bit plan without a colour table,
// and kernels that write blue, green, red pixels, plain functions over pointers and lengths.
#pragma once

#include <cstddef>
#include <cstdint>

#include "decode/DecodePlan.h"
#include "kinds/PictureHeader.h"
#include "simd/Dispatch.h"

// 8-bit RGB of the described size; IDP_ERR_BAD_DATA for a size that cannot be decoded.
Result planRgbPage(const PictureHeader& header, DecodePlan& plan);

struct Bgr {
    std::uint8_t b, g, r;
};

// `count` pixels of one colour.
void fillBgr(std::uint8_t* out, std::size_t count, Bgr colour);

// Where a stored pixel keeps its red, green and blue samples, in bytes from its start.
struct RgbOffsets {
    std::uint32_t red, green, blue;
};

// A gather: `count` stored pixels of `pixelBytes` bytes each to BGR.
using GatherBgr = void (*)(const std::uint8_t* pixels, std::size_t count, std::size_t pixelBytes,
                           RgbOffsets at, std::uint8_t* out);

// `count` stored pixels of `pixelBytes` bytes each, 16-bit big-endian samples, each rounded to
// 8 bits.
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

// How a variant chooses the reading of a layout of `sampleBytes` (1 or 2) a sample. Scalar:
// pixels whose red, green and blue lie side by side in 3 or 4 bytes are read as 4-byte words,
// others a sample at a time. SSSE3: pixels of 3 or 4 bytes with 8-bit samples are shuffled four
// at a time, others read as the scalar variant reads them.
struct PixelReadings {
    PixelReading (*choose)(std::size_t sampleBytes, std::size_t pixelBytes, RgbOffsets at);
};

// The readings of `variant`, or null where it has none of its own or this processor cannot run
// them.
const PixelReadings* pixelReadings(KernelVariant variant);

// The reading of the widest variant this processor runs.
PixelReading pixelReadingFor(std::size_t sampleBytes, std::size_t pixelBytes, RgbOffsets at);
