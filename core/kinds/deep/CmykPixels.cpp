/*
 * Turns ink samples into 3-byte blue, green, red pixels, either from whole stored pixels or from a
 * separate line for each ink, with inkToLight doing the arithmetic for both.
 */
#include "kinds/deep/CmykPixels.h"

void gatherCmyk8(const std::uint8_t* pixels, std::size_t count, std::size_t pixelBytes,
                 InkOffsets at, std::uint8_t* out) {
    for (std::size_t i = 0; i < count; ++i, pixels += pixelBytes, out += 3) {
        const unsigned black = pixels[at.black];
        // Yellow ink holds back blue, so it gives the first byte: yellow 255 with black 0 gives
        // blue 0.
        out[0] = inkToLight(pixels[at.yellow], black);
        out[1] = inkToLight(pixels[at.magenta], black);
        out[2] = inkToLight(pixels[at.cyan], black);
    }
}

void interleaveCmyk(const std::uint8_t* cyan, const std::uint8_t* magenta,
                    const std::uint8_t* yellow, const std::uint8_t* black, std::uint32_t width,
                    std::uint8_t* out) {
    for (std::uint32_t x = 0; x < width; ++x, out += 3) {
        out[0] = inkToLight(yellow[x], black[x]);
        out[1] = inkToLight(magenta[x], black[x]);
        out[2] = inkToLight(cyan[x], black[x]);
    }
}
