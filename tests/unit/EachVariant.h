// The kernel variants the variant tests are instantiated over, by name.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "simd/Dispatch.h"

namespace kernelvariants {

struct Variant {
    const char* name;
    KernelVariant variant;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in Variant's namespace;
// without it a parameter would print as raw bytes.
inline void PrintTo(const Variant& v, std::ostream* os) { *os << v.name; }

inline const Variant kAll[] = {{"scalar", KernelVariant::Scalar},
                               {"SSE2", KernelVariant::Sse2},
                               {"SSSE3", KernelVariant::Ssse3},
                               {"AVX2", KernelVariant::Avx2}};

// Fits GoogleTest's parameter name generator, which needs names in kAll to be unique, non-empty
// and alphanumeric.
inline std::string nameOf(const testing::TestParamInfo<Variant>& variant) {
    return variant.param.name;
}

} // namespace kernelvariants
