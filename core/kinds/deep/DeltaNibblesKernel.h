// The TVDC line kernel of DeltaNibbles.h for a vector policy of Simd128.h, with the steps looked
// up a byte pair at a time (SSE2) or 16 at a time (SSSE3). Internal linkage: each variant's file
// compiles its own copy.
//
// 32 nibbles make a word. Each word of the stream is first spread out: a byte a nibble, the
// running value after each nibble (a prefix sum of the steps, with repeat counts adding nothing)
// and a bit for each nibble that starts a repeat, found with one pass of bit arithmetic. The
// line is then written a repeat at a time: the values before it copied 32 at a time, the repeat
// one 16-byte store. Words are spread one ahead of the writing, so a repeat's count is ready.
#pragma once

#include <emmintrin.h>

#include <cstring>

#include "kinds/deep/DeltaNibbles.h"

namespace {
namespace delta {

// Sixteen bytes: each the sum of itself and those before it, modulo 256.
__m128i prefixSum(__m128i v) {
    v = _mm_add_epi8(v, _mm_slli_si128(v, 1));
    v = _mm_add_epi8(v, _mm_slli_si128(v, 2));
    v = _mm_add_epi8(v, _mm_slli_si128(v, 4));
    return _mm_add_epi8(v, _mm_slli_si128(v, 8));
}

// The last byte of `v` in every byte.
template <class V> __m128i lastByte(__m128i v) {
    if constexpr (V::kLookup)
        return V::lookup16(v, V::set1(15));
    const __m128i high = _mm_unpackhi_epi8(v, v);
    return _mm_shuffle_epi32(_mm_shufflehi_epi16(high, 0xFF), 0xFF);
}

// Sixteen bytes, byte j all ones where bit j of `bits` is set.
template <class V> __m128i byteMask(std::uint32_t bits) {
    __m128i v = _mm_cvtsi32_si128(int(bits & 0xFFFF));
    if constexpr (V::kLookup) { // the low byte in bytes 0-7, the high byte in 8-15
        v = V::lookup16(v, _mm_set_epi8(1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0));
    } else {
        v = _mm_unpacklo_epi8(v, v);
        v = _mm_unpacklo_epi16(v, v);
        v = _mm_shuffle_epi32(v, 0x50);
    }
    const __m128i bit = _mm_set_epi8(-128, 64, 32, 16, 8, 4, 2, 1, -128, 64, 32, 16, 8, 4, 2, 1);
    return _mm_cmpeq_epi8(_mm_and_si128(v, bit), bit);
}

// From bits set at nibbles with an escape's value, those that start a repeat: the first of
// each series of them, and every other one after it. `countFirst` (0 or 1) says the word's
// first nibble is the count of a repeat started in the word before; it becomes the same for
// the next word. (The escape pass of the SIMD JSON parsers.)
std::uint32_t repeatStarts(std::uint32_t escapes, std::uint32_t& countFirst) {
    constexpr std::uint32_t kOdd = 0xAAAAAAAAu;
    const std::uint32_t candidates = escapes & ~countFirst;
    const std::uint32_t marked = (((candidates << 1) | kOdd) - candidates) ^ kOdd;
    const std::uint32_t starts = marked & escapes;
    countFirst = starts >> 31;
    return starts;
}

// The bytes of each of the scratch's nibble and value lines: a word and more past the longest
// stream, for the copies' reach.
inline std::size_t scratchLineBytes(std::uint32_t width) { return 2 * std::size_t(width) + 96; }

// A row's scratch and how far it is spread.
template <class V> struct Spread {
    const DeltaCodes& codes;
    const std::uint8_t* in;
    std::uint32_t width;
    std::uint8_t* nibbles;
    std::uint8_t* values;
    std::uint8_t* starts; // a 32-bit word of repeat starts for each word of nibbles
    std::uint32_t countFirst = 0;
    __m128i value = V::zero(); // the running value in every byte
    __m128i stepTable = V::load(codes.step);
    __m128i escapeTable = V::load(codes.escape);

    Spread(const DeltaCodes& c, const std::uint8_t* stream, std::uint32_t w, std::uint8_t* scratch)
        : codes(c), in(stream), width(w), nibbles(scratch), values(scratch + scratchLineBytes(w)),
          starts(scratch + 2 * scratchLineBytes(w)) {}

    void storeFourSteps(const std::uint8_t* b, std::uint8_t* out) const {
        const std::uint64_t four =
            std::uint64_t(codes.pairSteps[b[0]] | std::uint32_t(codes.pairSteps[b[1]]) << 16) |
            std::uint64_t(codes.pairSteps[b[2]] | std::uint32_t(codes.pairSteps[b[3]]) << 16) << 32;
        std::memcpy(out, &four, 8);
    }

    std::uint32_t startsOf(std::uint32_t word) const {
        std::uint32_t bits;
        std::memcpy(&bits, starts + 4 * std::size_t(word), 4);
        return bits;
    }

    // Spreads word `word`: stream bytes [16 * word, 16 * word + 16), those of them below `width`.
    [[gnu::always_inline]] void word(std::uint32_t word) {
        const std::uint32_t from = 16 * word;
        const std::uint32_t count = width - from < 16 ? width - from : 16;
        std::uint8_t* const nibble = nibbles + 2 * std::size_t(from);
        std::uint8_t* const step = values + 2 * std::size_t(from);
        __m128i n[2], steps[2]; // the word's nibbles and their steps, in halves
        if (count == 16) {
            const __m128i bytes = V::load(in + from), low = V::set1(15);
            const __m128i high = V::and_(_mm_srli_epi16(bytes, 4), low);
            const __m128i lowNibbles = V::and_(bytes, low);
            n[0] = V::unpacklo8(high, lowNibbles);
            n[1] = V::unpackhi8(high, lowNibbles);
            V::store(nibble, n[0]);
            V::store(nibble + 16, n[1]);
            if constexpr (V::kLookup) {
                steps[0] = V::lookup16(stepTable, n[0]);
                steps[1] = V::lookup16(stepTable, n[1]);
            } else {
                for (std::uint32_t j = 0; j < 16; j += 4) // four bytes' steps in one store
                    storeFourSteps(in + from + j, step + 2 * j);
                steps[0] = V::load(step);
                steps[1] = V::load(step + 16);
            }
        } else {
            for (std::uint32_t j = 0; j < 2 * count; ++j) {
                const std::uint32_t byte = in[from + j / 2];
                nibble[j] = std::uint8_t((j & 1) == 0 ? byte >> 4 : byte & 15u);
                step[j] = codes.step[nibble[j]];
            }
            for (std::uint32_t half = 0; half < 2; ++half) {
                n[half] = V::load(nibble + 16 * half);
                steps[half] = V::load(step + 16 * half);
            }
        }
        std::uint32_t escapes = 0;
        for (std::uint32_t half = 0; half < 2; ++half) {
            __m128i hit = V::zero();
            if constexpr (V::kLookup)
                hit = V::lookup16(escapeTable, n[half]);
            else
                for (std::uint32_t e = 0; e < codes.escapeCount; ++e)
                    hit = V::or_(hit, _mm_cmpeq_epi8(n[half], V::set1(codes.escapes[e])));
            escapes |= std::uint32_t(_mm_movemask_epi8(hit)) << 16 * half;
        }
        if (count < 16)
            escapes &= (1u << 2 * count) - 1;
        const std::uint32_t counts = countFirst;
        const std::uint32_t repeats = repeatStarts(escapes, countFirst);
        std::memcpy(starts + 4 * std::size_t(word), &repeats, 4);
        // Values: counts add nothing (escapes' steps are 0 already).
        const std::uint32_t countBits = repeats << 1 | counts;
        for (std::uint32_t half = 0; half < 2; ++half) {
            const __m128i added =
                _mm_andnot_si128(byteMask<V>(countBits >> 16 * half), steps[half]);
            value = _mm_add_epi8(prefixSum(added), value);
            V::store(step + 16 * half, value);
            value = lastByte<V>(value);
        }
    }
};

// `count` bytes from `from` to `to`, 32 at a time: up to 32 more are written. Most stretches
// take one pass.
template <class V>
void copyValues(std::uint8_t* to, const std::uint8_t* from, std::uint32_t count) {
    std::uint32_t j = 0;
    do {
        V::store(to + j, V::load(from + j));
        V::store(to + j + 16, V::load(from + j + 16));
        j += 32;
    } while (j < count);
}

template <class V>
std::uint32_t decodeLine(const DeltaCodes& codes, const std::uint8_t* in, std::uint32_t width,
                         std::uint8_t* scratch, std::uint8_t* line) {
    Spread<V> spread(codes, in, width, scratch);
    const std::uint8_t* const values = spread.values;
    std::uint32_t x = 0; // the pixel reached
    std::uint32_t a = 0; // the nibble after the last repeat: the stretch of steps from it on
    // The row ends within the stream's first `width` bytes: a token takes at most two nibbles
    // and gives at least one pixel.
    const std::uint32_t words = width / 16 + (width % 16 != 0);
    if (words > 0)
        spread.word(0);
    for (std::uint32_t w = 0; w < words; ++w) {
        if (w + 1 < words)
            spread.word(w + 1);
        for (std::uint32_t bits = spread.startsOf(w); bits != 0; bits &= bits - 1) {
            const std::uint32_t r = 32 * w + std::uint32_t(__builtin_ctz(bits));
            const std::uint32_t steps = r - a;
            if (steps >= width - x) // the row ends among the steps
                break;
            copyValues<V>(line + x, values + a, steps);
            x += steps;
            V::store(line + x, V::set1(values[r])); // a repeat is at most 16 long
            x += spread.nibbles[r + 1] + 1u;
            a = r + 2;
            if (x >= width) // the repeat is cut at the row's end
                return (a + 1) / 2;
        }
        const std::uint32_t end = 32 * w + 32;
        if (a < end && end - a >= width - x) {
            copyValues<V>(line + x, values + a, width - x);
            return (a + (width - x) + 1) / 2;
        }
    }
    return 0; // an empty row: any other ends above
}

template <class V>
void interleave(const std::uint8_t* blue, const std::uint8_t* green, const std::uint8_t* red,
                std::uint32_t width, std::uint8_t* out) {
    std::uint32_t x = 0;
    for (; width - x >= 16; x += 16)
        V::bgr16(V::load(blue + x), V::load(green + x), V::load(red + x), out + 3 * std::size_t(x));
    for (; x < width; ++x) {
        out[3 * std::size_t(x)] = blue[x];
        out[3 * std::size_t(x) + 1] = green[x];
        out[3 * std::size_t(x) + 2] = red[x];
    }
}

} // namespace delta
} // namespace
