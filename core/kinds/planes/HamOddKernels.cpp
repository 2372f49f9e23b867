/*
 * Decodes hold-and-modify rows of five or seven planes into blue, green, red bytes. For each byte
 * column the value planes and the control planes are gathered into two 64-bit words, one byte per
 * pixel, and a running colour is then loaded or changed pixel by pixel. That colour carries over
 * from column to column, so a row must be decoded from its left edge.
 */
#include "kinds/planes/HamOddKernels.h"

#include <array>

#include "kinds/planes/PlaneSpread.h"

namespace {

// A modified component from a value: HAM5 scales 4 bits by 17, HAM7 5 bits by 255 / 31
// (truncated), so that the largest value is full brightness.
constexpr std::array<std::uint8_t, 32> makeScale(unsigned largest) {
    std::array<std::uint8_t, 32> table{};
    // `largest` must stay below 32, the table's size; entries above it stay 0. With 31, v = 16
    // gives 4080 / 31 = 131, truncated.
    for (unsigned v = 0; v <= largest; ++v)
        table[v] = std::uint8_t(v * 255 / largest);
    return table;
}
constexpr std::array<std::uint8_t, 32> kScale4 = makeScale(15);
constexpr std::array<std::uint8_t, 32> kScale5 = makeScale(31);

struct OddHam {
    int valuePlanes;
    int controlPlanes;
    const std::uint8_t* scale;
};

} // namespace

int oddHamPlanes(HamMode mode) { return mode == HamMode::Ham5 ? 5 : mode == HamMode::Ham7 ? 7 : 0; }

void convertOddHamPlanarRow(const std::uint8_t* planes, std::size_t planeRowBytes, HamMode mode,
                            int width, const std::uint32_t* colours, std::uint8_t* out) {
    // Any mode but Ham5 gets the HAM7 layout, so callers must pass one of the two.
    const OddHam ham =
        mode == HamMode::Ham5 ? OddHam{4, 1, kScale4.data()} : OddHam{5, 2, kScale5.data()};
    // Code 1 sets blue, 2 red, 3 green; the other components are kept.
    constexpr std::uint32_t kKept[4] = {0, 0xFFFF00u, 0x00FFFFu, 0xFF00FFu};
    constexpr int kPlace[4] = {0, 0, 16, 8};
    const std::size_t columns = (std::size_t(width) + 7) / 8;
    std::uint32_t current = 0;
    for (std::size_t c = 0; c < columns; ++c) {
        // Shifting by the plane number k puts that plane's bit at bit k of each pixel's byte.
        // HAM5's single control plane can give only codes 0 and 1.
        std::uint64_t values = 0, codes = 0;
        for (int k = 0; k < ham.valuePlanes; ++k)
            values |= kSpread[planes[std::size_t(k) * planeRowBytes + c]] << k;
        for (int k = 0; k < ham.controlPlanes; ++k)
            codes |= kSpread[planes[std::size_t(ham.valuePlanes + k) * planeRowBytes + c]] << k;
        // A width of 13 leaves 5 pixels for the second column.
        const int count = width - int(8 * c) < 8 ? width - int(8 * c) : 8;
        std::uint8_t* pixel = out + 24 * c;
        for (int i = 0; i < count; ++i, pixel += 3) {
            const unsigned value = unsigned(values >> (8 * i)) & 0xFFu;
            const unsigned code = unsigned(codes >> (8 * i)) & 0xFFu;
            // In HAM7, code 2 with value 31 turns 0x112233 into 0xFF2233.
            current = code == 0 ? colours[value]
                                : (current & kKept[code]) |
                                      (std::uint32_t(ham.scale[value]) << kPlace[code]);
            pixel[0] = std::uint8_t(current);
            pixel[1] = std::uint8_t(current >> 8);
            pixel[2] = std::uint8_t(current >> 16);
        }
    }
}
