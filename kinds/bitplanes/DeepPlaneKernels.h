// Row kernels for deep ILBM: true colour with 16 planes per channel (48 planes, and 64 with an
// alpha channel after blue). Plain functions over pointers and lengths, like PixelKernels; the
// 8-bit channels of 32-plane pictures are the 24-plane merge's, alpha planes unread.
#pragma once

#include <cstddef>
#include <cstdint>

// Blue, green, red per pixel from 48 planes: red from planes 0-15 (plane 0 the least
// significant bit), green 16-31, blue 32-47, each rounded to 8 bits. Reads no plane after 47
// and each plane row within its first (width + 7) / 8 bytes.
void mergeTrueColour16Row(const std::uint8_t* planes, std::size_t planeRowBytes, int width,
                          std::uint8_t* out);
