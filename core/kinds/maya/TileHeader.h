// What a TBHD says about a tiled (Maya) picture beyond its size.
#pragma once

#include <cstdint>

struct TileHeader {
    bool described = false;              // a TBHD chunk described the picture
    std::int32_t compression = 0;        // 0 raw tiles, 1 run-length
    std::uint32_t width = 0, height = 0; // as the TBHD gives them
    std::uint32_t flags = 0;             // 0x1 RGB, 0x2 alpha, 0x4 Z buffer
    std::int32_t sampleBytes = 1;        // bytes of one channel sample: 1 or 2
    std::uint32_t count = 0;             // RGBA tiles, modulo 65536 as some writers store it
};
