// One plane byte spread over eight pixel bytes, for the kernels that merge planes a byte column
// at a time.
#pragma once

#include <array>
#include <cstdint>

// Byte i of entry b is bit (7 - i) of b: the leftmost pixel in the lowest byte, so that shifting
// an entry by k puts its plane at bit k of every pixel.
constexpr std::array<std::uint64_t, 256> makeSpread() {
    std::array<std::uint64_t, 256> table{};
    for (unsigned b = 0; b < 256; ++b)
        for (unsigned i = 0; i < 8; ++i)
            table[b] |= std::uint64_t((b >> (7 - i)) & 1u) << (8 * i);
    return table;
}
inline constexpr std::array<std::uint64_t, 256> kSpread = makeSpread();
