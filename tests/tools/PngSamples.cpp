// Writes PNG files of every colour type and depth, and an animated PNG, with the PNG writer into
// the folder named, for test_png_writer.py to read back with other decoders. Sample s of pixel
// (x, y) is (x * 7 + y * 13 + s * 29 + x * y / 3) modulo 2^depth (x * 1031 + y * 2053 + s * 4099
// + x * y * 7 at 16 bits); palettes and frames as the script says.
#include <cstdio>
#include <string>
#include <vector>

#include "iffconvert/PngWriter.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using convert::PngColour;
using convert::PngHeader;

int channelsOf(PngColour c) {
    return c == PngColour::Rgb ? 3 : c == PngColour::Rgba ? 4 : c == PngColour::GreyAlpha ? 2 : 1;
}

std::uint32_t sample(std::uint32_t x, std::uint32_t y, std::uint32_t s, int depth) {
    if (depth == 16)
        return (x * 1031 + y * 2053 + s * 4099 + x * y * 7) & 0xFFFF;
    return (x * 7 + y * 13 + s * 29 + x * y / 3) & ((1u << depth) - 1);
}

// The rows, packed from the high bit below 8 bits, high byte first at 16.
Bytes rowsOf(const PngHeader& h, std::size_t rowBytes) {
    Bytes rows(rowBytes * h.height, 0);
    const int channels = channelsOf(h.colour);
    for (std::uint32_t y = 0; y < h.height; ++y) {
        std::uint8_t* row = &rows[y * rowBytes];
        std::size_t bit = 0;
        for (std::uint32_t x = 0; x < h.width; ++x)
            for (int s = 0; s < channels; ++s, bit += std::size_t(h.bitDepth)) {
                const std::uint32_t v = sample(x, y, std::uint32_t(s), h.bitDepth);
                if (h.bitDepth == 16) {
                    row[bit / 8] = std::uint8_t(v >> 8);
                    row[bit / 8 + 1] = std::uint8_t(v);
                } else {
                    row[bit / 8] |= std::uint8_t(v << (8 - h.bitDepth - bit % 8));
                }
            }
    }
    return rows;
}

bool save(const std::string& path, const Bytes& file) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    const bool ok = f != nullptr && std::fwrite(file.data(), 1, file.size(), f) == file.size();
    return (f != nullptr && std::fclose(f) == 0) && ok;
}

bool still(const std::string& folder, const char* name, PngColour colour, int depth,
           std::uint32_t width, std::uint32_t height) {
    PngHeader h;
    h.colour = colour;
    h.bitDepth = depth;
    h.width = width;
    h.height = height;
    if (colour == PngColour::Indexed) {
        for (std::uint32_t i = 0; i < (1u << depth); ++i)
            h.palette.insert(h.palette.end(), {std::uint8_t(i * 37), std::uint8_t(i * 91),
                                               std::uint8_t(255 - i * 5)});
        h.transparency = {0, 128};
    }
    convert::PngSettings settings;
    settings.threads = 4;
    convert::PngWriter writer(h, settings);
    const std::size_t rowBytes = writer.rowBytes(width);
    const Bytes rows = rowsOf(h, rowBytes);
    Bytes file;
    if (!writer.image(rows.data(), rowBytes) || !writer.finish(file)) {
        std::fprintf(stderr, "%s: %s\n", name, writer.problem().c_str());
        return false;
    }
    return save(folder + "/" + name + ".png", file);
}

// Three RGBA frames of 64 x 48, played twice: the pattern shown 100 ms; a 20 x 10 patch at
// (8, 4) drawn over it for 250 ms, its pixels opaque white where x + y is even and clear
// elsewhere; the pattern shifted by one sample value (each sample + 1) for 40 ms.
bool animation(const std::string& folder) {
    PngHeader h;
    h.colour = PngColour::Rgba;
    h.width = 64;
    h.height = 48;
    convert::PngWriter writer(h, {});
    const Bytes first = rowsOf(h, 256);
    Bytes third = first;
    for (std::uint8_t& b : third)
        b = std::uint8_t(b + 1);
    Bytes patch(20 * 4 * 10);
    for (std::size_t i = 0; i < patch.size(); ++i)
        patch[i] = (i / 4 % 20 + i / 80) % 2 == 0 ? 255 : 0;
    convert::PngFrame over = convert::wholeFrame(h, 250);
    over.x = 8;
    over.y = 4;
    over.width = 20;
    over.height = 10;
    over.blend = convert::PngBlend::Over;
    Bytes file;
    if (!writer.beginAnimation(3, 2) || !writer.addFrame(first.data(), 256, 100) ||
        !writer.addFrame(patch.data(), 80, over) || !writer.addFrame(third.data(), 256, 40) ||
        !writer.finish(file)) {
        std::fprintf(stderr, "animation: %s\n", writer.problem().c_str());
        return false;
    }
    return save(folder + "/animation.png", file);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: png_samples FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    const struct {
        const char* name;
        PngColour colour;
        int depth;
        std::uint32_t width, height;
    } stills[] = {
        {"grey1", PngColour::Grey, 1, 37, 23},
        {"grey2", PngColour::Grey, 2, 37, 23},
        {"grey4", PngColour::Grey, 4, 37, 23},
        {"grey8", PngColour::Grey, 8, 37, 23},
        {"grey16", PngColour::Grey, 16, 37, 23},
        {"rgb8", PngColour::Rgb, 8, 37, 23},
        {"rgb16", PngColour::Rgb, 16, 37, 23},
        {"greyalpha8", PngColour::GreyAlpha, 8, 37, 23},
        {"greyalpha16", PngColour::GreyAlpha, 16, 37, 23},
        {"rgba8", PngColour::Rgba, 8, 37, 23},
        {"rgba16", PngColour::Rgba, 16, 37, 23},
        {"indexed1", PngColour::Indexed, 1, 37, 23},
        {"indexed2", PngColour::Indexed, 2, 37, 23},
        {"indexed4", PngColour::Indexed, 4, 37, 23},
        {"indexed8", PngColour::Indexed, 8, 37, 23},
        // Several strips each.
        {"rgb8_strips", PngColour::Rgb, 8, 700, 900},
        {"indexed8_strips", PngColour::Indexed, 8, 4000, 300},
    };
    for (const auto& s : stills)
        if (!still(folder, s.name, s.colour, s.depth, s.width, s.height))
            return 1;
    return animation(folder) ? 0 : 1;
}
