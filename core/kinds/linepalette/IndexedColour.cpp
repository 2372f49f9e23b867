#include "kinds/linepalette/IndexedColour.h"

#include <cstddef>

void expandIndexedRow(std::uint8_t* row, int width, const std::uint32_t* colours) {
    // From the right, so that each pixel's colour lands only on indices already read.
    for (std::size_t x = std::size_t(width); x-- > 0;) {
        const std::uint32_t rgb = colours[row[x]];
        std::uint8_t* pixel = row + 3 * x;
        pixel[0] = std::uint8_t(rgb);
        pixel[1] = std::uint8_t(rgb >> 8);
        pixel[2] = std::uint8_t(rgb >> 16);
    }
}
