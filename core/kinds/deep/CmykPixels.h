// DEEP pixels of cyan, magenta, yellow and black ink (8 bits each, 0 no ink) as blue, green and
// red: each of red, green and blue is 65535 (1 - X / 255)(1 - K / 255) rounded, for X the
// opposite ink, then brought to 8 bits as (v - v / 256 + 128) / 256, which gives what the
// 16-bit colour conversion of common toolkits gives (exact: the product is a * 257 / 255 for
// the integer a = (255 - X)(255 - K), never halfway).
#pragma once

#include <cstddef>
#include <cstdint>

inline std::uint8_t inkToLight(unsigned ink, unsigned black) {
    const unsigned light16 = ((255u - ink) * (255u - black) * 257u + 127u) / 255u;
    return std::uint8_t((light16 - (light16 >> 8) + 128u) >> 8);
}

// Where a stored pixel keeps its inks, in bytes from its start.
struct InkOffsets {
    std::uint32_t cyan, magenta, yellow, black;
};

// `count` stored pixels of `pixelBytes` bytes each to BGR.
void gatherCmyk8(const std::uint8_t* pixels, std::size_t count, std::size_t pixelBytes,
                 InkOffsets at, std::uint8_t* out);

// `width` pixels from a line of each ink to BGR.
void interleaveCmyk(const std::uint8_t* cyan, const std::uint8_t* magenta,
                    const std::uint8_t* yellow, const std::uint8_t* black, std::uint32_t width,
                    std::uint8_t* out);
