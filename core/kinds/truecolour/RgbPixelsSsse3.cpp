// The SSSE3 variant of the pixel readings of RgbPixels.h: 8-bit samples in pixels of 3 or 4
// bytes shuffled four at a time. This file alone is compiled for SSSE3; it is run only where the
// processor has it.
#include <tmmintrin.h>

#include <type_traits>

#include "kinds/truecolour/RgbReadings.h"

namespace {

// Four pixels at a time, a byte shuffle taking each one's blue, green and red to 12 bytes of the
// row. A repeat's shuffle takes one pixel's bytes five times and a third, and the 12 bytes from
// its fourth pixel on are as the first 12.

// The shuffle of four stored pixels to 12 bytes of BGR (the last 4 bytes unused), or of the
// first pixel to 16 bytes: blue, green and red's offsets in turn, each time a pixel on.
template <std::size_t kPixelBytes> __m128i shuffleOf(RgbOffsets at, bool literal) {
    const __m128i samples = _mm_cvtsi32_si128(int(at.blue | at.green << 8 | at.red << 16));
    const __m128i inTurn =
        _mm_shuffle_epi8(samples, _mm_setr_epi8(0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0));
    constexpr char k1 = kPixelBytes, k2 = 2 * kPixelBytes, k3 = 3 * kPixelBytes;
    const __m128i pixelsOn = _mm_setr_epi8(0, 0, 0, k1, k1, k1, k2, k2, k2, k3, k3, k3, 0, 0, 0, 0);
    return literal ? _mm_add_epi8(inTurn, pixelsOn) : inTurn;
}

__m128i shuffled(const std::uint8_t* p, __m128i order) {
    return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), order);
}

void store16(std::uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

// Pieces of eight pixels as two 16-byte stores 12 bytes apart: 24 bytes and 4 more; the second
// four pixels read 4 steps on, which for a repeat is the same pixel. Where the longest run's
// bytes and pieces fit before `end` and `rowEnd` there is no check a run; nearer, each run is
// checked.
template <std::size_t kPixelBytes>
const std::uint8_t* expandShuffled(const std::uint8_t* in, const std::uint8_t* end,
                                   std::uint8_t*& out, const std::uint8_t* rowEnd, std::size_t,
                                   RgbOffsets at) {
    using Size = std::integral_constant<std::size_t, kPixelBytes>;
    constexpr std::size_t kPast = 4, kReach = 16;
    const __m128i orders[2] = {shuffleOf<kPixelBytes>(at, false), shuffleOf<kPixelBytes>(at, true)};
    std::uint8_t* to = out;
    const auto put = [&](const Run& run) {
        const std::uint8_t* pixels = in + 1;
        const __m128i order = orders[run.step != 0];
        in += 1 + run.bytes;
        std::uint8_t* const next = to + 3 * run.count;
        for (std::uint8_t* piece = to; piece < next; piece += 24, pixels += 8 * run.step) {
            store16(piece, shuffled(pixels, order));
            store16(piece + 12, shuffled(pixels + 4 * run.step, order));
        }
        to = next;
    };
    constexpr std::size_t kMostRead = 1 + (8 * kMostPieces - 4) * kPixelBytes + kReach;
    constexpr std::size_t kMostWritten = 24 * kMostPieces + kPast;
    if (std::size_t(end - in) > kMostRead && std::size_t(rowEnd - to) > kMostWritten) {
        const std::uint8_t* const inLimit = end - kMostRead;
        const std::uint8_t* const toLimit = rowEnd - kMostWritten;
        while (in < inLimit && to < toLimit)
            put(runAt(in, Size()));
    }
    while (in < end) {
        const Run run = runAt(in, Size());
        const std::size_t pieces = (run.count + 7) / 8;
        if (24 * pieces + kPast > std::size_t(rowEnd - to) ||
            1 + (8 * pieces - 4) * run.step + kReach > std::size_t(end - in))
            break;
        put(run);
    }
    out = to;
    return in;
}

// Plain pixels four at a time while the 16 bytes each load and store lie inside the pixels and
// the row; the rest with 4-byte words or samples.
template <std::size_t kPixelBytes>
void gatherShuffled(const std::uint8_t* pixels, std::size_t count, std::size_t, RgbOffsets at,
                    std::uint8_t* out) {
    const __m128i order = shuffleOf<kPixelBytes>(at, true);
    std::size_t i = 0;
    for (; i + 6 <= count; i += 4, pixels += 4 * kPixelBytes, out += 12)
        store16(out, shuffled(pixels, order));
    rgbScalar::gatherSamples8(pixels, count - i, kPixelBytes, at, out);
}

} // namespace

PixelReading rgbSsse3::reading(std::size_t sampleBytes, std::size_t pixelBytes, RgbOffsets at) {
    if (sampleBytes == 1 && pixelBytes == 3)
        return {gatherShuffled<3>, expandShuffled<3>};
    if (sampleBytes == 1 && pixelBytes == 4)
        return {gatherShuffled<4>, expandShuffled<4>};
    return rgbScalar::reading(sampleBytes, pixelBytes, at);
}
