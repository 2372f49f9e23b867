// The SSE2 vector policy, 16 bytes a register, through which every SSE2 kernel works (SimdRows.h
// and the TVDC kernels write their variants over it); the SSSE3 policy builds on it. Internal
// linkage, so that no copy compiled for a wider instruction set stands in for another file's.
#pragma once

#include <emmintrin.h>

#include <cstddef>
#include <cstdint>

namespace {
namespace simd {

struct Sse2 {
    using Reg = __m128i;
    static constexpr std::size_t kBytes = 16;
    static constexpr bool kLookup = false;

    static Reg load(const std::uint8_t* p) {
        return _mm_loadu_si128(reinterpret_cast<const Reg*>(p));
    }
    static void store(std::uint8_t* p, Reg v) { _mm_storeu_si128(reinterpret_cast<Reg*>(p), v); }
    static Reg zero() { return _mm_setzero_si128(); }
    static Reg set1(int v) { return _mm_set1_epi8(char(v)); }
    static Reg and_(Reg a, Reg b) { return _mm_and_si128(a, b); }
    static Reg or_(Reg a, Reg b) { return _mm_or_si128(a, b); }
    static Reg xor_(Reg a, Reg b) { return _mm_xor_si128(a, b); }
    template <int n> static Reg srli16(Reg a) { return _mm_srli_epi16(a, n); }
    template <int n> static Reg slli16(Reg a) { return _mm_slli_epi16(a, n); }
    // The whole register shifted by n bytes, towards its last byte (up) or its first (down).
    template <int n> static Reg bytesUp(Reg a) { return _mm_slli_si128(a, n); }
    template <int n> static Reg bytesDown(Reg a) { return _mm_srli_si128(a, n); }
    // The high bit of each byte, byte 0's in bit 0.
    static unsigned highBits(Reg a) { return unsigned(_mm_movemask_epi8(a)); }
    static Reg unpacklo8(Reg a, Reg b) { return _mm_unpacklo_epi8(a, b); }
    static Reg unpackhi8(Reg a, Reg b) { return _mm_unpackhi_epi8(a, b); }
    static Reg unpacklo16(Reg a, Reg b) { return _mm_unpacklo_epi16(a, b); }
    static Reg unpackhi16(Reg a, Reg b) { return _mm_unpackhi_epi16(a, b); }
    static Reg unpacklo32(Reg a, Reg b) { return _mm_unpacklo_epi32(a, b); }
    static Reg unpackhi32(Reg a, Reg b) { return _mm_unpackhi_epi32(a, b); }

    static void storeColumns(const Reg (&w)[8], std::uint8_t* out) {
        for (int k = 0; k < 8; ++k)
            store(out + 16 * k, w[k]);
    }

    // Twelve bytes from four BGR0 pixels: each pixel's three bytes, one after the other.
    static Reg pack12(Reg q) {
        const Reg low = _mm_set_epi32(0, 0x00FFFFFF, 0, 0x00FFFFFF);
        const Reg middle =
            _mm_set_epi32(0x0000FFFF, int(0xFF000000u), 0x0000FFFF, int(0xFF000000u));
        const Reg halves = or_(and_(q, low), and_(_mm_srli_epi64(q, 8), middle));
        const Reg first6 = _mm_set_epi32(0, 0, 0x0000FFFF, -1);
        const Reg next6 = _mm_set_epi32(0, -1, int(0xFFFF0000u), 0);
        return or_(and_(halves, first6), and_(_mm_srli_si128(halves, 2), next6));
    }

    // Sixteen pixels' blue, green and red bytes as 48 bytes of BGR.
    static void bgr16(Reg b, Reg g, Reg r, std::uint8_t* out) {
        const Reg bgLow = unpacklo8(b, g), bgHigh = unpackhi8(b, g);
        const Reg rLow = unpacklo8(r, zero()), rHigh = unpackhi8(r, zero());
        const Reg z0 = pack12(unpacklo16(bgLow, rLow)), z1 = pack12(unpackhi16(bgLow, rLow));
        const Reg z2 = pack12(unpacklo16(bgHigh, rHigh)), z3 = pack12(unpackhi16(bgHigh, rHigh));
        store(out, or_(z0, _mm_slli_si128(z1, 12)));
        store(out + 16, or_(_mm_srli_si128(z1, 4), _mm_slli_si128(z2, 8)));
        store(out + 32, or_(_mm_srli_si128(z2, 8), _mm_slli_si128(z3, 4)));
    }

    static void storeBgr(const Reg (&b)[8], const Reg (&g)[8], const Reg (&r)[8],
                         std::uint8_t* out) {
        for (int k = 0; k < 8; ++k)
            bgr16(b[k], g[k], r[k], out + 48 * k);
    }
};

} // namespace simd
} // namespace
