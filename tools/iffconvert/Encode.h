// The files iffconvert writes from a decoded page: BMP (the packed DIB behind a file header)
// and PNG (through the platform's encoder: libpng natively, the Windows Imaging Component on
// Windows). Indexed pages stay indexed, with their colour table as the PNG palette.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/host/Page.h"

namespace convert {

std::vector<std::uint8_t> bmpFile(const host::Page& page);

// What a PNG encoder is given: rows top first, `rowBytes` apart; indexed rows packed at
// `bitDepth` bits, the others blue, green, red at 8 bits.
struct PngPicture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool indexed = false;
    int bitDepth = 8;
    std::vector<std::uint8_t> palette; // red, green, blue for each entry
    std::size_t rowBytes = 0;
    std::vector<std::uint8_t> rows;
};

PngPicture pngPicture(const host::Page& page);

// The PNG file's bytes, or false and the encoder's reason. One implementation a platform.
bool encodePng(const PngPicture& picture, std::vector<std::uint8_t>& file, std::string& problem);

} // namespace convert
