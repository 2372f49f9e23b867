// The pieces of a DIB colour table that every picture's colours are made of.
#pragma once

#include <cstdint>

#include "iff/PictureCommon.h"

inline std::uint8_t greyLevel(int i, int count) {
    return std::uint8_t(count > 1 ? i * 255 / (count - 1) : 0);
}

// A 0x0RGB colour word as 0x00RRGGBB: each four-bit value v becomes v * 17.
inline std::uint32_t fourBitColour(unsigned word) {
    const std::uint32_t r = (word >> 8) & 15u, g = (word >> 4) & 15u, b = word & 15u;
    return (r << 16 | g << 8 | b) * 17u;
}

// The colour map's first `count` entries as 0x00RRGGBB.
inline void loadColourMap(const PictureCommon& header, int count, std::uint32_t (&colours)[256]) {
    for (int i = 0; i < count; ++i) {
        const std::uint8_t* rgb = header.cmapData + 3 * i;
        colours[i] = (std::uint32_t(rgb[0]) << 16) | (std::uint32_t(rgb[1]) << 8) | rgb[2];
    }
}

// RGBQUAD entries `from` to `to` black.
inline void clearEntries(std::uint8_t* entries, std::int32_t from, std::int32_t to) {
    for (std::int32_t i = from; i < to; ++i)
        entries[4 * i] = entries[4 * i + 1] = entries[4 * i + 2] = entries[4 * i + 3] = 0;
}
