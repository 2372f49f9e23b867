// iffmake: writes the project's own sample picture, a 320 x 200 ILBM of 5 planes with a
// 32-colour map and ByteRun1 rows.
//
//   iffmake OUT.iff
#include <cmath>
#include <cstdio>

#include "tests/support/IffBuilder.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: iffmake OUT.iff\n");
        return 2;
    }
    const int width = 320, height = 200, planes = 5;
    std::vector<iff::Rgb> colours;
    for (int i = 0; i < 32; ++i)
        colours.push_back(
            {std::uint8_t(i * 8), std::uint8_t(255 - i * 6), std::uint8_t(96 + i * 5)});
    // Concentric rings around the centre, one colour a ring.
    std::vector<std::uint32_t> values(std::size_t(width * height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const double d = std::hypot(x - width / 2.0, (y - height / 2.0) * 1.2);
            values[std::size_t(y * width + x)] = std::uint32_t(d / 6.0) % 32;
        }
    const iff::Bytes file =
        iff::form("ILBM", {iff::bmhd(width, height, planes, 0, 1), iff::cmap(colours), iff::camg(0),
                           iff::body(iff::planarRows(width, height, planes, values), true)});
    std::FILE* out = std::fopen(argv[1], "wb");
    if (out == nullptr || std::fwrite(file.data(), 1, file.size(), out) != file.size()) {
        std::fprintf(stderr, "iffmake: cannot write %s\n", argv[1]);
        return 1;
    }
    return std::fclose(out) == 0 ? 0 : 1;
}
