// The decoders the benchmark times, each from the file in memory to its own bitmap. When asked,
// each also hands back what it decoded in one common form, so that their pixels can be compared.
#pragma once

#include <cstdint>
#include <vector>

#include "Pictures.h"

namespace bench {

// Each answers false when it cannot decode the picture. `out` may be null: then nothing but
// the decoder's own work is done.
using Decoder = bool (*)(const Picture& picture, Pixels* out);

bool quorvanePage(const Picture& picture, Pixels* out);
bool quorvaneRows(const Picture& picture, Pixels* out);
bool libavcodec(const Picture& picture, Pixels* out);
bool sdl2Image(const Picture& picture, Pixels* out);
bool openImageIo(const Picture& picture, Pixels* out);

// Bytes of the page bitmap Quorvane hands over for the picture (header and table included).
std::size_t quorvaneBlockBytes(const Picture& picture);

} // namespace bench
