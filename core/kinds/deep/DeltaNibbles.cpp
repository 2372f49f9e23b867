// TVDC tables worked out, the variants' table, and the SSE2 kernels (the baseline of every
// target), from DeltaNibblesKernel.h.
#include "kinds/deep/DeltaNibbles.h"

#include "kinds/deep/DeltaNibblesKernel.h"
#include "simd/Simd128.h"

namespace {

std::uint32_t decodeLine(const DeltaCodes& codes, const std::uint8_t* in, std::uint32_t width,
                         std::uint8_t* scratch, std::uint8_t* line) {
    return delta::decodeLine<simd::Sse2>(codes, in, width, scratch, line);
}

void interleave(const std::uint8_t* blue, const std::uint8_t* green, const std::uint8_t* red,
                std::uint32_t width, std::uint8_t* out) {
    delta::interleave<simd::Sse2>(blue, green, red, width, out);
}

constexpr VariantTables<DeltaKernels> kDeltaKernels{nullptr, &kSse2DeltaKernels,
                                                    &kSsse3DeltaKernels, nullptr};

} // namespace

extern const DeltaKernels kSse2DeltaKernels{decodeLine, interleave};

// Call it after buildDeltaCodes, which sets the widest kernels again; for a variant without
// kernels `codes` stays as it was.
bool useDeltaVariant(KernelVariant variant, DeltaCodes& codes) {
    const DeltaKernels* kernels = kDeltaKernels.of(variant);
    if (kernels == nullptr)
        return false;
    codes.kernels = kernels;
    return true;
}

void buildDeltaCodes(const std::uint16_t (&table)[16], DeltaCodes& codes) {
    codes.escapeCount = 0;
    for (int n = 0; n < 16; ++n) {
        codes.step[n] = std::uint8_t(table[n]);
        // The mask tests the whole entry, because a step of 0 alone does not mark a repeat.
        codes.escape[n] = table[n] == 0 ? 0xFF : 0;
        if (table[n] == 0)
            codes.escapes[codes.escapeCount++] = std::uint8_t(n);
    }
    // Two samples' steps for each input byte, the high nibble's in the low half: 0x12 gives
    // step[1] | step[2] << 8.
    for (int b = 0; b < 256; ++b)
        codes.pairSteps[b] = std::uint16_t(codes.step[b >> 4] | codes.step[b & 15] << 8);
    codes.kernels = &kDeltaKernels.widest();
}

// startDeltas rules out overflow by testing 8 * width + 512, taken to exceed this sum, so any
// growth here has to stay below that bound.
std::size_t deltaScratchBytes(std::uint32_t width) {
    const std::size_t line = delta::scratchLineBytes(width);
    return 2 * line + line / 8 + 8;
}
