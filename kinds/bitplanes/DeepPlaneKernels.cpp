#include "kinds/bitplanes/DeepPlaneKernels.h"

#include "decode/Samples.h"
#include "kinds/bitplanes/PixelKernels.h"

namespace {

// Pixels merged at a time: each group of eight planes becomes one byte per pixel, exactly as
// an indexed row merges, into a strip on the stack.
constexpr int kStrip = 256;
constexpr int kBytePlanes = 6; // red, green, blue; low byte then high byte

} // namespace

void mergeTrueColour16Row(const std::uint8_t* planes, std::size_t planeRowBytes, int width,
                          std::uint8_t* out) {
    std::uint8_t bytes[kBytePlanes][kStrip];
    for (int first = 0; first < width; first += kStrip) {
        const int count = width - first < kStrip ? width - first : kStrip;
        const std::uint8_t* column = planes + std::size_t(first) / 8;
        for (int group = 0; group < kBytePlanes; ++group)
            mergeIndexedRow(column + std::size_t(8 * group) * planeRowBytes, planeRowBytes, 8,
                            count, bytes[group]);
        std::uint8_t* pixel = out + 3 * std::size_t(first);
        for (int i = 0; i < count; ++i, pixel += 3) {
            pixel[0] = sampleTo8Bits(unsigned(bytes[5][i]) << 8 | bytes[4][i]);
            pixel[1] = sampleTo8Bits(unsigned(bytes[3][i]) << 8 | bytes[2][i]);
            pixel[2] = sampleTo8Bits(unsigned(bytes[1][i]) << 8 | bytes[0][i]);
        }
    }
}
