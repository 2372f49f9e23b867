// The decode plan: output geometry, palette size, buffer sizes and the kind of pixel storage,
// computed from the header's description alone, without touching the host.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/Result.h"
#include "iff/PictureCommon.h"

struct PixelKind;
// The whole description, defined with the families that fill it; decode passes it to them.
struct PictureHeader;

// The most bytes any buffer, row or block of a plan may take.
constexpr std::int64_t kLargestSize = 0x7FFFFFFF;

// The bytes of one bitplane of a row `width` pixels wide: a bit a pixel, padded to 16 bits.
constexpr std::int64_t bitplaneRowBytes(std::int64_t width) { return (width + 15) / 16 * 2; }

struct DecodePlan {
    const PixelKind* kind = nullptr; // the way the picture stores its pixels
    PageInfo output{};               // what the DIB holds
    std::int32_t paletteCount = 0;   // entries of the DIB colour table
    std::int32_t stride = 0;         // bytes of one DIB row
    std::int32_t pixelRowBytes = 0;  // bytes a row source writes at its destination
    std::int32_t rowBufferSize = 0;  // room of each row, in the block and in the step buffer
    std::int32_t blockBytes = 0;     // the page bitmap's memory block
    std::int32_t workBufferSize = 0; // the row source's own buffer (rows of planes, or a bitmap)
    // The fewest bytes from the first stored row to the file's end that can hold the claimed
    // rows, as the kind works it out; 0 (a kind that does not say) leaves the file unchecked.
    std::int64_t leastInputBytes = 0;

    // Kinds that store whole rows of bitplanes or bytes.
    std::int32_t planeRowBytes = 0;  // one plane of one row, padded to 16 bits
    std::int32_t bodyRowBytes = 0;   // all planes of one row, the mask included
    std::int32_t storedRowBytes = 0; // one row as it lies in the file, before compression
    std::int32_t planesRead = 0;     // bitplanes a row's conversion reads, from plane 0 on

    // How the picture's alpha relates to its colours (IDP_ALPHA_NONE, _STRAIGHT or
    // _PREMULTIPLIED), as the kind finds it in the description.
    std::int32_t alphaKind = IDP_ALPHA_NONE;

    // Writes the DIB colour table (RGBQUAD entries, room for 256) from the description, as the
    // kinds build it; IDP_ERR_FAIL without writing when there is nothing to write.
    Result (*colourTable)(const PictureHeader& header, const DecodePlan& plan,
                          std::uint8_t* entries) = nullptr;
};

// IDP_ERR_READ when the file is too short to hold the rows the plan claims, so that a header
// claiming a huge picture in a small file is refused before anything is allocated for it.
Result checkInputHolds(const PictureCommon& header, const DecodePlan& plan);

// Helpers for the kinds' planning.

// The fewest bytes `units` units (pixels, samples, bytes) can take in a coding that, at its
// densest, holds `most` of them in `bytes` bytes: a lower bound on any valid file's data.
constexpr std::int64_t densestBytes(std::int64_t units, std::int64_t most, std::int64_t bytes) {
    return (units * bytes + most - 1) / most;
}

// Stride, row room and block size from the output and palette, each row given at least
// `rowRoom` bytes; IDP_ERR_BAD_DATA when a size does not fit in 31 bits.
Result planPage(DecodePlan& plan, std::int64_t rowRoom);
