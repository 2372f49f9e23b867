#include "kinds/maya/TileKernels.h"

#include <emmintrin.h>

#include <cstring>

#include "decode/Samples.h"
#include "simd/CopyBytes.h"

namespace {

constexpr std::uint32_t kLongestPacket = 128;
constexpr std::uint32_t kPiece = 16;
static_assert(kLongestPacket % kPiece == 0 && kLongestPacket >= 2 * kPiece,
              "the pieces of a packet never pass the longest packet");

// `count` (1 to 128) bytes copied or filled in 16-byte pieces: up to 31 bytes past `count` are
// written (and, when copying, read), which the caller has room for. The first two pieces go
// unconditionally, so that the short packets most planes hold take no loop and no call.
void copyPieces(std::uint8_t* out, const std::uint8_t* in, std::uint32_t count) {
    std::memcpy(out, in, kPiece);
    std::memcpy(out + kPiece, in + kPiece, kPiece);
    for (std::uint32_t i = 2 * kPiece; i < count; i += kPiece)
        std::memcpy(out + i, in + i, kPiece);
}

void fillPieces(std::uint8_t* out, std::uint8_t value, std::uint32_t count) {
    const __m128i piece = _mm_set1_epi8(char(value));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), piece);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + kPiece), piece);
    for (std::uint32_t i = 2 * kPiece; i < count; i += kPiece)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), piece);
}

} // namespace

bool TilePlaneRuns::nextPacket() {
    if (in_ == end_)
        return false;
    const std::uint8_t control = *in_++;
    const std::uint32_t count = (control & 0x7Fu) + 1;
    if (count > planeLeft_)
        return false;
    literal_ = (control & 0x80u) == 0;
    if (literal_) {
        if (std::size_t(end_ - in_) < count)
            return false;
    } else {
        if (in_ == end_)
            return false;
        fill_ = *in_++;
    }
    planeLeft_ -= count;
    pending_ = count;
    return true;
}

// Expands what is left of the current packet, as far as `count` reaches.
void TilePlaneRuns::takePending(std::uint8_t*& out, std::uint32_t& count) {
    const std::uint32_t step = count < pending_ ? count : pending_;
    if (literal_) {
        std::memcpy(out, in_, step);
        in_ += step;
    } else {
        std::memset(out, fill_, step);
    }
    out += step;
    pending_ -= step;
    count -= step;
}

// Whole packets, while the output has room for the longest and the input holds one whole: no
// check but the plane's end, and each packet in fixed-size pieces. A packet that would pass its
// plane is left to the careful path, which refuses it.
std::uint8_t* TilePlaneRuns::expandWhole(std::uint8_t* out, std::uint32_t& count) {
    while (count >= kLongestPacket && std::size_t(end_ - in_) > kLongestPacket) {
        const std::uint8_t control = in_[0];
        const std::uint32_t bytes = (control & 0x7Fu) + 1;
        if (bytes > planeLeft_)
            break;
        if ((control & 0x80u) != 0) {
            fillPieces(out, in_[1], bytes);
            in_ += 2;
        } else {
            copyPieces(out, in_ + 1, bytes);
            in_ += 1 + bytes;
        }
        planeLeft_ -= bytes;
        count -= bytes;
        out += bytes;
    }
    return out;
}

bool TilePlaneRuns::expand(std::uint8_t* out, std::uint32_t count) {
    if (out == nullptr)
        return skip(count);
    takePending(out, count);
    if (count > 0)
        out = expandWhole(out, count);
    while (count > 0) {
        if (!nextPacket())
            return false;
        takePending(out, count);
    }
    return true;
}

// Passes over `count` bytes of the plane: packets are checked, nothing is written.
bool TilePlaneRuns::skip(std::uint32_t count) {
    for (;;) {
        const std::uint32_t step = count < pending_ ? count : pending_;
        if (literal_)
            in_ += step;
        pending_ -= step;
        count -= step;
        if (count == 0)
            return true;
        if (!nextPacket())
            return false;
    }
}

namespace {

// Four pixels held as blue, green, red, zero in each 32-bit lane, stored as 12 bytes. With
// `slack` the last 8-byte store writes 2 bytes past them, which the caller overwrites later.
void storeQuads(__m128i quads, bool slack, std::uint8_t* out) {
    const __m128i low = _mm_set_epi32(0, 0x00FFFFFF, 0, 0x00FFFFFF);
    const __m128i high = _mm_set_epi32(0x00FFFFFF, 0, 0x00FFFFFF, 0);
    // Each 64-bit half: pixel 0 in bytes 0-2, pixel 1 in bytes 3-5.
    const __m128i pairs =
        _mm_or_si128(_mm_and_si128(quads, low), _mm_srli_epi64(_mm_and_si128(quads, high), 8));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), pairs);
    const __m128i second = _mm_unpackhi_epi64(pairs, pairs);
    if (slack) {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 6), second);
    } else {
        std::uint8_t last[8];
        _mm_storel_epi64(reinterpret_cast<__m128i*>(last), second);
        std::memcpy(out + 6, last, 6);
    }
}

// Twelve bytes from four pixels held as blue, green, red, zero in each 32-bit lane: each pixel's
// three bytes, one after the other; the last four bytes are zero.
__m128i pack12(__m128i quads) {
    const __m128i low = _mm_set_epi32(0, 0x00FFFFFF, 0, 0x00FFFFFF);
    const __m128i middle =
        _mm_set_epi32(0x0000FFFF, int(0xFF000000u), 0x0000FFFF, int(0xFF000000u));
    // Each 64-bit half: its two pixels in bytes 0-5.
    const __m128i halves =
        _mm_or_si128(_mm_and_si128(quads, low), _mm_and_si128(_mm_srli_epi64(quads, 8), middle));
    const __m128i first6 = _mm_set_epi32(0, 0, 0x0000FFFF, -1);
    return _mm_or_si128(_mm_and_si128(halves, first6),
                        _mm_slli_si128(_mm_srli_si128(halves, 8), 6));
}

} // namespace

void interleavePlanes8(const std::uint8_t* const planes[3], std::size_t count, std::uint8_t* out) {
    const std::uint8_t* blue = planes[0];
    const std::uint8_t* green = planes[1];
    const std::uint8_t* red = planes[2];
    std::size_t i = 0;
    const __m128i zero = _mm_setzero_si128();
    for (; count - i >= 16; i += 16, out += 48) {
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(blue + i));
        const __m128i g = _mm_loadu_si128(reinterpret_cast<const __m128i*>(green + i));
        const __m128i r = _mm_loadu_si128(reinterpret_cast<const __m128i*>(red + i));
        const __m128i bgLow = _mm_unpacklo_epi8(b, g);
        const __m128i bgHigh = _mm_unpackhi_epi8(b, g);
        const __m128i rLow = _mm_unpacklo_epi8(r, zero);
        const __m128i rHigh = _mm_unpackhi_epi8(r, zero);
        const bool more = count - i > 16; // bytes after these pixels take the last store's slack
        storeQuads(_mm_unpacklo_epi16(bgLow, rLow), true, out);
        storeQuads(_mm_unpackhi_epi16(bgLow, rLow), true, out + 12);
        storeQuads(_mm_unpacklo_epi16(bgHigh, rHigh), true, out + 24);
        storeQuads(_mm_unpackhi_epi16(bgHigh, rHigh), more, out + 36);
    }
    for (; i < count; ++i, out += 3) {
        out[0] = blue[i];
        out[1] = green[i];
        out[2] = red[i];
    }
}

void interleavePlanes16(const std::uint8_t* const high[3], const std::uint8_t* const low[3],
                        std::size_t count, std::uint8_t* out) {
    for (std::size_t i = 0; i < count; ++i, out += 3)
        for (std::size_t c = 0; c < 3; ++c)
            out[c] = sampleTo8Bits(std::uint32_t(high[c][i]) << 8 | low[c][i]);
}

void convertRawRow8(const std::uint8_t* in, std::size_t count, int channels, std::uint8_t* out) {
    if (channels == 3) {
        copyBytes(out, in, 3 * count);
        return;
    }
    // Four pixels at a time: alpha shifted out of each 32-bit lane, then the lanes' 12 bytes
    // stored with 4 of slack, which the next store or the last pixels rewrite.
    std::size_t i = 0;
    for (; count - i >= 6; i += 4, in += 16, out += 12) {
        const __m128i quads = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), pack12(_mm_srli_epi32(quads, 8)));
    }
    for (; i < count; ++i, in += 4, out += 3) {
        out[0] = in[1];
        out[1] = in[2];
        out[2] = in[3];
    }
}

void convertRawRow16(const std::uint8_t* in, std::size_t count, int channels, std::uint8_t* out) {
    const std::size_t skip = channels == 4 ? 2 : 0;
    const std::size_t step = 2 * std::size_t(channels);
    for (std::size_t i = 0; i < count; ++i, in += step, out += 3)
        for (std::size_t c = 0; c < 3; ++c)
            out[c] = sampleTo8Bits(std::uint32_t(in[skip + 2 * c]) << 8 | in[skip + 2 * c + 1]);
}
