// The files iffconvert writes from a decoded page: BMP (the packed DIB behind a file header)
// and PNG (through PngWriter, with the chunks PngChunks makes for shape and metadata). Indexed
// pages stay indexed, with their colour table as the PNG palette.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/Page.h"
#include "common/PixelShape.h"
#include "iffconvert/PngChunks.h"
#include "iffconvert/PngWriter.h"

namespace convert {

std::vector<std::uint8_t> bmpFile(const host::Page& page);

// What a PNG encoder is given: rows top first, `rowBytes` apart; indexed rows packed at
// `bitDepth` bits, the others red, green, blue (and alpha) at 8 bits.
struct PngPicture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool indexed = false;
    bool alpha = false; // red, green, blue, alpha rows, the alpha straight
    int bitDepth = 8;
    std::vector<std::uint8_t> palette;      // red, green, blue for each entry
    std::vector<std::uint8_t> transparency; // alpha of the first palette entries (tRNS)
    std::size_t rowBytes = 0;
    std::vector<std::uint8_t> rows;
};

// The page as PNG pixels: its alpha, when it has any that is not opaque, as a palette's
// transparency when every index has one alpha and as straight RGBA otherwise; else palette
// entry `transparentIndex`, when given, as the transparent one.
PngPicture pngPicture(const host::Page& page, std::optional<std::uint32_t> transparentIndex);

// The page with square pixels in `out`, the short side of each pixel stretched up to the long
// one; an empty string, or why it cannot be had.
std::string squarePixels(const host::Page& page, const host::PixelShape& shape, host::Page& out);

// What IHDR, PLTE and tRNS say of the picture.
PngHeader pngHeader(const PngPicture& picture);

// The PNG file's bytes, `chunks` before the palette and the pixels; or false and the reason.
bool encodePng(const PngPicture& picture, const std::vector<PngChunk>& chunks,
               const PngSettings& settings, std::vector<std::uint8_t>& file, std::string& problem);

} // namespace convert
