// Runs of one blue, green, red colour written with SSE2 stores. A colour is held as a 16-byte
// pattern of itself repeated, so a 32-bit build writes it without splitting 8-byte words in two
// or calling memcpy.
#pragma once

#include <emmintrin.h>

#include <cstddef>
#include <cstdint>

// The packed colour `bgr` (blue in the low byte) at bytes 0, 3, 6, ..., 15 (the last cut short):
// byte k holds the pattern's byte k mod 3.
inline __m128i bgrPattern(std::uint32_t bgr) {
    __m128i v = _mm_cvtsi32_si128(int(bgr & 0xFFFFFFu));
    v = _mm_or_si128(v, _mm_slli_si128(v, 3));
    v = _mm_or_si128(v, _mm_slli_si128(v, 6));
    return _mm_or_si128(v, _mm_slli_si128(v, 12));
}

// The pattern started `n` bytes into itself (n = 1 or 2): byte k holds pattern byte k + n.
template <int n> inline __m128i bgrPhase(__m128i pattern) {
    return _mm_or_si128(_mm_srli_si128(pattern, n), _mm_slli_si128(pattern, 15 - n));
}

// Eight pixels of the pattern's colour, 24 bytes in a 16-byte and an 8-byte store.
inline void storeEightBgr(std::uint8_t* out, __m128i pattern) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), pattern);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 16), bgrPhase<1>(pattern));
}

// `count` (at least 6) pixels of the pattern's colour in 16-byte stores, none past the run:
// pieces from the start as far as they fit whole, then one piece ending with the run, which
// starts 2 bytes into the pattern since 3 count - 16 is 2 mod 3.
inline void fillBgrRun(std::uint8_t* out, std::size_t count, __m128i pattern) {
    const __m128i second = bgrPhase<1>(pattern), third = bgrPhase<2>(pattern);
    std::uint8_t* const last = out + 3 * count - 16;
    for (; last - out >= 32; out += 48) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), pattern);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), second);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 32), third);
    }
    if (last - out >= 16) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), pattern);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), second);
    } else if (last > out) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), pattern);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(last), third);
}

// `count` pixels of the packed colour `bgr`, any count.
inline void fillBgrAny(std::uint8_t* out, std::size_t count, std::uint32_t bgr) {
    if (count >= 6) {
        fillBgrRun(out, count, bgrPattern(bgr));
        return;
    }
    for (std::size_t i = 0; i < count; ++i, out += 3) {
        out[0] = std::uint8_t(bgr);
        out[1] = std::uint8_t(bgr >> 8);
        out[2] = std::uint8_t(bgr >> 16);
    }
}
