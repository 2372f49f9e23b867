// Maya IFF seeds ("FOR4 ... CIMG"): tiles of several sizes and orders, raw and run-length, 8 and
// 16 bits, with Z buffers and padded chunks; tiles that straddle bands; a huge claim.
#pragma once

#include <vector>

#include "SeedPictures.h"
#include "support/MayaBuilder.h"

namespace seeds {

inline std::vector<Picture> mayaPictures() {
    using maya::Order;
    using maya::tiling;
    const auto picture = [](int w, int h, int channels, int bytes, const maya::Layout& layout,
                            std::uint32_t seed) {
        return maya::file(maya::image(w, h, channels, bytes, seed), layout).bytes;
    };
    // Tiles of unequal heights that the bands cut, one of them over another.
    const maya::Image im = maya::image(6, 7, 3, 1, 45);
    const Bytes straddling = maya::group(
        "CIMG",
        {maya::tbhd(6, 7, maya::kRgb, 1, 4, 1),
         maya::group("TBMP",
                     {maya::tile(im, {0, 1, 2, 4}, true), maya::tile(im, {3, 0, 5, 2}, true),
                      maya::tile(im, {0, 3, 5, 6}, false), maya::tile(im, {2, 2, 3, 3}, true)})});
    const Bytes row = maya::rgba({0, 0, 3, 0}, Bytes{0x83, 9, 0x83, 8, 0x83, 7});
    return {
        {"maya-rgb8-rle", picture(9, 7, 3, 1, tiling(4, 4), 41)},
        {"maya-rgba16-raw-z", picture(5, 3, 4, 2, tiling(2, 2, false, Order::Scattered, true), 42)},
        {"maya-rgb16-rle-author",
         picture(7, 5, 3, 2, tiling(3, 2, true, Order::Reversed, false, "Ann Smith"), 43)},
        {"maya-rgba8-1x1", picture(1, 1, 4, 1, tiling(64, 64), 44)},
        {"maya-rgba8-rows", picture(4, 6, 4, 1, tiling(4, 1, true, Order::Scattered), 46)},
        {"maya-straddling", straddling},
        {"maya-claim", maya::group("CIMG", {maya::tbhd(1024, 1024, maya::kRgb, 1, 1, 1),
                                            maya::group("TBMP", {row})})},
    };
}

} // namespace seeds
