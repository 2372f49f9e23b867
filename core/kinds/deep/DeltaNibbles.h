// TVDC delta nibbles: one element's samples of a row decoded into a line of bytes, and three
// such lines interleaved into a blue-green-red row. Plain functions over pointers and lengths.
//
// Nibble n adds the low byte of table[n] to the running value (0 at the row's start) and gives
// it once; where table[n] is 0 the next nibble k gives it k + 1 times, cut at the row's end.
// The stream ends on a byte boundary.
#pragma once

#include <cstddef>
#include <cstdint>

#include "simd/Dispatch.h"

struct DeltaCodes;

using DecodeDeltaLine = std::uint32_t (*)(const DeltaCodes& codes, const std::uint8_t* in,
                                          std::uint32_t width, std::uint8_t* scratch,
                                          std::uint8_t* line);
using InterleaveBgr = void (*)(const std::uint8_t* blue, const std::uint8_t* green,
                               const std::uint8_t* red, std::uint32_t width, std::uint8_t* out);

// The kernels of one variant.
struct DeltaKernels {
    DecodeDeltaLine decode;
    InterleaveBgr interleave;
};

// A TVDC table as the decoder reads it, worked out once a picture, and the kernels that run it.
struct DeltaCodes {
    std::uint8_t step[16];    // the low byte of each entry
    std::uint8_t escape[16];  // 0xFF where the entry is 0: the nibble starts a repeat
    std::uint8_t escapes[16]; // those nibbles
    std::uint32_t escapeCount;
    std::uint16_t pairSteps[256]; // a byte's two steps, its high nibble's in the low byte
    const DeltaKernels* kernels;
};

// Works out `table` for the widest variant this processor runs.
void buildDeltaCodes(const std::uint16_t (&table)[16], DeltaCodes& codes);
// Has `codes` run the kernels of `variant`; false where there are none (the variants are SSE2
// and SSSE3) or this processor cannot run them.
bool useDeltaVariant(KernelVariant variant, DeltaCodes& codes);

// Room for the lines of a row `width` pixels wide.
constexpr std::size_t kDeltaLinePad = 32;
// Scratch for decodeDeltaLine: two bytes and a bit a nibble of the longest stream, and more.
std::size_t deltaScratchBytes(std::uint32_t width);

// Decodes one element's stream from `in`, which holds at least `width` bytes (the most a
// stream of `width` samples can take), into `line` (room for width + kDeltaLinePad bytes).
// `scratch` holds deltaScratchBytes(width). Answers the bytes taken.
inline std::uint32_t decodeDeltaLine(const DeltaCodes& codes, const std::uint8_t* in,
                                     std::uint32_t width, std::uint8_t* scratch,
                                     std::uint8_t* line) {
    return codes.kernels->decode(codes, in, width, scratch, line);
}

// `width` pixels of blue, green and red bytes, from one line each, as 3 * width bytes of BGR.
inline void interleaveBgr(const DeltaCodes& codes, const std::uint8_t* blue,
                          const std::uint8_t* green, const std::uint8_t* red, std::uint32_t width,
                          std::uint8_t* out) {
    codes.kernels->interleave(blue, green, red, width, out);
}

// The variants' own kernels, defined one a file.
extern const DeltaKernels kSse2DeltaKernels;
extern const DeltaKernels kSsse3DeltaKernels;
