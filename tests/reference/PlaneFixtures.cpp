// The ACBM, compression-2 (VDAT) and deep ILBM pictures: plane stores and depths that only
// some of the other decoders read.
#include <cmath>
#include <string>
#include <vector>

#include "reference/Fixtures.h"
#include "reference/PlaneValues.h"

namespace fixtures {
namespace {

using iff::Bytes;
using iff::Rgb;

enum class Storage { Acbm, Vdat, VdatCounted, VdatOdd, Rows, RowsRle };

enum class Kind { Indexed, HalfBrite, Ham6, Ham8, Rgb24, Rgb32, Rgb48, Rgb64 };

struct Case {
    const char* name;
    Storage storage;
    Kind kind;
    int width;
    int height;
    int planes; // colour planes of an indexed picture; the rest follow from the kind
    bool mask;  // a mask plane of random bits after the colour planes
    std::uint32_t seed;
    const char* references; // other decoders to compare with, or "-"
};

// Where the other decoders stand:
// - ffmpeg reads ACBM and VDAT pictures of up to 8 planes, HAM among them for ACBM only, and
//   32-plane ILBM (not with a mask plane); it refuses 24 planes and more in ACBM and VDAT.
// - ffmpeg starts each HAM row from colour-map entry 0 and scales modified components to the
//   full range, so a HAM picture is compared with it only where the code loads an entry
//   ("ffmpeg:loads"); every pixel is compared with the HAM rule worked out here.
// - ffmpeg does not step over the pad byte after an odd-length VDAT chunk (it then reuses
//   the previous plane), so odd-length VDAT pictures are compared with the worked-out values.
// - ilbmtoppm reads 48-plane ILBM (16-bit PPM); it refuses ACBM, VDAT, 32 and 64 planes.
// - 64-plane pictures no Debian tool reads: worked out by hand from the deep layout only.
const Case kCases[] = {
    {"acbm_p1_1x1", Storage::Acbm, Kind::Indexed, 1, 1, 1, false, 101, "ffmpeg"},
    {"acbm_p5_17x3", Storage::Acbm, Kind::Indexed, 17, 3, 5, false, 102, "ffmpeg"},
    {"acbm_p8_8191x3", Storage::Acbm, Kind::Indexed, 8191, 3, 8, false, 103, "ffmpeg"},
    {"acbm_p4_mask_8193x3", Storage::Acbm, Kind::Indexed, 8193, 3, 4, true, 104, "ffmpeg"},
    {"acbm_ehb_17x3", Storage::Acbm, Kind::HalfBrite, 17, 3, 6, false, 105, "ffmpeg"},
    {"acbm_ham6_17x3", Storage::Acbm, Kind::Ham6, 17, 3, 6, false, 106, "ffmpeg:loads"},
    {"acbm_ham8_8193x3", Storage::Acbm, Kind::Ham8, 8193, 3, 8, false, 107, "ffmpeg:loads"},
    {"acbm_rgb24_17x3", Storage::Acbm, Kind::Rgb24, 17, 3, 24, false, 108, "-"},
    {"acbm_rgb32_1x1", Storage::Acbm, Kind::Rgb32, 1, 1, 32, false, 109, "-"},
    {"acbm_rgb48_17x3", Storage::Acbm, Kind::Rgb48, 17, 3, 48, false, 110, "-"},
    {"vdat_p1_1x1", Storage::Vdat, Kind::Indexed, 1, 1, 1, false, 201, "ffmpeg"},
    {"vdat_p4_17x3", Storage::Vdat, Kind::Indexed, 17, 3, 4, false, 202, "ffmpeg"},
    {"vdat_p8_8191x3", Storage::VdatCounted, Kind::Indexed, 8191, 3, 8, false, 203, "ffmpeg"},
    {"vdat_p5_8193x3", Storage::Vdat, Kind::Indexed, 8193, 3, 5, false, 204, "ffmpeg"},
    {"vdat_p4_mask_17x3", Storage::Vdat, Kind::Indexed, 17, 3, 4, true, 205, "ffmpeg"},
    {"vdat_ehb_17x3", Storage::VdatCounted, Kind::HalfBrite, 17, 3, 6, false, 206, "ffmpeg"},
    {"vdat_odd_p3_17x3", Storage::VdatOdd, Kind::Indexed, 17, 3, 3, false, 207, "-"},
    {"vdat_ham6_17x3", Storage::Vdat, Kind::Ham6, 17, 3, 6, false, 208, "-"},
    {"vdat_ham8_33x5", Storage::VdatOdd, Kind::Ham8, 33, 5, 8, false, 209, "-"},
    {"vdat_rgb24_17x3", Storage::Vdat, Kind::Rgb24, 17, 3, 24, false, 210, "-"},
    {"vdat_rgb64_17x3", Storage::Vdat, Kind::Rgb64, 17, 3, 64, false, 211, "-"},
    {"ilbm_rgb32_1x1", Storage::Rows, Kind::Rgb32, 1, 1, 32, false, 301, "ffmpeg"},
    {"ilbm_rgb32_17x3_rle", Storage::RowsRle, Kind::Rgb32, 17, 3, 32, false, 302, "ffmpeg"},
    {"ilbm_rgb32_8193x3", Storage::Rows, Kind::Rgb32, 8193, 3, 32, false, 303, "ffmpeg"},
    {"ilbm_rgb32_mask_17x3", Storage::Rows, Kind::Rgb32, 17, 3, 32, true, 304, "-"},
    {"ilbm_rgb48_1x1", Storage::Rows, Kind::Rgb48, 1, 1, 48, false, 305, "ilbmtoppm-swapped"},
    {"ilbm_rgb48_17x3_rle", Storage::RowsRle, Kind::Rgb48, 17, 3, 48, false, 306,
     "ilbmtoppm-swapped"},
    {"ilbm_rgb48_8191x3", Storage::Rows, Kind::Rgb48, 8191, 3, 48, true, 307, "ilbmtoppm-swapped"},
    {"ilbm_rgb64_17x3", Storage::RowsRle, Kind::Rgb64, 17, 3, 64, false, 308, "-"},
};

bool isHam(Kind k) { return k == Kind::Ham6 || k == Kind::Ham8; }
bool isDeep(Kind k) { return k == Kind::Rgb32 || k == Kind::Rgb48 || k == Kind::Rgb64; }
int channelBits(Kind k) { return k == Kind::Rgb48 || k == Kind::Rgb64 ? 16 : 8; }
int channels(Kind k) { return k == Kind::Rgb48 ? 3 : 4; }

const char* kindName(Kind k) {
    switch (k) {
    case Kind::Indexed:
        return "indexed";
    case Kind::HalfBrite:
        return "ehb";
    case Kind::Ham6:
        return "ham6";
    case Kind::Ham8:
        return "ham8";
    case Kind::Rgb24:
        return "rgb24";
    default:
        return "deep";
    }
}

int dibBits(const Case& c) {
    if (c.kind == Kind::Indexed || c.kind == Kind::HalfBrite)
        return c.planes == 1 ? 1 : 8;
    return 24;
}

// Mostly bands 8 pixels wide and 4 rows high, so that runs form across and down; a fifth of
// the pixels random.
std::uint32_t bandedValue(int x, int y, std::uint32_t limit, iff::Random& random) {
    const std::uint32_t noise = random.next();
    if (noise % 5 == 0)
        return random.next() & limit;
    return std::uint32_t(x / 8 * 7 + y / 4 * 3) & limit;
}

struct Made {
    std::vector<Bytes> stored; // ILBM rows of the colour planes and the mask plane
    std::vector<Rgb> colours;
    std::vector<Rgb> pixels; // what the picture must decode to
    Bytes loads;             // HAM: 1 where the code loads a colour-map entry
    int storedPlanes = 0;
};

std::uint8_t toEightBits(unsigned v, int bits) {
    return bits == 8 ? std::uint8_t(v) : std::uint8_t(std::lround(v * 255.0 / 65535.0));
}

// Deep pictures from their samples: red, green, blue and alpha (never shown).
void makeDeep(const Case& c, iff::Random& random, Made& m) {
    const int n = channels(c.kind), bits = channelBits(c.kind);
    std::vector<std::uint16_t> samples;
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x)
            for (int ch = 0; ch < n; ++ch)
                samples.push_back(std::uint16_t(
                    (bandedValue(x, y, 0xFFFF, random) * (ch + 1) * 0x3D) & ((1u << bits) - 1)));
    m.stored = iff::deepRows(c.width, c.height, n, bits, samples);
    for (std::size_t p = 0; p < samples.size(); p += std::size_t(n))
        m.pixels.push_back({toEightBits(samples[p], bits), toEightBits(samples[p + 1], bits),
                            toEightBits(samples[p + 2], bits)});
    m.storedPlanes = n * bits;
}

void makePlanes(const Case& c, iff::Random& random, Made& m) {
    const int planes = c.kind == Kind::Ham6 ? 6 : c.kind == Kind::Ham8 ? 8 : c.planes;
    const std::uint32_t limit = planes >= 32 ? 0xFFFFFFFFu : (1u << planes) - 1u;
    std::vector<std::uint32_t> values;
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x)
            values.push_back(bandedValue(x, y, limit, random));
    const int mapSize = c.kind == Kind::Rgb24       ? 0
                        : isHam(c.kind)             ? 1 << (planes - 2)
                        : c.kind == Kind::HalfBrite ? 32
                                                    : 1 << planes;
    m.colours = randomColours(mapSize, random);
    m.stored = iff::planarRows(c.width, c.height, planes, values);
    m.storedPlanes = planes;
    if (isHam(c.kind)) {
        m.pixels = hamPixels(c.width, c.height, planes - 2, m.colours, values, m.loads);
        return;
    }
    for (const std::uint32_t v : values) {
        if (c.kind == Kind::Rgb24) {
            m.pixels.push_back({std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16)});
        } else if (c.kind == Kind::HalfBrite && v >= 32) {
            const Rgb& full = m.colours[v - 32];
            m.pixels.push_back(
                {std::uint8_t(full.r >> 1), std::uint8_t(full.g >> 1), std::uint8_t(full.b >> 1)});
        } else {
            m.pixels.push_back(m.colours[v]);
        }
    }
}

// A mask plane row of random bits after each stored row.
void addMask(const Case& c, iff::Random& random, Made& m) {
    std::vector<std::uint32_t> bits;
    for (int i = 0; i < c.width * c.height; ++i)
        bits.push_back(random.next() & 1u);
    const std::vector<Bytes> mask = iff::planarRows(c.width, c.height, 1, bits);
    for (std::size_t y = 0; y < m.stored.size(); ++y)
        iff::append(m.stored[y], mask[y]);
}

Bytes pixelData(const Case& c, const Made& m) {
    const int prb = iff::planeRowBytes(c.width);
    const int vdatPlanes = m.storedPlanes + (c.mask ? 1 : 0);
    switch (c.storage) {
    case Storage::Acbm:
        return iff::chunk("ABIT", iff::contiguousPlanes(m.stored, prb));
    case Storage::Vdat:
        return iff::verticalRunsBody(m.stored, c.width, vdatPlanes);
    case Storage::VdatCounted:
        return iff::verticalRunsBody(m.stored, c.width, vdatPlanes, {true, true, false});
    case Storage::VdatOdd:
        return iff::verticalRunsBody(m.stored, c.width, vdatPlanes, {false, false, true});
    default:
        if (c.storage == Storage::RowsRle)
            return piecewiseBody(m.stored, std::size_t(prb));
        return iff::body(m.stored, false);
    }
}

Bytes buildFile(const Case& c, const Made& m) {
    const bool vdat = c.storage == Storage::Vdat || c.storage == Storage::VdatCounted ||
                      c.storage == Storage::VdatOdd;
    const unsigned compression = vdat ? 2 : c.storage == Storage::RowsRle ? 1 : 0;
    const Bytes header = iff::bmhd(unsigned(c.width), unsigned(c.height), unsigned(m.storedPlanes),
                                   c.mask ? 1 : 0, compression);
    const Bytes colourMap = m.colours.empty() ? Bytes{} : iff::cmap(m.colours);
    const std::uint32_t mode = isHam(c.kind)               ? iff::kCamgHam
                               : c.kind == Kind::HalfBrite ? iff::kCamgHalfBrite
                                                           : 0;
    const Bytes modeChunk = mode != 0 ? iff::camg(mode) : Bytes{};
    return iff::form(c.storage == Storage::Acbm ? "ACBM" : "ILBM",
                     {header, colourMap, modeChunk, pixelData(c, m)});
}

Fixture makeFixture(const Case& c) {
    iff::Random random(c.seed);
    Made m;
    if (isDeep(c.kind))
        makeDeep(c, random, m);
    else
        makePlanes(c, random, m);
    if (c.mask)
        addMask(c, random, m);
    return {c.name,  kindName(c.kind), dibBits(c), c.references, buildFile(c, m),
            c.width, c.height,         m.pixels,   m.loads};
}

} // namespace

std::vector<Fixture> planeFixtures() {
    std::vector<Fixture> all;
    for (const Case& c : kCases)
        all.push_back(makeFixture(c));
    return all;
}

} // namespace fixtures
