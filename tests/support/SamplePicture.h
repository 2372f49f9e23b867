// The project's own sample picture: 320 x 200 pixels, 5 bitplanes, a 32-colour map and
// ByteRun1 rows, concentric rings around the centre, one colour a ring. iffmake writes it;
// the viewer tests know every pixel it must show.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "support/IffBuilder.h"

namespace sample {

constexpr int kWidth = 320;
constexpr int kHeight = 200;
constexpr int kPlanes = 5;

inline std::vector<iff::Rgb> colours() {
    std::vector<iff::Rgb> map;
    for (int i = 0; i < 32; ++i)
        map.push_back({std::uint8_t(i * 8), std::uint8_t(255 - i * 6), std::uint8_t(96 + i * 5)});
    return map;
}

// The colour-map index of pixel (x, y): the ring it lies in.
inline std::uint32_t index(int x, int y) {
    const double d = std::hypot(x - kWidth / 2.0, (y - kHeight / 2.0) * 1.2);
    return std::uint32_t(d / 6.0) % 32;
}

inline iff::Bytes file() {
    std::vector<std::uint32_t> values(std::size_t(kWidth * kHeight));
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            values[std::size_t(y * kWidth + x)] = index(x, y);
    return iff::form("ILBM", {iff::bmhd(kWidth, kHeight, kPlanes, 0, 1), iff::cmap(colours()),
                              iff::camg(0),
                              iff::body(iff::planarRows(kWidth, kHeight, kPlanes, values), true)});
}

} // namespace sample
