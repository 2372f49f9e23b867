// The SSE2 variant of the row kernels: vector plane merging; HAM merges its planes with it and
// steps through the pixels in scalar code, SSE2 having no byte table lookup.
#include "decode/Simd128.h"
#include "decode/SimdRows.h"

extern const RowKernels kSse2Kernels = simd::kernels<simd::Sse2>();
