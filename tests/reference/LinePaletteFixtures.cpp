// The pictures whose rows change the palette (SHAM, CTBL, PCHG, BEAM, RAST), indexed and HAM,
// with the colours worked out from the chunk layouts.
#include <string>
#include <utility>
#include <vector>

#include "reference/Fixtures.h"
#include "support/LinePalettePictures.h"

namespace fixtures {
namespace {

using linepal::Chunk;
using linepal::kCamgHalfBrite;
using linepal::kCamgHam;
using linepal::kLace;

struct Case {
    linepal::Recipe recipe;
    const char* reference;
};

// ilbmtoppm reads SHAM, CTBL and PCHG. Where it reads them otherwise, the picture is compared
// with its worked-out colours only:
// - it mis-places PCHG lines when StartLine < 0;
// - it derives the Extra-Half-Brite halves from the colour map once, where the hardware (and
//   the plug-in) halves the live registers;
// - without LACE it gives a SHAM with fewer palettes than rows one palette a row, keeping the
//   last, where a picture taller than its palettes (up to twice) has one a pair of rows;
// - it knows neither BEAM nor RAST;
// - it takes a PBM row as width bytes, without the pad byte of an odd width.
// HAM is compared by its high bits, and in full where the code is 0: ilbmtoppm keeps the old low
// bits of a modified component.
const Case kCases[] = {
    {{"lp_sham_ham6_w37", Chunk::Sham, 37, 11, 6, kCamgHam, true}, "ilbmtoppm"},
    {{"lp_sham_ham6_lace_w23", Chunk::Sham, 23, 13, 6, kCamgHam | kLace}, "ilbmtoppm"},
    {{"lp_sham_ham6_short_w17", Chunk::Sham, 17, 9, 6, kCamgHam, true, false, false, 0, 3},
     "ilbmtoppm"},
    {{"lp_sham_p5_w33", Chunk::Sham, 33, 7, 5}, "ilbmtoppm"},
    {{"lp_sham_p4_lace_w19", Chunk::Sham, 19, 10, 4, kLace, true}, "ilbmtoppm"},
    {{"lp_sham_p4_pairs_w21", Chunk::Sham, 21, 8, 4, 0, true, false, false, 0, 4}, "-"},
    {{"lp_ctbl_p4_w67", Chunk::Ctbl, 67, 9, 4, 0, true}, "ilbmtoppm"},
    {{"lp_ctbl_p1_w41", Chunk::Ctbl, 41, 6, 1}, "ilbmtoppm"},
    {{"lp_ctbl_ham6_short_w29", Chunk::Ctbl, 29, 8, 6, kCamgHam, true, false, false, 0, 5},
     "ilbmtoppm"},
    {{"lp_pchg12_p5_w37", Chunk::Pchg12, 37, 12, 5, 0, true}, "ilbmtoppm"},
    {{"lp_pchg12_p4_huffman_w23", Chunk::Pchg12, 23, 10, 4, 0, false, false, true}, "ilbmtoppm"},
    {{"lp_pchg12_p8_start_w31", Chunk::Pchg12, 31, 9, 8, 0, true, false, true, 3}, "ilbmtoppm"},
    {{"lp_pchg12_ham6_w17", Chunk::Pchg12, 17, 8, 6, kCamgHam, true}, "ilbmtoppm"},
    {{"lp_pchg32_p8_w67", Chunk::Pchg32, 67, 7, 8}, "ilbmtoppm"},
    {{"lp_pchg32_p8_huffman_w45", Chunk::Pchg32, 45, 9, 8, 0, true, false, true}, "ilbmtoppm"},
    {{"lp_pchg32_ham8_w39", Chunk::Pchg32, 39, 8, 8, kCamgHam, true}, "ilbmtoppm"},
    {{"lp_pchg32_ham8_huffman_w13", Chunk::Pchg32, 13, 6, 8, kCamgHam, false, false, true},
     "ilbmtoppm"},
    {{"lp_pchg12_pbm_w24", Chunk::Pchg12, 24, 7, 8, 0, true, true}, "ilbmtoppm"},
    {{"lp_pchg32_pbm_w19", Chunk::Pchg32, 19, 5, 8, 0, false, true, true}, "-"},
    {{"lp_pchg12_start_above_w27", Chunk::Pchg12, 27, 8, 5, 0, true, false, false, -4}, "-"},
    {{"lp_pchg32_start_above_huffman_w9", Chunk::Pchg32, 9, 6, 8, 0, false, false, true, -2}, "-"},
    {{"lp_pchg12_ehb_w35", Chunk::Pchg12, 35, 8, 6, kCamgHalfBrite, true}, "-"},
    {{"lp_pchg32_ehb_map64_w18", Chunk::Pchg32, 18, 6, 6, kCamgHalfBrite, false, false, false, 0, 0,
      16, 64},
     "-"},
    {{"lp_beam_p4_w37", Chunk::Beam, 37, 7, 4, 0, true}, "-"},
    {{"lp_beam_p5_32_w15", Chunk::Beam, 15, 5, 5, 0, false, false, false, 0, 0, 32}, "-"},
    {{"lp_beam_ham6_w11", Chunk::Beam, 11, 6, 6, kCamgHam}, "-"},
    {{"lp_rast_p4_w33", Chunk::Rast, 33, 9, 4, 0, true}, "-"},
    {{"lp_rast_p3_w7", Chunk::Rast, 7, 4, 3, 0, false, false, false, 0, 0, 5}, "-"},
};

// ilbmtoppm's HAM is compared by the high (data) bits of each component but in full where the
// code loads a map entry.
std::string references(const Case& c, const linepal::Picture& p) {
    if (!p.ham || std::string(c.reference) == "-")
        return c.reference;
    return std::string(c.reference) + ":high" + std::to_string(c.recipe.planes - 2);
}

Fixture makeFixture(const Case& c, std::uint32_t seed) {
    linepal::Recipe recipe = c.recipe;
    recipe.seed = seed;
    linepal::Picture p = linepal::make(recipe);
    return {
        recipe.name,      p.ham ? "ham" : "indexed", 24,
        references(c, p), std::move(p.file),         p.width,
        p.height,         std::move(p.pixels),       iff::Bytes(p.loads.begin(), p.loads.end())};
}

} // namespace

std::vector<Fixture> linePaletteFixtures() {
    std::vector<Fixture> all;
    std::uint32_t seed = 500;
    for (const Case& c : kCases)
        all.push_back(makeFixture(c, seed++));
    return all;
}

} // namespace fixtures
