// The SSSE3 vector policy of SimdRows.h: SSE2's, with byte shuffles for packing BGR pixels and
// for HAM's colour-map lookups. Internal linkage, like SimdRows.h.
#pragma once

#include <tmmintrin.h>

#include "simd/Simd128.h"

namespace {
namespace simd {

struct Ssse3 : Sse2 {
    static constexpr bool kLookup = true;

    static Reg cmpeq(Reg a, Reg b) { return _mm_cmpeq_epi8(a, b); }
    static Reg lookup16(Reg table, Reg index) { return _mm_shuffle_epi8(table, index); }
    static Reg broadcast16(const std::uint8_t* p) { return load(p); }
    // a where mask is set, else b.
    static Reg blend(Reg mask, Reg a, Reg b) {
        return or_(and_(mask, a), _mm_andnot_si128(mask, b));
    }
    static int firstByte(Reg a) { return _mm_cvtsi128_si32(a) & 0xFF; }

    static bool none(Reg mask) { return _mm_movemask_epi8(mask) == 0; }

    // Lookups in a 64-entry table held as four 16-byte registers: each quarter is looked up
    // with the value's low four bits where the top two bits name it, and with a byte whose
    // high bit is set (the lookup answers 0) elsewhere.
    struct MapIndex {
        Reg quarter[4];
        explicit MapIndex(Reg value) {
            for (int k = 0; k < 4; ++k)
                quarter[k] = _mm_adds_epu8(xor_(value, set1(16 * k)), set1(0x70));
        }
        Reg find(const Reg (&table)[4]) const {
            Reg found = _mm_shuffle_epi8(table[0], quarter[0]);
            for (int k = 1; k < 4; ++k)
                found = or_(found, _mm_shuffle_epi8(table[k], quarter[k]));
            return found;
        }
    };

    // Each byte not in `set` takes the nearest set byte before it, or `carry` when there is
    // none; `carry` becomes the last byte, in every byte.
    static Reg fill(Reg x, Reg set, Reg& carry) {
        // The place (0 to 15) of the last set byte at or before each byte; 0 where none is,
        // and byte 0 holds the carry unless it is set itself.
        Reg at = and_(set, _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15));
        at = _mm_max_epu8(at, _mm_slli_si128(at, 1));
        at = _mm_max_epu8(at, _mm_slli_si128(at, 2));
        at = _mm_max_epu8(at, _mm_slli_si128(at, 4));
        at = _mm_max_epu8(at, _mm_slli_si128(at, 8));
        const Reg keep =
            or_(set, _mm_setr_epi8(0, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1));
        const Reg filled = _mm_shuffle_epi8(blend(keep, x, carry), at);
        carry = _mm_shuffle_epi8(filled, set1(15));
        return filled;
    }

    static void bgr16(Reg b, Reg g, Reg r, std::uint8_t* out) {
        const Reg blue[3] = {
            _mm_setr_epi8(0, -1, -1, 1, -1, -1, 2, -1, -1, 3, -1, -1, 4, -1, -1, 5),
            _mm_setr_epi8(-1, -1, 6, -1, -1, 7, -1, -1, 8, -1, -1, 9, -1, -1, 10, -1),
            _mm_setr_epi8(-1, 11, -1, -1, 12, -1, -1, 13, -1, -1, 14, -1, -1, 15, -1, -1)};
        const Reg green[3] = {
            _mm_setr_epi8(-1, 0, -1, -1, 1, -1, -1, 2, -1, -1, 3, -1, -1, 4, -1, -1),
            _mm_setr_epi8(5, -1, -1, 6, -1, -1, 7, -1, -1, 8, -1, -1, 9, -1, -1, 10),
            _mm_setr_epi8(-1, -1, 11, -1, -1, 12, -1, -1, 13, -1, -1, 14, -1, -1, 15, -1)};
        const Reg red[3] = {
            _mm_setr_epi8(-1, -1, 0, -1, -1, 1, -1, -1, 2, -1, -1, 3, -1, -1, 4, -1),
            _mm_setr_epi8(-1, 5, -1, -1, 6, -1, -1, 7, -1, -1, 8, -1, -1, 9, -1, -1),
            _mm_setr_epi8(10, -1, -1, 11, -1, -1, 12, -1, -1, 13, -1, -1, 14, -1, -1, 15)};
        for (int m = 0; m < 3; ++m)
            store(out + 16 * m,
                  or_(or_(_mm_shuffle_epi8(b, blue[m]), _mm_shuffle_epi8(g, green[m])),
                      _mm_shuffle_epi8(r, red[m])));
    }

    static void storeBgr(const Reg (&b)[8], const Reg (&g)[8], const Reg (&r)[8],
                         std::uint8_t* out) {
        for (int k = 0; k < 8; ++k)
            bgr16(b[k], g[k], r[k], out + 48 * k);
    }
    static void storeBgrRun(Reg b, Reg g, Reg r, std::uint8_t* out) { bgr16(b, g, r, out); }
};

} // namespace simd
} // namespace
