// The row kernels of PixelKernels.h in one variant per instruction set, chosen among by the
// dispatch of simd/Dispatch.h. The public kernels run the widest variant this processor has;
// tests run each variant.
#pragma once

#include <cstddef>
#include <cstdint>

#include "simd/Dispatch.h"

struct RowKernels {
    void (*mergeIndexed)(const std::uint8_t* planes, std::size_t planeRowBytes, int planeCount,
                         int width, std::uint8_t* out);
    void (*mergeTrueColour)(const std::uint8_t* planes, std::size_t planeRowBytes, int width,
                            std::uint8_t* out);
    void (*hamPlanar)(const std::uint8_t* planes, std::size_t planeRowBytes, int dataPlanes,
                      int width, const std::uint32_t* colours, std::uint8_t* out);
    void (*hamChunky)(const std::uint8_t* pixels, int dataPlanes, int width,
                      const std::uint32_t* colours, std::uint8_t* out);
};

// The kernels of `variant`, or null when this processor cannot run them.
const RowKernels* rowKernels(KernelVariant variant);

// The variants' own tables, defined one a file.
extern const RowKernels kScalarKernels;
extern const RowKernels kSse2Kernels;
extern const RowKernels kSsse3Kernels;
extern const RowKernels kAvx2Kernels;

// Scalar finishing of a row from byte column `column` on, for the vector variants' tails.
namespace scalar {
void mergeIndexedFrom(const std::uint8_t* planes, std::size_t planeRowBytes, int planeCount,
                      int width, std::size_t column, std::uint8_t* out);
void mergeTrueColourFrom(const std::uint8_t* planes, std::size_t planeRowBytes, int width,
                         std::size_t column, std::uint8_t* out);
// Hold-and-modify of `count` chunky bytes from the colour `current` (0x00RRGGBB); answers the
// colour after the last of them.
std::uint32_t hamChunkyFrom(const std::uint8_t* pixels, int dataPlanes, int count,
                            const std::uint32_t* colours, std::uint32_t current, std::uint8_t* out);
} // namespace scalar
