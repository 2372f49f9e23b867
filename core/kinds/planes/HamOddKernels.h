// Hold-and-modify with 5 or 7 planes, as the broadest readers of these rare pictures decode
// them: HAM5 has HAM6's four value planes and one control plane (load or set blue), HAM7 five
// value planes and HAM6's two control planes. Plain functions over plane rows, like the HAM6
// and HAM8 kernels.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kinds/planes/HamMode.h"

// The planes an odd HAM mode reads; 0 for every other mode.
int oddHamPlanes(HamMode mode);

// Converts one row of an odd HAM mode (`mode` is Ham5 or Ham7) from its planes, plane k at
// planes + k * planeRowBytes, into blue, green, red per pixel. `colours` holds 0x00RRGGBB
// entries for code-0 pixels (16 for HAM5, 32 for HAM7); each row starts from black.
void convertOddHamPlanarRow(const std::uint8_t* planes, std::size_t planeRowBytes, HamMode mode,
                            int width, const std::uint32_t* colours, std::uint8_t* out);
