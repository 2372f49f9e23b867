// Palette indices to 24-bit colour, for rows whose palette is their own.
#pragma once

#include <cstdint>

// Turns the `width` indices at the start of `row` into blue, green and red bytes through
// `colours` (256 entries, 0x00RRGGBB), in place: `row` has room for 3 * width bytes.
void expandIndexedRow(std::uint8_t* row, int width, const std::uint32_t* colours);
