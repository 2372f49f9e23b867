// What the variants of the pixel readings of RgbPixels.h share: the reading of a run's control
// byte (with internal linkage, so that each variant's file, compiled for its own instruction
// set, has its own copy) and the scalar readings, defined in RgbPixels.cpp, which the wider
// variants fall back on.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kinds/truecolour/RgbPixels.h"

namespace rgbScalar {
// Words where red, green and blue lie side by side in 3 or 4 bytes; otherwise samples.
PixelReading reading(std::size_t sampleBytes, std::size_t pixelBytes, RgbOffsets at);
// `count` pixels of 8-bit samples, a sample at a time, for the wider variants' tails.
void gatherSamples8(const std::uint8_t* pixels, std::size_t count, std::size_t pixelBytes,
                    RgbOffsets at, std::uint8_t* out);
} // namespace rgbScalar

namespace rgbSsse3 {
// 8-bit samples in pixels of 3 or 4 bytes shuffled four at a time; others as rgbScalar.
PixelReading reading(std::size_t sampleBytes, std::size_t pixelBytes, RgbOffsets at);
} // namespace rgbSsse3

namespace {

// What a control byte says: `count` pixels; `step`, the bytes from one pixel to the next (a
// repeat is read as a literal whose pixels all lie at one place, so that a run takes no branch
// on its kind); `bytes`, the run's own after the control byte.
struct Run {
    std::size_t count, step, bytes;
};

template <class Size> Run runAt(const std::uint8_t* in, Size pixelBytes) {
    const int control = static_cast<std::int8_t>(*in);
    const bool literal = control >= 0;
    // Only the stored pixels' count on the way to the next control byte.
    return {std::size_t(1 + (literal ? control : -control)), literal ? std::size_t(pixelBytes) : 0,
            std::size_t(1 + (literal ? control : 0)) * pixelBytes};
}

// The longest run: 129 pixels, 128 of them stored.
constexpr std::size_t kLongestRun = 129;
constexpr std::size_t kMostPieces = (kLongestRun + 7) / 8;

} // namespace
