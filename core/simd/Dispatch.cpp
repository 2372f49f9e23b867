// The one place where the processor decides which kernels run.
#include "simd/Dispatch.h"

namespace {

bool processorHas(KernelVariant variant) {
    __builtin_cpu_init();
    switch (variant) {
    case KernelVariant::Scalar:
    case KernelVariant::Sse2:
        return true;
    case KernelVariant::Ssse3:
        return __builtin_cpu_supports("ssse3");
    case KernelVariant::Avx2:
        return __builtin_cpu_supports("avx2");
    }
    return false;
}

// Bit v set where this processor runs variant v.
unsigned runnableVariants() {
    unsigned bits = 0;
    for (int v = 0; v < kKernelVariants; ++v)
        if (processorHas(KernelVariant(v)))
            bits |= 1u << v;
    return bits;
}

KernelVariant widestOf(unsigned runnable) {
    int v = kKernelVariants - 1;
    while (v > 0 && (runnable >> v & 1u) == 0)
        --v;
    return KernelVariant(v);
}

// Properties of the processor, found once as the module loads and fixed for the life of the
// process. (A function-local static would make the runtime allocate its thread-safe guard on
// the first decode, a block that is never given back.) The kernel tables are constants, so no
// other file's initialisation runs a kernel before these are set.
const unsigned kRunnable = runnableVariants();
const KernelVariant kWidest = widestOf(kRunnable);

} // namespace

bool processorRuns(KernelVariant variant) { return (kRunnable >> int(variant) & 1u) != 0; }

KernelVariant widestVariant() { return kWidest; }
