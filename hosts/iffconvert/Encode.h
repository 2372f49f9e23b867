// The files iffconvert writes from a decoded page: BMP (the packed DIB behind a file header)
// and PNG (through the platform's encoder: libpng natively, the Windows Imaging Component on
// Windows, with the chunks that carry shape, transparency and metadata added by PngChunks).
// Indexed pages stay indexed, with their colour table as the PNG palette.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/Page.h"
#include "common/PixelShape.h"

namespace convert {

std::vector<std::uint8_t> bmpFile(const host::Page& page);

// What a PNG encoder is given: rows top first, `rowBytes` apart; indexed rows packed at
// `bitDepth` bits, the others blue, green, red (and alpha) at 8 bits.
struct PngPicture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool indexed = false;
    bool alpha = false; // blue, green, red, alpha rows, the alpha straight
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

// The PNG file's bytes, or false and the encoder's reason. One implementation a platform.
bool encodePng(const PngPicture& picture, std::vector<std::uint8_t>& file, std::string& problem);

} // namespace convert
