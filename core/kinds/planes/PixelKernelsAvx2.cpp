// The AVX2 variant of the row kernels: 32 bytes a register, each 16-byte lane worked as the
// SSSE3 variant works a register (for HAM, each lane on its own half of a stretch), rows of
// fewer than 32 plane bytes merged 16 at a time. This file alone is compiled with AVX2 code
// generation; it is run only where the processor has AVX2.
#include <immintrin.h>

#include "kinds/planes/SimdRows.h"
#include "simd/Simd128.h"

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

// HAM in 32-byte registers whose two lanes convert two halves of a stretch side by side, each
// lane as SSSE3 converts a 16-byte register, with one-instruction blends (the 64-entry lookup
// chosen between its quarters by bits 4 and 5). Every step stays within its lane, so each half
// carries its own colour: the second half starts from a guess and is mended afterwards
// (mendHalf), which leaves no step in the colour's chain that crosses lanes, as carrying the
// scan from the low lane into the high one would (that measured no faster than 16 bytes).
struct Avx2Lanes : Avx2 {
    static Reg cmpeq(Reg a, Reg b) { return _mm256_cmpeq_epi8(a, b); }
    static Reg lookup16(Reg table, Reg index) { return _mm256_shuffle_epi8(table, index); }
    static Reg broadcast16(const std::uint8_t* p) {
        return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
    }
    // a where mask is set, else b.
    static Reg blend(Reg mask, Reg a, Reg b) { return _mm256_blendv_epi8(b, a, mask); }
    static bool none(Reg mask) { return _mm256_movemask_epi8(mask) == 0; }

    struct MapIndex {
        Reg value, bit4, bit5;
        explicit MapIndex(Reg v)
            : value(v), bit4(_mm256_slli_epi16(v, 3)), bit5(_mm256_slli_epi16(v, 2)) {}
        Reg find(const Reg (&table)[4]) const {
            const Reg low = _mm256_blendv_epi8(_mm256_shuffle_epi8(table[0], value),
                                               _mm256_shuffle_epi8(table[1], value), bit4);
            const Reg high = _mm256_blendv_epi8(_mm256_shuffle_epi8(table[2], value),
                                                _mm256_shuffle_epi8(table[3], value), bit4);
            return _mm256_blendv_epi8(low, high, bit5);
        }
    };

    // In each lane: each byte not in `set` takes the nearest set byte before it, or the lane's
    // `carry` when there is none; the lane's `carry` becomes its last byte.
    static Reg fill(Reg x, Reg set, Reg& carry) {
        const Reg places = _mm256_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0,
                                            1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
        Reg at = and_(set, places);
        at = _mm256_max_epu8(at, _mm256_slli_si256(at, 1));
        at = _mm256_max_epu8(at, _mm256_slli_si256(at, 2));
        at = _mm256_max_epu8(at, _mm256_slli_si256(at, 4));
        at = _mm256_max_epu8(at, _mm256_slli_si256(at, 8));
        const Reg keep = or_(set, _mm256_cmpgt_epi8(places, zero()));
        const Reg filled = _mm256_shuffle_epi8(blend(keep, x, carry), at);
        carry = _mm256_shuffle_epi8(filled, set1(15));
        return filled;
    }
};

// Byte `k` (0 blue, 1 green, 2 red) of the first `count` BGR pixels at `out` set to `value`.
void setComponent(std::uint8_t* out, int count, int k, std::uint8_t value) {
    int x = 0;
    if (count >= 16) {
        alignas(16) std::uint8_t pattern[48] = {};
        for (int i = k; i < 48; i += 3)
            pattern[i] = 0xFF;
        const __m128i fill = _mm_set1_epi8(char(value));
        __m128i masks[3];
        for (int j = 0; j < 3; ++j)
            masks[j] = _mm_load_si128(reinterpret_cast<const __m128i*>(pattern + 16 * j));
        for (; x + 16 <= count; x += 16)
            for (int j = 0; j < 3; ++j) {
                auto* at =
                    reinterpret_cast<__m128i*>(out + 3 * std::size_t(x) + 16 * std::size_t(j));
                _mm_storeu_si128(at, _mm_blendv_epi8(_mm_loadu_si128(at), fill, masks[j]));
            }
    }
    for (; x < count; ++x)
        out[3 * std::size_t(x) + std::size_t(k)] = value;
}

// A half converted from a guessed colour is right in each component from the first pixel on
// that sets it (code 0, or the component's own code); before that, the component is the one
// `current` holds, the colour the half before it ended with. Answers the colour after the half:
// the guessed half's own where the component was set within it.
template <int D>
std::uint32_t mendHalf(const std::uint8_t* pixels, int count, std::uint32_t current,
                       std::uint32_t guessedEnd, std::uint8_t* out) {
    int first[4] = {count, count, count, count}; // by code: blue 1, red 2, green 3
    int found = 0;
    int x = 0;
    for (; x + 32 <= count && found != 7; x += 32) {
        const __m256i code = _mm256_and_si256(
            _mm256_srli_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(pixels + x)), D),
            _mm256_set1_epi8(3));
        const unsigned fromMap =
            unsigned(_mm256_movemask_epi8(_mm256_cmpeq_epi8(code, _mm256_setzero_si256())));
        for (int c = 1; c <= 3; ++c) {
            const unsigned sets =
                fromMap |
                unsigned(_mm256_movemask_epi8(_mm256_cmpeq_epi8(code, _mm256_set1_epi8(char(c)))));
            if ((found & (1 << (c - 1))) == 0 && sets != 0) {
                first[c] = x + __builtin_ctz(sets);
                found |= 1 << (c - 1);
            }
        }
    }
    for (; x < count && found != 7; ++x) {
        const int code = (pixels[x] >> D) & 3;
        for (int c = 1; c <= 3; ++c)
            if ((found & (1 << (c - 1))) == 0 && (code == 0 || code == c)) {
                first[c] = x;
                found |= 1 << (c - 1);
            }
    }
    constexpr int kByte[4] = {0, 0, 2, 1};   // a code's component: its byte in a BGR pixel
    constexpr int kShift[4] = {0, 0, 16, 8}; // and its place in 0x00RRGGBB
    std::uint32_t end = 0;
    for (int c = 1; c <= 3; ++c) {
        const std::uint32_t own = (current >> kShift[c]) & 0xFFu;
        setComponent(out, first[c], kByte[c], std::uint8_t(own));
        const std::uint32_t last = first[c] < count ? guessedEnd : current;
        end |= last & (0xFFu << kShift[c]);
    }
    return end;
}

std::uint32_t laneColour(const HamState<Avx2Lanes>& s, int lane) {
    const auto byte = [lane](__m256i v) {
        return std::uint32_t(lane == 0 ? _mm256_extract_epi8(v, 0) : _mm256_extract_epi8(v, 16)) &
               0xFFu;
    };
    return byte(s.red) << 16 | byte(s.green) << 8 | byte(s.blue);
}

// Hold-and-modify of 2 * half chunky bytes (half a multiple of 16) from `current`: the first
// half in the low lanes, the second in the high lanes. Answers the colour after them.
template <int D>
std::uint32_t hamHalves(const std::uint8_t* pixels, int half, std::uint32_t current,
                        HamState<Avx2Lanes>& s, std::uint8_t* out) {
    s.red = Avx2::set1(int(current >> 16) & 0xFF);
    s.green = Avx2::set1(int(current >> 8) & 0xFF);
    s.blue = Avx2::set1(int(current) & 0xFF);
    const std::uint8_t* second = pixels + half;
    std::uint8_t* secondOut = out + 3 * std::size_t(half);
    for (int x = 0; x < half; x += 16) {
        const __m256i stored = _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(second + x),
                                                   reinterpret_cast<const __m128i*>(pixels + x));
        __m256i blue, green, red;
        hamColours<Avx2Lanes, D>(stored, s, blue, green, red);
        Avx2::bgr32(blue, green, red, out + 3 * std::size_t(x), secondOut + 3 * std::size_t(x));
    }
    return mendHalf<D>(second, half, laneColour(s, 0), laneColour(s, 1), secondOut);
}

constexpr int kStretch = 1024;

// A row of chunky bytes in stretches of up to kStretch, each cut into two halves and a tail of
// fewer than 32 bytes; `chunky(x, count)` answers the stretch's bytes.
template <int D, class Chunky>
void hamLanesRow(int width, const std::uint32_t* colours, std::uint8_t* out, Chunky chunky) {
    HamState<Avx2Lanes> s;
    startHam<Avx2Lanes>(colours, 1 << D, s);
    std::uint32_t current = 0;
    for (int x = 0; x < width; x += kStretch) {
        const int count = width - x < kStretch ? width - x : kStretch;
        const std::uint8_t* pixels = chunky(x, count);
        std::uint8_t* to = out + 3 * std::size_t(x);
        const int half = count / 32 * 16;
        if (half > 0)
            current = hamHalves<D>(pixels, half, current, s, to);
        current = scalar::hamChunkyFrom(pixels + 2 * half, D, count - 2 * half, colours, current,
                                        to + 6 * std::size_t(half));
    }
}

void hamChunkyLanes(const std::uint8_t* pixels, int dataPlanes, int width,
                    const std::uint32_t* colours, std::uint8_t* out) {
    const auto inPlace = [pixels](int x, int) { return pixels + x; };
    if (dataPlanes == 4)
        hamLanesRow<4>(width, colours, out, inPlace);
    else
        hamLanesRow<6>(width, colours, out, inPlace);
}

// Planes are merged into chunky bytes a stretch at a time.
void hamPlanarLanes(const std::uint8_t* planes, std::size_t planeRowBytes, int dataPlanes,
                    int width, const std::uint32_t* colours, std::uint8_t* out) {
    alignas(32) std::uint8_t chunky[kStretch];
    const auto merged = [&](int x, int count) {
        mergeIndexed<Avx2, Sse2>(planes + x / 8, planeRowBytes, dataPlanes + 2, count, chunky);
        return static_cast<const std::uint8_t*>(chunky);
    };
    if (dataPlanes == 4)
        hamLanesRow<4>(width, colours, out, merged);
    else
        hamLanesRow<6>(width, colours, out, merged);
}

} // namespace simd
} // namespace

// HAM: two halves of a stretch side by side in the lanes of 32-byte registers.
extern const RowKernels kAvx2Kernels{simd::mergeIndexed<simd::Avx2, simd::Sse2>,
                                     simd::mergeTrueColour<simd::Avx2, simd::Sse2>,
                                     simd::hamPlanarLanes, simd::hamChunkyLanes};
