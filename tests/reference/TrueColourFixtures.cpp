// The RGBN, RGB8, DEEP and TVPaint pictures: widths about the run and row limits, every count
// form of the run records, and DEEP's element orders and compressions.
#include <cctype>
#include <string>
#include <utility>
#include <vector>

#include "reference/Fixtures.h"
#include "support/TrueColourPictures.h"

namespace fixtures {
namespace {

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

} // namespace

std::vector<Fixture> trueColourFixtures() {
    std::vector<Fixture> all;
    for (const Case& c : cases()) {
        truecolour::Picture p = truecolour::make(c.recipe);
        std::string kind;
        for (const char letter : c.recipe.form)
            kind += char(std::tolower(static_cast<unsigned char>(letter)));
        all.push_back({p.name,
                       kind,
                       24,
                       c.references,
                       std::move(p.file),
                       p.width,
                       p.height,
                       std::move(p.pixels),
                       {}});
    }
    return all;
}

} // namespace fixtures
