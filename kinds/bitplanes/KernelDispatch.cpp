// The one place where the processor decides which row kernels run.
#include "kinds/bitplanes/KernelVariants.h"

namespace {

bool processorHas(KernelVariant variant) {
    __builtin_cpu_init();
    switch (variant) {
    case KernelVariant::Scalar:
    case KernelVariant::Sse2: // every target has it: x86-64, and the DLL is built to require it
        return true;
    case KernelVariant::Ssse3:
        return __builtin_cpu_supports("ssse3");
    case KernelVariant::Avx2:
        return __builtin_cpu_supports("avx2");
    }
    return false;
}

const RowKernels& widest() {
    const KernelVariant widestFirst[] = {KernelVariant::Avx2, KernelVariant::Ssse3,
                                         KernelVariant::Sse2};
    for (KernelVariant v : widestFirst)
        if (const RowKernels* kernels = rowKernels(v))
            return *kernels;
    return kScalarKernels;
}

} // namespace

const RowKernels* rowKernels(KernelVariant variant) {
    if (!processorHas(variant))
        return nullptr;
    switch (variant) {
    case KernelVariant::Scalar:
        return &kScalarKernels;
    case KernelVariant::Sse2:
        return &kSse2Kernels;
    case KernelVariant::Ssse3:
        return &kSsse3Kernels;
    case KernelVariant::Avx2:
        return &kAvx2Kernels;
    }
    return nullptr;
}

namespace {

// A property of the processor, found once as the module loads and fixed for the life of the
// process. (A function-local static would make the runtime allocate its thread-safe guard on
// the first decode, a block that is never given back.)
const RowKernels& kBestRowKernels = widest();

} // namespace

const RowKernels& bestRowKernels() { return kBestRowKernels; }
