// The SSSE3 TVDC kernels: SSE2's, with the steps looked up 16 at a time and BGR packed with byte
// shuffles. This file alone is compiled for SSSE3; it is run only where the processor has it.
#include "kinds/deep/DeltaNibblesKernel.h"
#include "simd/Simd128Ssse3.h"

namespace {

std::uint32_t decodeLine(const DeltaCodes& codes, const std::uint8_t* in, std::uint32_t width,
                         std::uint8_t* scratch, std::uint8_t* line) {
    return delta::decodeLine<simd::Ssse3>(codes, in, width, scratch, line);
}

void interleave(const std::uint8_t* blue, const std::uint8_t* green, const std::uint8_t* red,
                std::uint32_t width, std::uint8_t* out) {
    delta::interleave<simd::Ssse3>(blue, green, red, width, out);
}

} // namespace

extern const DeltaKernels kSsse3DeltaKernels{decodeLine, interleave};
