// The ILBM and PBM pictures ppmtoilbm cannot make: odd widths, masks, Extra-Half-Brite, HAM,
// pictures without a colour map and ByteRun1 runs across plane rows.
#include <string>
#include <vector>

#include "reference/Fixtures.h"
#include "reference/PlaneValues.h"

namespace fixtures {
namespace {

using iff::Bytes;
using iff::Rgb;

// Stored rows: raw, ByteRun1 with each plane row compressed on its own (what every reader
// takes), or ByteRun1 over the whole stored row, with runs carrying on into the next plane.
enum class Rle { None, PerPlane, WholeRow };

enum class Kind { Chunky, ChunkyHam, Indexed, HalfBrite, TrueColour, Ham6, Ham8 };

struct Case {
    const char* name;
    Kind kind;
    int width;
    int height;
    int planes;    // colour planes; for chunky pictures the BMHD plane count
    int cmapCount; // 0: no CMAP chunk
    bool mask;     // masking 1: a mask plane of random bits after the colour planes
    Rle rle;
    std::uint32_t seed;
    const char* references; // other decoders that read this picture as the plug-in must, or "-"
};

// Where the other decoders read a picture differently, it is compared with the expected PPM
// only ("-"); "model" is the HAM model of the comparison script, run on the file's planes.
// - ilbmtoppm takes a PBM row as width bytes, without the pad byte of an odd width; it reads
//   only 8-plane PBM, and neither PBM with a mask plane nor PBM with HAM.
// - ffmpeg expands a compressed PBM row to width bytes, so the pad byte of an odd width, when
//   it falls in a run of its own, starts the next row; it refuses PBM with a mask plane.
// - Both expand ByteRun1 a plane row at a time: a run that carries on into the next plane row
//   breaks them.
// - ffmpeg gives raw indices for 8 planes with a mask plane and refuses 24 planes with one.
// - ilbmtoppm shows the entries a 64-entry map stores from 32 on for Extra-Half-Brite values
//   32 to 63, where the Amiga and ffmpeg show the halves of entries 0 to 31.
// - Without a colour map ffmpeg's grey ramp is i * 255 / 2^k (white is never reached) below 8
//   planes; ilbmtoppm writes i with maxval 2^k - 1, which is the same ramp once scaled.
// - HAM: both scale a modified component to the full range (HAM6 value 15 is 255), ffmpeg
//   starts each row from colour-map entry 0 and ilbmtoppm refuses a code-0 value past the map,
//   so HAM is compared with values worked out from the HAM coding.
const Case kCases[] = {
    {"pbm_w1", Kind::Chunky, 1, 5, 8, 256, false, Rle::None, 11, "ffmpeg"},
    {"pbm_w7_rle", Kind::Chunky, 7, 6, 8, 256, false, Rle::PerPlane, 12, "-"},
    {"pbm_w17", Kind::Chunky, 17, 7, 8, 256, false, Rle::None, 13, "ffmpeg"},
    {"pbm_w33_rle", Kind::Chunky, 33, 4, 8, 256, false, Rle::PerPlane, 14, "-"},
    {"pbm_w319_rle", Kind::Chunky, 319, 9, 8, 256, false, Rle::PerPlane, 15, "-"},
    {"pbm_w320", Kind::Chunky, 320, 3, 8, 256, false, Rle::None, 16, "ffmpeg,ilbmtoppm"},
    {"pbm_w34_rle", Kind::Chunky, 34, 6, 8, 256, false, Rle::PerPlane, 17, "ffmpeg,ilbmtoppm"},
    {"pbm_p4_w18_rle", Kind::Chunky, 18, 5, 4, 16, false, Rle::PerPlane, 18, "ffmpeg"},
    {"pbm_p1_w33", Kind::Chunky, 33, 3, 1, 2, false, Rle::None, 19, "ffmpeg"},
    {"pbm_mask_w17_rle", Kind::Chunky, 17, 6, 8, 256, true, Rle::PerPlane, 20, "-"},
    {"pbm_ham8_w17", Kind::ChunkyHam, 17, 5, 8, 64, false, Rle::None, 21, "-"},
    {"ehb_w17", Kind::HalfBrite, 17, 6, 6, 32, false, Rle::None, 22, "ffmpeg,ilbmtoppm"},
    {"ehb_w320_rle", Kind::HalfBrite, 320, 8, 6, 32, false, Rle::PerPlane, 23, "ffmpeg,ilbmtoppm"},
    {"ehb_map64_w23_rle", Kind::HalfBrite, 23, 7, 6, 64, false, Rle::PerPlane, 40, "ffmpeg"},
    {"mask_p1_w17", Kind::Indexed, 17, 5, 1, 2, true, Rle::None, 24, "ffmpeg,ilbmtoppm"},
    {"mask_p4_w33_rle", Kind::Indexed, 33, 6, 4, 16, true, Rle::PerPlane, 25, "ffmpeg,ilbmtoppm"},
    {"mask_p8_w7", Kind::Indexed, 7, 5, 8, 256, true, Rle::None, 26, "ilbmtoppm"},
    {"mask_p24_w17_rle", Kind::TrueColour, 17, 4, 24, 0, true, Rle::PerPlane, 27, "ilbmtoppm"},
    {"ham6_mask_w33_rle", Kind::Ham6, 33, 6, 6, 16, true, Rle::PerPlane, 28, "model"},
    {"ham8_mask_w17", Kind::Ham8, 17, 5, 8, 64, true, Rle::None, 29, "model"},
    {"ham6_short_cmap_w17", Kind::Ham6, 17, 5, 6, 10, false, Rle::PerPlane, 30, "model"},
    {"ham8_no_cmap_w7", Kind::Ham8, 7, 4, 8, 0, false, Rle::None, 31, "model"},
    {"nocmap_p1_w33", Kind::Indexed, 33, 4, 1, 0, false, Rle::None, 32, "ilbmtoppm"},
    {"nocmap_p2_w17_rle", Kind::Indexed, 17, 4, 2, 0, false, Rle::PerPlane, 33, "ilbmtoppm"},
    {"nocmap_p4_w7", Kind::Indexed, 7, 5, 4, 0, false, Rle::None, 34, "ilbmtoppm"},
    {"nocmap_p8_w319_rle", Kind::Indexed, 319, 5, 8, 0, false, Rle::PerPlane, 35,
     "ffmpeg,ilbmtoppm"},
    {"rle_across_p5_w33", Kind::Indexed, 33, 6, 5, 32, false, Rle::WholeRow, 36, "-"},
    {"rle_across_p24_w17", Kind::TrueColour, 17, 5, 24, 0, false, Rle::WholeRow, 37, "-"},
    {"plane1_w1", Kind::Indexed, 1, 3, 1, 2, false, Rle::None, 38, "ffmpeg,ilbmtoppm"},
    {"plane1_w319_rle", Kind::Indexed, 319, 6, 1, 2, false, Rle::PerPlane, 39, "ffmpeg,ilbmtoppm"},
};

const char* kindName(Kind k) {
    switch (k) {
    case Kind::Chunky:
        return "pbm";
    case Kind::ChunkyHam:
        return "pbm-ham";
    case Kind::Indexed:
        return "indexed";
    case Kind::HalfBrite:
        return "ehb";
    case Kind::TrueColour:
        return "rgb24";
    case Kind::Ham6:
        return "ham6";
    default:
        return "ham8";
    }
}

bool isHam(Kind k) { return k == Kind::Ham6 || k == Kind::Ham8 || k == Kind::ChunkyHam; }

// 1 for a 1-plane bitplane picture, 24 for true colour and HAM, 8 for the rest.
int dibBits(const Case& c) {
    if (c.kind == Kind::TrueColour || isHam(c.kind))
        return 24;
    return c.kind == Kind::Indexed && c.planes == 1 ? 1 : 8;
}

int hamDataBits(Kind k) { return k == Kind::Ham6 ? 4 : 6; }

// Random values in stretches of 1 to 12 equal pixels, so that ByteRun1 rows hold both kinds
// of run.
std::vector<std::uint32_t> randomValues(const Case& c, iff::Random& random) {
    const std::uint32_t limit = (1u << c.planes) - 1u;
    std::vector<std::uint32_t> values(std::size_t(c.width * c.height));
    std::uint32_t v = 0;
    std::uint32_t left = 0;
    for (std::uint32_t& out : values) {
        if (left == 0) {
            v = random.next() & limit;
            left = 1 + random.next() % 12;
        }
        out = v;
        --left;
    }
    return values;
}

// The colour of an indexed value: its colour map entry, the half-bright copy of the entry
// below for the upper half of an Extra-Half-Brite picture (of entry v - 32 once the map holds
// more than 32 entries, whatever it holds there), a grey ramp without a map.
Rgb indexedColour(const Case& c, const std::vector<Rgb>& colours, std::uint32_t v) {
    const int planes = c.planes < 8 ? c.planes : 8;
    if (colours.empty()) {
        const std::uint32_t top = (1u << planes) - 1u;
        const auto grey = std::uint8_t(v * 255u / top);
        return {grey, grey, grey};
    }
    const std::size_t kept = colours.size() > 32 ? 32 : colours.size();
    if (c.kind == Kind::HalfBrite && v >= kept) {
        const Rgb& full = colours[v - kept];
        return {std::uint8_t(full.r >> 1), std::uint8_t(full.g >> 1), std::uint8_t(full.b >> 1)};
    }
    return colours[v];
}

std::vector<Rgb> expectedPixels(const Case& c, const std::vector<Rgb>& colours,
                                const std::vector<std::uint32_t>& values) {
    if (isHam(c.kind)) {
        iff::Bytes loads;
        return hamPixels(c.width, c.height, hamDataBits(c.kind), colours, values, loads);
    }
    std::vector<Rgb> out;
    for (const std::uint32_t v : values) {
        if (c.kind == Kind::TrueColour)
            out.push_back({std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16)});
        else
            out.push_back(indexedColour(c, colours, v));
    }
    return out;
}

// With runs across plane rows, values below 8 leave the upper plane rows zero: one run for
// them all.
void fitValues(const Case& c, std::vector<std::uint32_t>& values) {
    if (c.rle == Rle::WholeRow)
        for (std::uint32_t& v : values)
            v &= 7;
}

std::uint32_t viewMode(const Case& c) {
    if (isHam(c.kind))
        return iff::kCamgHam;
    return c.kind == Kind::HalfBrite ? iff::kCamgHalfBrite : 0;
}

// The BODY chunk: each stored row raw or compressed, a plane row (or a chunky row's pixel
// bytes) at a time or as a whole.
Bytes bodyChunk(const std::vector<Bytes>& rows, Rle rle, std::size_t pieceBytes) {
    if (rle == Rle::PerPlane)
        return piecewiseBody(rows, pieceBytes);
    return iff::body(rows, rle == Rle::WholeRow);
}

Bytes buildFile(const Case& c, const std::vector<Rgb>& colours,
                const std::vector<std::uint32_t>& values, const std::vector<std::uint8_t>& mask) {
    const bool chunky = c.kind == Kind::Chunky || c.kind == Kind::ChunkyHam;
    std::vector<Bytes> rows;
    if (chunky) {
        rows = iff::chunkyRows(c.width, c.height,
                               std::vector<std::uint8_t>(values.begin(), values.end()), mask);
    } else {
        rows = iff::planarRows(c.width, c.height, c.planes, values, mask);
    }
    const auto piece = std::size_t(chunky ? c.width + c.width % 2 : iff::planeRowBytes(c.width));
    const Bytes header = iff::bmhd(unsigned(c.width), unsigned(c.height), unsigned(c.planes),
                                   c.mask ? 1u : 0u, c.rle != Rle::None ? 1u : 0u);
    const Bytes colourMap = c.cmapCount > 0 ? iff::cmap(colours) : Bytes{};
    const std::uint32_t mode = viewMode(c);
    const Bytes modeChunk = mode != 0 ? iff::camg(mode) : Bytes{};
    return iff::form(chunky ? "PBM " : "ILBM",
                     {header, colourMap, modeChunk, bodyChunk(rows, c.rle, piece)});
}

Fixture makeFixture(const Case& c) {
    iff::Random random(c.seed);
    std::vector<std::uint32_t> values = randomValues(c, random);
    fitValues(c, values);
    const std::vector<Rgb> colours = randomColours(c.cmapCount, random);
    std::vector<std::uint8_t> mask;
    if (c.mask)
        for (int i = 0; i < c.width * c.height; ++i)
            mask.push_back(std::uint8_t(random.next() & 1u));
    return {c.name,
            kindName(c.kind),
            dibBits(c),
            c.references,
            buildFile(c, colours, values, mask),
            c.width,
            c.height,
            expectedPixels(c, colours, values),
            {}};
}

} // namespace

std::vector<Fixture> ilbmFixtures() {
    std::vector<Fixture> all;
    for (const Case& c : kCases)
        all.push_back(makeFixture(c));
    return all;
}

} // namespace fixtures
