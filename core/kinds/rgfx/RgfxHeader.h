// FORM RGFX: what its RGHD says about the stored pixels.
#pragma once

#include <cstdint>

struct RgfxHeader {
    bool described = false;        // an RGHD was read
    std::uint32_t bitmapType = 0;  // the pixel type, without the two alpha flags
    std::uint32_t compression = 0; // 0 none, 1 XPK, 2 zlib
    std::uint32_t alphaFlags = 0;  // bitmapType's top bits: 1 HasAlpha, 2 HasInvAlpha
};
