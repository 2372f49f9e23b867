// The AVX2 variant of the row kernels: 32 bytes a register for merging planes, each 16-byte
// lane worked as the SSSE3 variant works a register; HAM in 16-byte registers, VEX-encoded. This
// file alone is compiled with AVX2 code generation; it is run only where the processor has AVX2.
#include <immintrin.h>

#include "decode/Simd128Sse41.h"
#include "decode/SimdRows.h"

namespace {
namespace simd {

struct Avx2 {
    using Reg = __m256i;
    static constexpr std::size_t kBytes = 32;

    static Reg load(const std::uint8_t* p) {
        return _mm256_loadu_si256(reinterpret_cast<const Reg*>(p));
    }
    static void store(std::uint8_t* p, Reg v) { _mm256_storeu_si256(reinterpret_cast<Reg*>(p), v); }
    static Reg zero() { return _mm256_setzero_si256(); }
    static Reg set1(int v) { return _mm256_set1_epi8(char(v)); }
    static Reg and_(Reg a, Reg b) { return _mm256_and_si256(a, b); }
    static Reg or_(Reg a, Reg b) { return _mm256_or_si256(a, b); }
    static Reg xor_(Reg a, Reg b) { return _mm256_xor_si256(a, b); }
    template <int n> static Reg srli16(Reg a) { return _mm256_srli_epi16(a, n); }
    template <int n> static Reg slli16(Reg a) { return _mm256_slli_epi16(a, n); }
    static Reg unpacklo8(Reg a, Reg b) { return _mm256_unpacklo_epi8(a, b); }
    static Reg unpackhi8(Reg a, Reg b) { return _mm256_unpackhi_epi8(a, b); }
    static Reg unpacklo16(Reg a, Reg b) { return _mm256_unpacklo_epi16(a, b); }
    static Reg unpackhi16(Reg a, Reg b) { return _mm256_unpackhi_epi16(a, b); }
    static Reg unpacklo32(Reg a, Reg b) { return _mm256_unpacklo_epi32(a, b); }
    static Reg unpackhi32(Reg a, Reg b) { return _mm256_unpackhi_epi32(a, b); }
    // Register k of interleaveColumns holds, in its low lane, columns 2k and 2k + 1 of the
    // block's first 16 and, in its high lane, the same of its last 16.
    static void storeColumns(const Reg (&w)[8], std::uint8_t* out) {
        for (int m = 0; m < 4; ++m) {
            store(out + 32 * m, _mm256_permute2x128_si256(w[2 * m], w[2 * m + 1], 0x20));
            store(out + 128 + 32 * m, _mm256_permute2x128_si256(w[2 * m], w[2 * m + 1], 0x31));
        }
    }

    // 16 pixels of each lane as 48 bytes of BGR: the low lane's at `low`, the high lane's at
    // `high`.
    static void bgr32(Reg b, Reg g, Reg r, std::uint8_t* low, std::uint8_t* high) {
        const Reg blue[3] = {
            _mm256_setr_epi8(0, -1, -1, 1, -1, -1, 2, -1, -1, 3, -1, -1, 4, -1, -1, 5, 0, -1, -1, 1,
                             -1, -1, 2, -1, -1, 3, -1, -1, 4, -1, -1, 5),
            _mm256_setr_epi8(-1, -1, 6, -1, -1, 7, -1, -1, 8, -1, -1, 9, -1, -1, 10, -1, -1, -1, 6,
                             -1, -1, 7, -1, -1, 8, -1, -1, 9, -1, -1, 10, -1),
            _mm256_setr_epi8(-1, 11, -1, -1, 12, -1, -1, 13, -1, -1, 14, -1, -1, 15, -1, -1, -1, 11,
                             -1, -1, 12, -1, -1, 13, -1, -1, 14, -1, -1, 15, -1, -1)};
        const Reg green[3] = {
            _mm256_setr_epi8(-1, 0, -1, -1, 1, -1, -1, 2, -1, -1, 3, -1, -1, 4, -1, -1, -1, 0, -1,
                             -1, 1, -1, -1, 2, -1, -1, 3, -1, -1, 4, -1, -1),
            _mm256_setr_epi8(5, -1, -1, 6, -1, -1, 7, -1, -1, 8, -1, -1, 9, -1, -1, 10, 5, -1, -1,
                             6, -1, -1, 7, -1, -1, 8, -1, -1, 9, -1, -1, 10),
            _mm256_setr_epi8(-1, -1, 11, -1, -1, 12, -1, -1, 13, -1, -1, 14, -1, -1, 15, -1, -1, -1,
                             11, -1, -1, 12, -1, -1, 13, -1, -1, 14, -1, -1, 15, -1)};
        const Reg red[3] = {
            _mm256_setr_epi8(-1, -1, 0, -1, -1, 1, -1, -1, 2, -1, -1, 3, -1, -1, 4, -1, -1, -1, 0,
                             -1, -1, 1, -1, -1, 2, -1, -1, 3, -1, -1, 4, -1),
            _mm256_setr_epi8(-1, 5, -1, -1, 6, -1, -1, 7, -1, -1, 8, -1, -1, 9, -1, -1, -1, 5, -1,
                             -1, 6, -1, -1, 7, -1, -1, 8, -1, -1, 9, -1, -1),
            _mm256_setr_epi8(10, -1, -1, 11, -1, -1, 12, -1, -1, 13, -1, -1, 14, -1, -1, 15, 10, -1,
                             -1, 11, -1, -1, 12, -1, -1, 13, -1, -1, 14, -1, -1, 15)};
        for (int m = 0; m < 3; ++m) {
            const Reg bytes =
                or_(or_(_mm256_shuffle_epi8(b, blue[m]), _mm256_shuffle_epi8(g, green[m])),
                    _mm256_shuffle_epi8(r, red[m]));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(low + 16 * m),
                             _mm256_castsi256_si128(bytes));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(high + 16 * m),
                             _mm256_extracti128_si256(bytes, 1));
        }
    }

    static void storeBgr(const Reg (&b)[8], const Reg (&g)[8], const Reg (&r)[8],
                         std::uint8_t* out) {
        for (int k = 0; k < 8; ++k)
            bgr32(b[k], g[k], r[k], out + 48 * k, out + 48 * (8 + k));
    }
};

} // namespace simd
} // namespace

// HAM keeps 16-byte registers, VEX-encoded here (its planes merged in 32-byte ones): carrying its
// scan from the low lane of a 32-byte register into the high one measures no faster than two
// 16-byte registers, even where 256-bit instructions run whole. 32-bit code
// has eight of them, too few for HAM8's lookup by SSE4.1 blends over 64 entries, which there
// measures a fifth slower than the SSSE3 lookup.
#if defined(__i386__)
using HamPolicy = simd::Ssse3;
#else
using HamPolicy = simd::Sse41;
#endif
extern const RowKernels kAvx2Kernels{
    simd::mergeIndexed<simd::Avx2>, simd::mergeTrueColour<simd::Avx2>,
    simd::hamPlanar<HamPolicy, simd::Avx2>, simd::hamChunky<HamPolicy>};
