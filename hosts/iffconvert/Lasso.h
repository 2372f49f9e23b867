// BMHD masking 3, the lasso: a border of the transparent colour drawn around the picture and
// seed-filled inwards through the pixels of that colour; what the fill reaches is transparent.
#pragma once

#include <cstdint>
#include <optional>

#include "common/Page.h"

namespace convert {

// A lassoed page and the palette index tRNS makes transparent; no index when the page carries
// the lasso as alpha instead.
struct Lassoed {
    host::Page page;
    std::optional<std::uint32_t> transparent;
};

// An indexed page with its lasso, in place of any alpha it has (the plug-in keys every pixel
// of the colour): the pixels of index `transparent` that the fill from the border reaches,
// 4-connected (it never leaks through a diagonal gap), stay that index and are transparent;
// the same colour enclosed by others moves to a spare palette entry of the same colour, which
// is opaque. Only when no entry is spare does the page carry alpha. Nothing for true colour and
// HAM pages. The fill needs a bit a pixel and a stack bounded by the picture's width and height.
std::optional<Lassoed> withLasso(const host::Page& page, std::uint32_t transparent);

} // namespace convert
