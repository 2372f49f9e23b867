// A copy of a few hundred bytes without a call: in the DLL, memcpy is a call into the system's C
// library, whose cost on rows and tile rows of that size is several times the copy's.
#pragma once

#include <emmintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

// `count` bytes from `from` to `to` (not overlapping): whole 16-byte pieces, four at a time, and
// a last piece that ends with the bytes (overlapping the one before it), so that nothing outside
// them is read or written.
inline void copyBytes(std::uint8_t* to, const std::uint8_t* from, std::size_t count) {
    if (count < 16) {
        std::memcpy(to, from, count);
        return;
    }
    const auto load = [](const std::uint8_t* p) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    };
    const auto store = [](std::uint8_t* p, __m128i v) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
    };
    std::size_t i = 0;
    for (; i + 64 <= count; i += 64) {
        const __m128i a = load(from + i), b = load(from + i + 16);
        const __m128i c = load(from + i + 32), d = load(from + i + 48);
        store(to + i, a);
        store(to + i + 16, b);
        store(to + i + 32, c);
        store(to + i + 48, d);
    }
    for (; i + 16 <= count; i += 16)
        store(to + i, load(from + i));
    if (i < count)
        store(to + count - 16, load(from + count - 16));
}
