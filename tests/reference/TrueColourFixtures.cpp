// truecolour_fixtures: writes RGBN, RGB8, DEEP and TVPaint pictures into DIR, each NAME.iff with
// NAME.ppm holding the RGB it must decode to, worked out from the values put into it, and
// DIR/truecolour.txt listing "NAME REFERENCES": the other decoders that read the picture as the
// plug-in must ("-" for none).
//
//   truecolour_fixtures DIR
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/TrueColourPictures.h"

namespace {

using iff::Bytes;
using iff::CountForm;
using truecolour::Recipe;

struct Case {
    Recipe recipe;
    const char* references;
};

// Where the other decoders read a picture differently, it is compared with its PPM only.
// - ffmpeg gives RGBN as 4-bit components ("ffmpeg-rgb444", scaled here by 17); it reads DEEP
//   only with 8-bit R,G,B or four 8-bit elements in the orders R,G,B,x and 17,R,G,x, and
//   run-length and TVDC data only with four elements.
// - ilbmtoppm reads RGBN and RGB8; it gives RGBN with maxval 15.
// - No other decoder reads TVPaint projects or 16-bit DEEP samples.
std::vector<Case> cases() {
    const std::vector<iff::Element> rgb16 = {{1, 16}, {2, 16}, {3, 16}, {4, 16}};
    const std::vector<iff::Element> bgra = {{3, 8}, {2, 8}, {1, 8}, {4, 8}};
    std::vector<Case> all;
    std::uint32_t seed = 100;
    for (const int width : {1, 17, 8191, 8193}) {
        const int height = width == 1 ? 1 : width == 17 ? 3 : 2;
        const auto add = [&](Recipe r, const char* references) {
            r.width = width;
            r.height = height;
            r.seed = seed++;
            all.push_back({r, references});
        };
        add({"RGBN"}, "ffmpeg-rgb444,ilbmtoppm");
        add({"RGB8"}, "ffmpeg,ilbmtoppm");
        add({"DEEP", 0, 0, 0, truecolour::rgb8()}, "ffmpeg");
        add({"DEEP", 0, 0, 0, truecolour::rgba8()}, "ffmpeg");
        add({"DEEP", 0, 0, 1, truecolour::rgba8()}, "ffmpeg");
        add({"DEEP", 0, 0, 5, truecolour::rgba8()}, "ffmpeg");
        add({"DEEP", 0, 0, 1, truecolour::argb8()}, "ffmpeg");
        add({"DEEP", 0, 0, 5, truecolour::argb8()}, "ffmpeg");
        add({"TVPP", 0, 0, 1, truecolour::argb8()}, "-");
        add({"TVPP", 0, 0, 5, truecolour::argb8()}, "-");
    }
    const auto odd = [&](Recipe r, const char* references) {
        r.seed = seed++;
        all.push_back({r, references});
    };
    odd({"RGBN", 23, 17, 4, {}, 0, CountForm::Byte}, "ffmpeg-rgb444,ilbmtoppm");
    odd({"RGBN", 37, 9, 4, {}, 0, CountForm::Word, 50}, "ffmpeg-rgb444,ilbmtoppm");
    odd({"RGB8", 23, 17, 4, {}, 0, CountForm::Byte}, "ffmpeg,ilbmtoppm");
    odd({"RGB8", 67, 5, 4, {}, 0, CountForm::Word, 9}, "ffmpeg,ilbmtoppm");
    odd({"DEEP", 13, 7, 0, truecolour::argb8(), 0, CountForm::Shortest, 0, true}, "ffmpeg");
    odd({"DEEP", 37, 5, 1, truecolour::rgba8(), 0, CountForm::Shortest, 20}, "ffmpeg");
    odd({"DEEP", 23, 6, 1, truecolour::rgb8()}, "-");
    odd({"DEEP", 23, 6, 5, bgra}, "-");
    odd({"DEEP", 19, 4, 0, rgb16}, "-");
    odd({"DEEP", 19, 4, 1, rgb16}, "-");
    odd({"TVPP", 33, 5, 0, truecolour::argb8()}, "-");
    return all;
}

bool writeFile(const std::string& path, const Bytes& data) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr)
        return false;
    const bool written = std::fwrite(data.data(), 1, data.size(), out) == data.size();
    return std::fclose(out) == 0 && written;
}

Bytes ppm(const truecolour::Picture& p) {
    const std::string header =
        "P6\n" + std::to_string(p.width) + " " + std::to_string(p.height) + "\n255\n";
    Bytes out(header.begin(), header.end());
    for (const iff::Rgb& c : p.pixels)
        iff::append(out, Bytes{c.r, c.g, c.b});
    return out;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: truecolour_fixtures DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    std::string manifest;
    for (const Case& c : cases()) {
        const truecolour::Picture p = truecolour::make(c.recipe);
        const std::string base = dir + "/" + p.name;
        if (!writeFile(base + ".iff", p.file) || !writeFile(base + ".ppm", ppm(p))) {
            std::fprintf(stderr, "truecolour_fixtures: cannot write %s\n", base.c_str());
            return 1;
        }
        manifest += p.name + " " + c.references + "\n";
    }
    return writeFile(dir + "/truecolour.txt", Bytes(manifest.begin(), manifest.end())) ? 0 : 1;
}
