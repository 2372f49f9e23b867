// The SSSE3 variant of the row kernels: SSE2's, with byte shuffles for packing BGR pixels and
// for HAM's colour-map lookups, which lets HAM run without a chain through its pixels.
#include "kinds/planes/SimdRows.h"
#include "simd/Simd128Ssse3.h"

extern const RowKernels kSsse3Kernels = simd::kernels<simd::Ssse3>();
