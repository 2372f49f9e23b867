// Samples of more than 8 bits shown in 8.
#pragma once

#include <cstdint>

// A 16-bit sample rounded to the nearest 8-bit value, v * 255 / 65535 (no sample falls halfway).
// The multiply and shift give the same as (v * 255 + 32767) / 65535 for every 16-bit v.
inline std::uint8_t sampleTo8Bits(std::uint32_t v) {
    return std::uint8_t((v * 255u + 32895u) >> 16);
}
