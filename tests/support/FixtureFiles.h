// Files the fixture programs write: a picture's bytes, and the PPM a decode must give.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "support/IffBuilder.h"

namespace fixturefiles {

inline bool writeFile(const std::string& path, const iff::Bytes& data) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr)
        return false;
    const bool written = std::fwrite(data.data(), 1, data.size(), out) == data.size();
    return std::fclose(out) == 0 && written;
}

inline iff::Bytes ppm(int width, int height, const std::vector<iff::Rgb>& pixels) {
    const std::string header =
        "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    iff::Bytes out(header.begin(), header.end());
    for (const iff::Rgb& p : pixels)
        iff::append(out, iff::Bytes{p.r, p.g, p.b});
    return out;
}

} // namespace fixturefiles
