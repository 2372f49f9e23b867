// BMHD masking 3, the lasso: a border of the transparent colour drawn around the picture and
// seed-filled inwards through the pixels of that colour; what the fill reaches is transparent.
#pragma once

#include <cstdint>
#include <optional>

#include "common/Page.h"

namespace convert {

// An indexed page with its lasso as straight alpha, in place of any alpha it has (the
// plug-in keys every pixel of the colour): 0 where the fill from the border, 4-connected (it
// never leaks through a diagonal gap), reaches pixels of index `transparent`; 255 elsewhere,
// the same colour enclosed by others included. Nothing for true colour and HAM pages.
std::optional<host::Page> withLasso(const host::Page& page, std::uint32_t transparent);

} // namespace convert
