// The SSE2 variant of the row kernels: vector plane merging; HAM merges its planes with it and
// steps through the pixels in scalar code, SSE2 having no byte table lookup.
#include "kinds/planes/SimdRows.h"
#include "simd/Simd128.h"

extern const RowKernels kSse2Kernels = simd::kernels<simd::Sse2>();
