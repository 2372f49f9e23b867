/*
 * Turns rows of deep bitplane pictures into blue, green, red bytes. Each row is walked in strips
 * of 256 pixels; mergeIndexedRow turns every group of up to eight planes into one byte per pixel
 * in a stack buffer, and two such bytes are joined where a sample is wider than 8 bits. The joined
 * values are then scaled to 8 bits or looked up in a colour map. No state passes between strips or
 * rows, so rows can be converted in any order.
 */
#include "kinds/planes/DeepPlaneKernels.h"

#include "decode/Samples.h"
#include "kinds/planes/PixelKernels.h"

namespace {

// Pixels merged at a time: each group of up to eight planes becomes one byte per pixel, exactly
// as an indexed row merges, into a strip on the stack.
constexpr int kStrip = 256;

// The values of `count` planes from plane `first` on (1 to 16, lowest plane bit 0) for the
// strip's `width` pixels starting at `column`.
void mergeValues(const std::uint8_t* column, std::size_t planeRowBytes, int first, int count,
                 int width, std::uint16_t* values) {
    std::uint8_t low[kStrip], high[kStrip];
    // With 12 planes, planes 0 to 7 go to `low` and planes 8 to 11 to `high`; the second merge
    // starts at plane first + 8.
    const int lowPlanes = count < 8 ? count : 8;
    mergeIndexedRow(column + std::size_t(first) * planeRowBytes, planeRowBytes, lowPlanes, width,
                    low);
    if (count <= 8) {
        for (int i = 0; i < width; ++i)
            values[i] = low[i];
        return;
    }
    mergeIndexedRow(column + std::size_t(first + 8) * planeRowBytes, planeRowBytes, count - 8,
                    width, high);
    // A pixel set only in the ninth plane has high 1 and low 0, giving 256.
    for (int i = 0; i < width; ++i)
        values[i] = std::uint16_t(high[i] << 8 | low[i]);
}

} // namespace

// `bits` must be 1 to 16, as 0 would divide by zero. For 5 bits, most is 31 and half 15, so v = 16
// gives (4080 + 15) / 31 = 132. At 16 bits the largest dividend is 16744192, still below 2^24, so
// its product with the reciprocal fits 64 bits.
SampleScale::SampleScale(int bits) {
    const std::uint32_t most = (1u << bits) - 1u;
    half = most / 2;
    reciprocal = ((std::uint64_t(1) << 40) + most - 1) / most;
}

void mergeTrueColour16Row(const std::uint8_t* planes, std::size_t planeRowBytes, int width,
                          std::uint8_t* out) {
    std::uint8_t bytes[6][kStrip]; // red high, red low, green high, ... blue low
    for (int first = 0; first < width; first += kStrip) {
        const int count = width - first < kStrip ? width - first : kStrip;
        // `first` is a multiple of 256, so the strip starts on a whole plane byte: pixel 256 is at
        // byte 32.
        const std::uint8_t* column = planes + std::size_t(first) / 8;
        for (int group = 0; group < 6; ++group)
            mergeIndexedRow(column + std::size_t(8 * group) * planeRowBytes, planeRowBytes, 8,
                            count, bytes[group]);
        std::uint8_t* pixel = out + 3 * std::size_t(first);
        for (int i = 0; i < count; ++i, pixel += 3) {
            pixel[0] = sampleTo8Bits(unsigned(bytes[4][i]) << 8 | bytes[5][i]);
            pixel[1] = sampleTo8Bits(unsigned(bytes[2][i]) << 8 | bytes[3][i]);
            pixel[2] = sampleTo8Bits(unsigned(bytes[0][i]) << 8 | bytes[1][i]);
        }
    }
}

void mergeDirectColourRow(const std::uint8_t* planes, std::size_t planeRowBytes,
                          const std::int32_t (&bits)[3], int width, std::uint8_t* out) {
    const SampleScale scale[3] = {SampleScale(bits[0]), SampleScale(bits[1]), SampleScale(bits[2])};
    std::uint16_t values[kStrip];
    for (int first = 0; first < width; first += kStrip) {
        const int count = width - first < kStrip ? width - first : kStrip;
        const std::uint8_t* column = planes + std::size_t(first) / 8;
        int plane = 0;
        // Each component fills every third output byte in its own pass. With bits 5, 6, 5, red
        // takes planes 0 to 4, green 5 to 10 and blue 11 to 15; red lands at offset 2.
        for (int component = 0; component < 3; ++component) { // red, green, blue
            mergeValues(column, planeRowBytes, plane, bits[component], count, values);
            plane += bits[component];
            std::uint8_t* sample = out + 3 * std::size_t(first) + std::size_t(2 - component);
            for (int i = 0; i < count; ++i, sample += 3)
                *sample = scale[component](values[i]);
        }
    }
}

void mergeMappedRow(const std::uint8_t* planes, std::size_t planeRowBytes, int planeCount,
                    const std::uint8_t* map, std::int32_t mapCount, int width, std::uint8_t* out) {
    std::uint16_t values[kStrip];
    for (int first = 0; first < width; first += kStrip) {
        const int count = width - first < kStrip ? width - first : kStrip;
        mergeValues(planes + std::size_t(first) / 8, planeRowBytes, 0, planeCount, count, values);
        std::uint8_t* pixel = out + 3 * std::size_t(first);
        for (int i = 0; i < count; ++i, pixel += 3) {
            // Tested before the map is addressed, so a short or empty map is not read past its
            // end.
            if (values[i] >= mapCount) {
                pixel[0] = pixel[1] = pixel[2] = 0;
                continue;
            }
            const std::uint8_t* rgb = map + 3 * std::size_t(values[i]);
            pixel[0] = rgb[2];
            pixel[1] = rgb[1];
            pixel[2] = rgb[0];
        }
    }
}

void mergeGreyRow(const std::uint8_t* planes, std::size_t planeRowBytes, int planeCount, int width,
                  std::uint8_t* out) {
    // Nine planes give most = 511, so level 256 becomes 65535 / 511 = 128.
    const SampleScale scale(planeCount);
    std::uint16_t values[kStrip];
    for (int first = 0; first < width; first += kStrip) {
        const int count = width - first < kStrip ? width - first : kStrip;
        mergeValues(planes + std::size_t(first) / 8, planeRowBytes, 0, planeCount, count, values);
        std::uint8_t* pixel = out + 3 * std::size_t(first);
        for (int i = 0; i < count; ++i, pixel += 3)
            pixel[0] = pixel[1] = pixel[2] = scale(values[i]);
    }
}
