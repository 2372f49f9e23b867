// Row kernels over plane rows and chunky bytes: plain functions over pointers and lengths.
// Each writes exactly the pixels of one row and reads each plane row within its first
// (width + 7) / 8 bytes.
#pragma once

#include <cstddef>
#include <cstdint>

// One palette index per pixel from up to eight planes; planes from plane 8 on add nothing.
void mergeIndexedRow(const std::uint8_t* planes, std::size_t planeRowBytes, int planeCount,
                     int width, std::uint8_t* out);

// Blue, green, red per pixel from 24 planes: red from planes 0-7, green 8-15, blue 16-23.
void mergeTrueColourRow(const std::uint8_t* planes, std::size_t planeRowBytes, int width,
                        std::uint8_t* out);

// Hold-and-modify with `dataPlanes` value planes (4 for HAM6, 6 for HAM8) and the two control
// planes after them. `colours` holds 2^dataPlanes entries as 0x00RRGGBB.
void convertHamPlanarRow(const std::uint8_t* planes, std::size_t planeRowBytes, int dataPlanes,
                         int width, const std::uint32_t* colours, std::uint8_t* out);

// The same for chunky bytes: the value in the low `dataPlanes` bits, the code in the two above.
void convertHamChunkyRow(const std::uint8_t* pixels, int dataPlanes, int width,
                         const std::uint32_t* colours, std::uint8_t* out);
