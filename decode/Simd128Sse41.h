// The SSE4.1 vector policy of SimdRows.h for HAM: SSSE3's, with one-instruction byte blends
// for the colour so far and for the 64-entry colour-map lookups. Compiled only where SSE4.1 is
// enabled (the AVX2 variant); internal linkage, like SimdRows.h.
#pragma once

#include <smmintrin.h>

#include "decode/Simd128Ssse3.h"

namespace {
namespace simd {

struct Sse41 : Ssse3 {
    // a where mask is set, else b.
    static Reg blend(Reg mask, Reg a, Reg b) { return _mm_blendv_epi8(b, a, mask); }

    // The four quarters looked up with the value's low four bits, then chosen between by its
    // bits 4 and 5 (each moved into the high bit the blend reads).
    struct MapIndex {
        Reg value, bit4, bit5;
        explicit MapIndex(Reg v)
            : value(v), bit4(_mm_slli_epi16(v, 3)), bit5(_mm_slli_epi16(v, 2)) {}
        Reg find(const Reg (&table)[4]) const {
            const Reg low = _mm_blendv_epi8(_mm_shuffle_epi8(table[0], value),
                                            _mm_shuffle_epi8(table[1], value), bit4);
            const Reg high = _mm_blendv_epi8(_mm_shuffle_epi8(table[2], value),
                                             _mm_shuffle_epi8(table[3], value), bit4);
            return _mm_blendv_epi8(low, high, bit5);
        }
    };

    static Reg fill(Reg x, Reg set, Reg& carry) { return fillFrom<Sse41>(x, set, carry); }
};

} // namespace simd
} // namespace
