// The animations: every DLTA operation, odd widths, 1 to 8 planes, Extra-Half-Brite and HAM, both
// interleaves, XOR brushes, key frames, palette changes, masks, chunks to pass over and the
// groups around an ANIM, each with every frame's pixels as a player shows them.
#include <string>
#include <vector>

#include "reference/Fixtures.h"
#include "reference/PlaneValues.h"
#include "support/AnimBuilder.h"

namespace fixtures {
namespace {

using iff::Bytes;
using iff::Rgb;

// Builds each animation twice from one seeded random stream: as an IFF file through anim::write,
// and as the RGB pixels that file must decode to. make draws the colours, then the pictures
// through frameValues, and addExtras draws a mask last, so the order of the draws is part of every
// case. framePixels works from the same values that went into the planes and never reads a delta,
// which keeps the expectation independent of the delta coding. animFixtures runs the table from
// top to bottom.
enum class Mode { Indexed, HalfBrite, Ham };

// What the file holds beside its deltas.
enum class Extra {
    None,
    KeyFrame,     // frame 3 is a BODY
    CmapBefore,   // frame 2 changes the first half of the map, before its DLTA
    CmapAfter,    // ... after it
    Mask,         // masking 1: a mask plane in frame 0's BODY
    Transparent,  // masking 2, colour 0
    NoAnhd,       // frame 1 has no ANHD
    Sound,        // SXHD and SBDY in every delta frame
    Between,      // a FORM 8SVX between frames 2 and 3
    Cat,          // the ANIM inside a CAT
    List,         // ... inside a LIST
    Chunky,       // PBM frames, each a BODY
    FirstAsDelta, // frame 0 a delta from an all-zero bitmap
    EmptyDelta,   // frame 3's DLTA is empty
    Loop,         // the last two frames repeat the first two; DPAN says so
    Stored,       // BODY without compression
};

// The rows of kCases fill these fields by position, so inserting or moving a field shifts the
// meaning of every row below.
struct Case {
    const char* name;
    int width;
    int height;
    int planes;
    // Frame 0 is included. The extras index frames 1 to 3 unchecked, so a case with KeyFrame,
    // Between or EmptyDelta needs at least 4.
    int frames;
    std::uint8_t op;
    std::uint32_t bits;
    // How many frames back the base of a delta lies; by ANIM convention 0 means two, because
    // players draw into two alternating buffers.
    std::uint8_t interleave;
    Mode mode;
    Extra extra;
    // Settles all random content of the case. No two rows share a seed, and since it is stored
    // rather than taken from the row's position, a row can be inserted without changing the
    // pictures of the others.
    std::uint32_t seed;
};

constexpr std::uint8_t kJ = anim::kWallPile;
constexpr std::uint8_t kD = anim::kLongRuns;
constexpr std::uint8_t kE = anim::kShortRuns;
constexpr std::uint8_t kL = anim::kVideoDelta;
constexpr Mode kIx = Mode::Indexed;
constexpr Extra kNo = Extra::None;

const Case kCases[] = {
    {"op5_p1_w17", 17, 13, 1, 6, 5, 0, 0, kIx, kNo, 101},
    {"op5_p2_w33", 33, 11, 2, 6, 5, 0, 0, kIx, kNo, 102},
    {"op5_p3_w7", 7, 9, 3, 6, 5, 0, 0, kIx, kNo, 103},
    {"op5_p4_w320", 320, 12, 4, 6, 5, 0, 0, kIx, kNo, 104},
    {"op5_p5_w31", 31, 14, 5, 6, 5, 0, 0, kIx, kNo, 105},
    {"op5_p6_w48", 48, 10, 6, 6, 5, 0, 0, kIx, kNo, 106},
    {"op5_p7_w19", 19, 12, 7, 6, 5, 0, 0, kIx, kNo, 107},
    {"op5_p8_w65", 65, 9, 8, 6, 5, 0, 0, kIx, kNo, 108},
    {"op5_tall_w16", 16, 300, 3, 5, 5, 0, 0, kIx, kNo, 109},
    {"op5_interleave1_w17", 17, 11, 4, 6, 5, 0, 1, kIx, kNo, 110},
    {"op5_xor_brush_w23", 23, 10, 3, 6, 5, anim::kXor, 1, kIx, kNo, 111},
    {"op5_xor_bit4_w23", 23, 10, 3, 6, 5, 4, 1, kIx, kNo, 112},
    {"op5_ehb_w17", 17, 9, 6, 6, 5, 0, 0, Mode::HalfBrite, kNo, 113},
    {"op5_ehb_cmap_w17", 17, 9, 6, 6, 5, 0, 0, Mode::HalfBrite, Extra::CmapBefore, 114},
    {"op5_ham6_w33", 33, 8, 6, 6, 5, 0, 0, Mode::Ham, kNo, 115},
    {"op5_ham8_w17", 17, 8, 8, 6, 5, 0, 0, Mode::Ham, kNo, 116},
    {"op5_ham6_cmap_w33", 33, 8, 6, 6, 5, 0, 0, Mode::Ham, Extra::CmapBefore, 160},
    {"op5_mask_w17", 17, 9, 4, 5, 5, 0, 0, kIx, Extra::Mask, 117},
    {"op5_transparent_w17", 17, 9, 4, 5, 5, 0, 0, kIx, Extra::Transparent, 118},
    {"op5_cmap_before_w17", 17, 9, 4, 6, 5, 0, 0, kIx, Extra::CmapBefore, 119},
    {"op5_cmap_after_w17", 17, 9, 4, 6, 5, 0, 0, kIx, Extra::CmapAfter, 120},
    {"op5_keyframe_w33", 33, 9, 4, 7, 5, 0, 0, kIx, Extra::KeyFrame, 121},
    {"op5_no_anhd_w17", 17, 9, 3, 5, 5, 0, 0, kIx, Extra::NoAnhd, 122},
    {"op5_sound_w17", 17, 9, 3, 5, 5, 0, 0, kIx, Extra::Sound, 123},
    {"op5_8svx_between_w17", 17, 9, 3, 6, 5, 0, 0, kIx, Extra::Between, 124},
    {"op5_in_cat_w17", 17, 9, 3, 5, 5, 0, 0, kIx, Extra::Cat, 125},
    {"op5_in_list_w17", 17, 9, 3, 5, 5, 0, 0, kIx, Extra::List, 126},
    {"op5_first_delta_w17", 17, 9, 3, 5, 5, 0, 0, kIx, Extra::FirstAsDelta, 127},
    {"op5_empty_delta_w17", 17, 9, 3, 6, 5, 0, 0, kIx, Extra::EmptyDelta, 128},
    {"op5_loop_dpan_w32", 32, 10, 4, 8, 5, 0, 0, kIx, Extra::Loop, 129},
    {"op5_stored_body_w17", 17, 9, 5, 5, 5, 0, 0, kIx, Extra::Stored, 130},
    {"op0_bodies_w17", 17, 9, 4, 5, 0, 0, 0, kIx, kNo, 131},
    {"op0_pbm_w17", 17, 9, 8, 5, 0, 0, 0, kIx, Extra::Chunky, 132},
    {"op1_xor_w17", 17, 11, 4, 6, 1, 0, 0, kIx, kNo, 133},
    {"op1_xor_w40", 40, 9, 2, 6, 1, 0, 0, kIx, kNo, 134},
    {"op2_long_w17", 17, 11, 4, 6, 2, 0, 0, kIx, kNo, 135},
    {"op2_long_w64", 64, 9, 3, 6, 2, 0, 0, kIx, kNo, 136},
    {"op3_short_w17", 17, 11, 4, 6, 3, 0, 0, kIx, kNo, 137},
    {"op3_short_w320", 320, 9, 3, 6, 3, 0, 0, kIx, kNo, 138},
    {"op3_interleave1_w17", 17, 9, 3, 6, 3, 0, 1, kIx, kNo, 161},
    {"op4_vertical_rle_w17", 17, 11, 4, 6, 4, 0x18, 0, kIx, kNo, 139},
    {"op4_horizontal_w33", 33, 9, 3, 6, 4, 0x08, 0, kIx, kNo, 140},
    {"op4_long_xor_w32", 32, 9, 3, 6, 4, 0x1B, 0, kIx, kNo, 141},
    {"op4_one_list_w17", 17, 9, 3, 6, 4, 0x14, 0, kIx, kNo, 142},
    {"op4_long_offsets_w17", 17, 300, 2, 5, 4, 0x38, 0, kIx, kNo, 159},
    {"op6_stereo_w17", 17, 9, 3, 8, 6, 0, 4, kIx, kNo, 143},
    {"op7_short_w17", 17, 11, 4, 6, 7, 0, 0, kIx, kNo, 144},
    {"op7_long_w64", 64, 9, 3, 6, 7, 1, 0, kIx, kNo, 145},
    {"op7_long_w336", 336, 7, 2, 6, 7, 1, 0, kIx, kNo, 146},
    {"op8_short_w17", 17, 11, 4, 6, 8, 0, 0, kIx, kNo, 147},
    {"op8_long_w64", 64, 9, 3, 6, 8, 1, 0, kIx, kNo, 148},
    {"op8_long_w336", 336, 7, 2, 6, 8, 1, 0, kIx, kNo, 149},
    {"op8_long_interleave1_w64", 64, 9, 3, 6, 8, 1, 1, kIx, kNo, 162},
    {"opJ_w320", 320, 9, 4, 6, kJ, 0, 0, kIx, kNo, 150},
    {"opJ_w17", 17, 9, 3, 6, kJ, 0, 0, kIx, kNo, 151},
    {"opJ_xor_w336", 336, 7, 3, 6, kJ, anim::kXor, 1, kIx, kNo, 152},
    {"opl_w32", 32, 11, 4, 6, kL, 0, 0, kIx, kNo, 153},
    {"opl_w17", 17, 11, 3, 6, kL, 0, 0, kIx, kNo, 154},
    {"opd_w32", 32, 11, 4, 6, kD, 0, 0, kIx, kNo, 155},
    {"opd_w71", 71, 9, 3, 6, kD, 0, 0, kIx, kNo, 156},
    {"ope_w32", 32, 11, 4, 6, kE, 0, 0, kIx, kNo, 157},
    {"ope_w17", 17, 9, 5, 6, kE, 0, 0, kIx, kNo, 158},
};

// Entries in the colour map, which is fewer than the values a pixel can hold in two modes.
// Extra-Half-Brite derives values 32 to 63 from its 32 entries, and HAM spends two planes on the
// control code: 6 planes leave 4 bits, so 16 entries, and 8 leave 6 bits, so 64.
int mapSize(const Case& c) {
    if (c.mode == Mode::HalfBrite)
        return 32;
    if (c.mode == Mode::Ham)
        return c.planes == 8 ? 64 : 16;
    return 1 << c.planes;
}

// The next frame's values: a filled rectangle, a vertical stroke, scattered pixels and, every
// third frame, a row of noise, so deltas hold skips, repeats and literals.
void evolve(std::vector<std::uint32_t>& v, const Case& c, iff::Random& r) {
    // Values stay below 2^planes, so each fits the bitplanes and, in an indexed picture, has a map
    // entry.
    const std::uint32_t limit = 1u << c.planes;
    const int w = c.width, h = c.height;
    const int x0 = int(r.next() % unsigned(w)), y0 = int(r.next() % unsigned(h));
    // Sides run from 1 to half the picture plus one: at width 17, 17 / 2 + 1 = 9, so 1 to 9
    // pixels. The loops below clip the rectangle at the right and bottom edges.
    const int rw = 1 + int(r.next() % unsigned(w / 2 + 1)),
              rh = 1 + int(r.next() % unsigned(h / 2 + 1));
    const std::uint32_t fill = r.next() % limit;
    for (int y = y0; y < h && y < y0 + rh; ++y)
        for (int x = x0; x < w && x < x0 + rw; ++x)
            v[std::size_t(y * w + x)] = fill;
    const int sx = int(r.next() % unsigned(w));
    const std::uint32_t stroke = r.next() % limit;
    for (int y = int(r.next() % unsigned(h)); y < h; ++y)
        v[std::size_t(y * w + sx)] = stroke;
    // One pixel in 16 plus one, so that even a tiny picture gets one: 17 x 9 gives 153 / 16 + 1 =
    // 10. The value is drawn before the position, as C++17 evaluates the right side of an
    // assignment first; splitting the statement must keep that order or the pictures change.
    for (int i = 0; i < w * h / 16 + 1; ++i)
        v[r.next() % v.size()] = r.next() % limit;
    // Chance decides this, not the frame number, so noisy frames may follow one another or be
    // missing from a short animation.
    if (r.next() % 3 == 0) {
        const int y = int(r.next() % unsigned(h));
        for (int x = 0; x < w; ++x)
            v[std::size_t(y * w + x)] = r.next() % limit;
    }
}

// Frame 0: each row has a band value, and each pixel either takes it or draws its own. A pixel
// therefore uses one or two draws, and everything drawn later depends on how these fell.
std::vector<std::uint32_t> firstValues(const Case& c, iff::Random& r) {
    std::vector<std::uint32_t> v(std::size_t(c.width * c.height));
    const std::uint32_t limit = 1u << c.planes;
    for (int y = 0; y < c.height; ++y) {
        const std::uint32_t band = r.next() % limit;
        for (int x = 0; x < c.width; ++x)
            v[std::size_t(y * c.width + x)] = r.next() % 2 ? band : r.next() % limit;
    }
    return v;
}

// Looks every value up in the map in force for the frame. Only HAM fills `loads`; in the other
// modes it stays as the caller passed it.
std::vector<Rgb> framePixels(const Case& c, const std::vector<std::uint32_t>& values,
                             const std::vector<Rgb>& map, Bytes& loads) {
    if (c.mode == Mode::Ham)
        return hamPixels(c.width, c.height, c.planes - 2, map, values, loads);
    std::vector<Rgb> out;
    for (const std::uint32_t v : values) {
        // Value 40 shows entry 40 - 32 = 8 with each component halved, so a red of 200 becomes
        // 100.
        if (c.mode == Mode::HalfBrite && v >= 32) {
            const Rgb& full = map[v - 32];
            out.push_back(
                {std::uint8_t(full.r >> 1), std::uint8_t(full.g >> 1), std::uint8_t(full.b >> 1)});
        } else {
            out.push_back(map[v]);
        }
    }
    return out;
}

std::uint32_t camgOf(const Case& c) {
    if (c.mode == Mode::Ham)
        return iff::kCamgHam;
    return c.mode == Mode::HalfBrite ? iff::kCamgHalfBrite : 0;
}

// The pictures of every frame, the loop's two repeated frames included.
std::vector<std::vector<std::uint32_t>> frameValues(const Case& c, iff::Random& r) {
    std::vector<std::vector<std::uint32_t>> frames{firstValues(c, r)};
    for (int k = 1; k < c.frames; ++k) {
        // Each frame starts as a copy of the one before, so changes pile up and neighbouring
        // frames stay alike. Passing push_back an element of its own vector is allowed, even when
        // the vector grows.
        frames.push_back(frames.back());
        evolve(frames.back(), c, r);
    }
    // Done after all frames have been drawn, so the stream is used up as in any other case. With 8
    // frames, frame 6 becomes frame 0 and frame 7 becomes frame 1: two frames, because deltas
    // reach two back and both buffers must match before the loop restarts.
    if (c.extra == Extra::Loop) {
        frames[std::size_t(c.frames - 2)] = frames[0];
        frames[std::size_t(c.frames - 1)] = frames[1];
    }
    // An empty DLTA changes nothing, and with interleave 0 its base is two frames back, so frame 3
    // must show frame 1 again and not frame 2.
    if (c.extra == Extra::EmptyDelta)
        frames[3] = frames[1];
    return frames;
}

// Applies the case's one extra to the finished frame list, before anim::write turns it into a
// file. Apart from the mask, nothing here draws from `r`.
void addExtras(const Case& c, anim::Animation& a, std::vector<Rgb> change, iff::Random& r) {
    std::vector<anim::Frame>& f = a.frames;
    switch (c.extra) {
    case Extra::KeyFrame:
        f[3].header.operation = anim::kBody;
        break;
    case Extra::CmapBefore:
        f[2].cmapBefore = change;
        break;
    case Extra::CmapAfter:
        f[2].cmapAfter = change;
        break;
    case Extra::Mask:
        a.masking = 1;
        for (int i = 0; i < c.width * c.height; ++i)
            a.mask.push_back(std::uint8_t(r.next() & 1));
        break;
    case Extra::Transparent:
        a.masking = 2;
        break;
    case Extra::NoAnhd:
        f[1].withAnhd = false;
        break;
    case Extra::Sound:
        for (std::size_t k = 1; k < f.size(); ++k)
            f[k].chunks = anim::soundChunks();
        break;
    case Extra::Between:
        // The sound body has 11 bytes, an odd length that IFF pads to an even one, so passing over
        // this FORM also exercises the padding rule.
        f[3].before = iff::form(
            "8SVX", {iff::chunk("VHDR", Bytes(20, 0)), iff::chunk("BODY", Bytes(11, 0x40))});
        break;
    case Extra::Chunky:
        a.chunky = true;
        break;
    case Extra::FirstAsDelta:
        a.firstAsDelta = true;
        break;
    case Extra::EmptyDelta:
        f[3].delta = {Bytes{}};
        break;
    case Extra::Loop:
        // The count leaves out the two repeated frames: 8 stored frames give 6.
        a.firstChunks = anim::dpan(3, unsigned(c.frames - 2), 15);
        break;
    case Extra::Stored:
        a.compression = 0;
        break;
    // Cat and List end up here as well: they wrap the finished file, which make does after writing
    // it.
    default:
        break;
    }
}

AnimFixture make(const Case& c) {
    iff::Random r(c.seed);
    std::vector<Rgb> map = randomColours(mapSize(c), r);
    if (c.mode == Mode::Ham)
        map[0] = {0, 0, 0}; // rows start from black
    // Half the map plus one entry: 16 colours give 9, replacing entries 0 to 8 and leaving 9 to 15
    // as they were. It is drawn for every case, used or not, so the extra has no effect on the
    // pictures that follow.
    const std::vector<Rgb> change = randomColours(mapSize(c) / 2 + 1, r);
    const std::vector<std::vector<std::uint32_t>> values = frameValues(c, r);
    anim::Animation a;
    // The file gets the map as it is before the loop at the end overwrites part of it for the
    // colour change.
    a.colours = map;
    a.camg = camgOf(c);
    for (const std::vector<std::uint32_t>& v : values) {
        anim::Frame f;
        f.picture = anim::Planes::fromValues(c.width, c.height, c.planes, v);
        f.header.operation = c.op;
        f.header.bits = c.bits;
        f.header.interleave = c.interleave;
        a.frames.push_back(f);
    }
    addExtras(c, a, change, r);
    AnimFixture out{c.name, anim::write(a), c.width, c.height, {}, {}};
    // IFF identifiers are four bytes, hence the space that fills up "CAT ".
    if (c.extra == Extra::Cat || c.extra == Extra::List)
        out.file = iff::group(c.extra == Extra::Cat ? "CAT " : "LIST", "ANIM", {out.file});
    for (std::size_t k = 0; k < values.size(); ++k) {
        // The change takes hold at frame 2 and stays for all later frames, so the frames must be
        // visited in ascending order. Whether the CMAP stands before or after the DLTA makes no
        // difference to the expected pixels.
        if (k == 2 && (c.extra == Extra::CmapBefore || c.extra == Extra::CmapAfter))
            std::copy(change.begin(), change.end(), map.begin());
        Bytes loads;
        out.frames.push_back(framePixels(c, values[k], map, loads));
        out.loads.push_back(loads);
    }
    return out;
}

} // namespace

std::vector<AnimFixture> animFixtures() {
    std::vector<AnimFixture> out;
    for (const Case& c : kCases)
        out.push_back(make(c));
    return out;
}

} // namespace fixtures
