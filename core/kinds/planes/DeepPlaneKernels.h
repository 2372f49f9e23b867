// Row kernels for bitplane pictures of more than eight planes that are not 24-plane colour:
// 16-bit true colour (48 planes, and 64 with an alpha channel after blue), direct colour of any
// bits a component, and 9 to 16 planes taken as an index into a long colour map or as grey.
// Plain functions over pointers and lengths, like PixelKernels; each reads a plane row within
// its first (width + 7) / 8 bytes and no plane past those it is told of.
#pragma once

#include <cstddef>
#include <cstdint>

#include "decode/Samples.h"

// An n-bit sample scaled to 8 bits as (v * 255 + m / 2) / m, m = 2^n - 1, for n from 1 to 16,
// with the division done as a multiplication (exact for every dividend below 2^24).
struct SampleScale {
    explicit SampleScale(int bits);
    std::uint8_t operator()(unsigned v) const {
        return std::uint8_t((std::uint64_t(v * 255u + half) * reciprocal) >> 40);
    }
    std::uint32_t half;
    std::uint64_t reciprocal; // 2^40 / m, rounded up
};

// Blue, green, red per pixel from 48 planes as the 48-plane writers store them: each
// component's 16 planes hold its big-endian value, so planes 16c to 16c + 7 are its high byte
// and 16c + 8 to 16c + 15 its low byte, each byte with its lowest plane as bit 0; red first,
// then green, then blue, each rounded to 8 bits.
void mergeTrueColour16Row(const std::uint8_t* planes, std::size_t planeRowBytes, int width,
                          std::uint8_t* out);

// Blue, green, red per pixel from red, green and blue of `bits[0..2]` planes each (1 to 16),
// one after another from plane 0, each component's lowest plane its bit 0, scaled to 8 bits.
void mergeDirectColourRow(const std::uint8_t* planes, std::size_t planeRowBytes,
                          const std::int32_t (&bits)[3], int width, std::uint8_t* out);

// Blue, green, red per pixel from the index of `planeCount` planes (9 to 16), through `map`'s
// `mapCount` RGB triples; an index past the map gives black.
void mergeMappedRow(const std::uint8_t* planes, std::size_t planeRowBytes, int planeCount,
                    const std::uint8_t* map, std::int32_t mapCount, int width, std::uint8_t* out);

// Blue, green, red per pixel, all three the grey level of `planeCount` planes (9 to 16) scaled
// to 8 bits.
void mergeGreyRow(const std::uint8_t* planes, std::size_t planeRowBytes, int planeCount, int width,
                  std::uint8_t* out);
