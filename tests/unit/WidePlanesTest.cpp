// Bitplane pictures wider than an 8-bit index: pixels worked out by hand for each reading,
// every layout both ways with the whole file, as asked for and cut short, in ACBM and VDAT
// storage too, the scaling to 8 bits, and the DCOL chunks and plane counts that are refused.
#include <gtest/gtest.h>

#include "kinds/planes/DeepPlaneKernels.h"
#include "support/WidePlanePictures.h"
#include "unit/TrueColourDecode.h"

namespace {

using namespace iff;
using truecolour::Picture;
using wideplanes::ilbm64Planes;

TEST(WidePlanes, ScalingIsToTheNearestEightBitValue) {
    for (int bits = 1; bits <= 16; ++bits) {
        SCOPED_TRACE(bits);
        const SampleScale scale(bits);
        const std::uint32_t most = (1u << bits) - 1u;
        for (std::uint32_t v = 0; v <= most; ++v)
            ASSERT_EQ(scale(v), (v * 255u + most / 2) / most) << v;
    }
}

// Red, green, blue of `bits` each, lowest plane first, as one plane value.
std::uint64_t direct(const int (&bits)[3], std::uint64_t r, std::uint64_t g, std::uint64_t b) {
    return r | g << bits[0] | b << (bits[0] + bits[1]);
}

std::uint64_t ilbm64(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a = 0) {
    return ilbm64Planes(r) | ilbm64Planes(g) << 16 | ilbm64Planes(b) << 32 | ilbm64Planes(a) << 48;
}

Bytes dcol(int r, int g, int b) {
    return chunk("DCOL", {std::uint8_t(r), std::uint8_t(g), std::uint8_t(b), 0});
}

std::vector<Rgb> greyMap(int entries) {
    std::vector<Rgb> map;
    for (int i = 0; i < entries; ++i)
        map.push_back({std::uint8_t(i), std::uint8_t(i >> 8), 7});
    return map;
}

struct HandCase {
    const char* name;
    int planes;
    Bytes chunks; // before the BODY
    std::vector<std::uint64_t> values;
    std::vector<Rgb> pixels;
};

Picture handPicture(const HandCase& c) {
    Picture p;
    p.name = c.name;
    p.width = int(c.values.size());
    p.height = 1;
    p.pixels = c.pixels;
    const std::vector<Bytes> rows = wideplanes::planeRows(p.width, 1, c.planes, c.values);
    p.file = form(
        "ILBM", {bmhd(unsigned(p.width), 1, unsigned(c.planes)), c.chunks, chunk("BODY", rows[0])});
    return p;
}

// One row of three to five pixels for each reading; the arithmetic is (v * 255 + m / 2) / m
// with m = 2^bits - 1, integer division.
TEST(WidePlanes, PixelsWorkedOutByHand) {
    const int b444[3] = {4, 4, 4}, b333[3] = {3, 3, 3}, b999[3] = {9, 9, 9}, b15[3] = {15, 15, 15},
              b16[3] = {16, 16, 16}, b222[3] = {2, 2, 2};
    const HandCase cases[] = {
        // 16-bit components, high byte in the first eight planes: 0x00FF: 65025 + 32767 = 97792,
        // / 65535 = 1; 0xFF00: 16646400 + 32767 = 16679167 -> 254 (65535 * 254 = 16645890);
        // 0x807F: 8388225 + 32767 = 8420992 -> 128; 0x0100: 65280 + 32767 -> 1; 0x7F80:
        // 8323200 + 32767 = 8355967 -> 127; 0x8000: 8355840 + 32767 = 8388607 -> 128 (65535 *
        // 128 = 8388480); 0x00FE: 64770 + 32767 -> 1.
        {"48 planes",
         48,
         {},
         {ilbm64(0x00FF, 0xFF00, 0x807F), ilbm64(0xFFFF, 0x0000, 0x0100),
          ilbm64(0x7F80, 0x8000, 0x00FE)},
         {{1, 254, 128}, {255, 0, 1}, {127, 128, 1}}},
        {"64 planes, alpha not shown",
         64,
         {},
         {ilbm64(0x00FF, 0xFF00, 0x807F, 0x1234), ilbm64(0x7F80, 0x8000, 0x00FE, 0xFFFF)},
         {{1, 254, 128}, {127, 128, 1}}},
        // A DCOL of 16 bits a component is netpbm's own layout, lowest plane first: 0x00FF -> 1,
        // 0xFF00 -> 254, 0x807F -> 128 as values, stored as they are.
        {"48 planes with a DCOL",
         48,
         dcol(16, 16, 16),
         {direct(b16, 0x00FF, 0xFF00, 0x807F)},
         {{1, 254, 128}}},
        // The 15-plane DCOL file written by ppmtoilbm -dcbits 5 6 4, pixel 3: red 24 (m 31):
        // 6120 + 15 = 6135 / 31 = 197; green 25 (m 63): 6375 + 31 = 6406 / 63 = 101; blue 3
        // (m 15): 765 + 7 = 772 / 15 = 51.
        {"DCOL 5:6:4",
         15,
         dcol(5, 6, 4),
         {31, 63u << 5, 15u << 11, 24 | 25u << 5 | 3u << 11},
         {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {197, 101, 51}}},
        // 2 bits (m 3): 1 -> 85, 2 -> 170; the colour map is not used.
        {"DCOL 2:2:2 with a colour map",
         6,
         cat({cmap(greyMap(64)), dcol(2, 2, 2)}),
         {direct(b222, 3, 1, 2), direct(b222, 0, 2, 1)},
         {{255, 85, 170}, {0, 170, 85}}},
        // 4 bits: v * 17.
        {"12 planes",
         12,
         {},
         {direct(b444, 15, 1, 8), direct(b444, 0, 7, 3)},
         {{255, 17, 136}, {0, 119, 51}}},
        // 3 bits (m 7): 5: 1275 + 3 = 1278 / 7 = 182; 1: 258 / 7 = 36; 7 -> 255.
        {"9 planes without a map", 9, {}, {direct(b333, 5, 7, 1)}, {{182, 255, 36}}},
        // 9 bits (m 511): 256: 65280 + 255 = 65535 / 511 = 128; 1: 510 / 511 = 0.
        {"27 planes", 27, {}, {direct(b999, 511, 256, 1)}, {{255, 128, 0}}},
        // 15 bits (m 32767): 16384: 4177920 + 16383 = 4194303 / 32767 = 128; 129: 32895 +
        // 16383 = 49278 / 32767 = 1.
        {"45 planes", 45, {}, {direct(b15, 32767, 16384, 129)}, {{255, 128, 1}}},
        // Indices into a 300-colour map (entry i: i & 255, i >> 8, 7); 300 and 511 lie past it.
        {"9 planes, 300 colours",
         9,
         cmap(greyMap(300)),
         {0, 299, 300, 511, 256},
         {{0, 0, 7}, {43, 1, 7}, {0, 0, 0}, {0, 0, 0}, {0, 1, 7}}},
        // A map shorter than 256 entries still serves the indices it has.
        {"12 planes, 16 colours", 12, cmap(greyMap(16)), {15, 16, 4095}, {{15, 0, 7}, {}, {}}},
        {"16 planes, 257 colours",
         16,
         cmap(greyMap(257)),
         {256, 0x8000, 255},
         {{0, 1, 7}, {0, 0, 0}, {255, 0, 7}}},
        // Grey, 10 bits (m 1023): 512: 130560 + 511 = 131071 / 1023 = 128; 1: 766 / 1023 = 0.
        {"10 planes grey", 10, {}, {1023, 512, 1}, {{255, 255, 255}, {128, 128, 128}, {0, 0, 0}}},
        // 13 bits (m 8191): 4096: 1044480 + 4095 = 1048575 / 8191 = 128.
        {"13 planes grey", 13, {}, {4096}, {{128, 128, 128}}},
        // 16 planes of grey are lowest plane first: 0x00FF -> 1, 0xFF00 -> 254.
        {"16 planes grey", 16, {}, {0x00FF, 0xFF00}, {{1, 1, 1}, {254, 254, 254}}},
    };
    for (const HandCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Picture p = handPicture(c);
        const truecolour::Decoded d = truecolour::decode(p.file, NativeHost::Delivery::WholeFile);
        ASSERT_EQ(d.open, IDP_OK);
        ASSERT_EQ(d.start, IDP_OK);
        const std::vector<Bytes> rows = truecolour::dibRows(p);
        EXPECT_EQ(d.stepRows, rows);
        EXPECT_EQ(d.pageRows, rows);
    }
}

// Each layout as ILBM rows: both ways, with the whole file and as asked for (each step asking
// for its row's bytes and no more).
TEST(WidePlanes, EveryLayoutBothWays) {
    for (const Picture& p : wideplanes::catalogue()) {
        truecolour::expectDecodes(p, NativeHost::Delivery::WholeFile);
        truecolour::expectDecodes(p, NativeHost::Delivery::Exact);
    }
}

// Cut at every byte of its rows, a picture gives the rows that arrived and a read error.
TEST(WidePlanes, StopsWhereTheFileStops) {
    using wideplanes::Storage;
    for (const wideplanes::Layout& l : wideplanes::layouts())
        if (l.name == "dcol_5_6_4" || l.name == "planes64" || l.name == "planes12_map300" ||
            l.name == "planes14_grey" || l.name == "planes36")
            for (const Storage storage : {Storage::Rows, Storage::Runs})
                truecolour::expectStopsWhereFileStops(
                    wideplanes::pictureOf(l, 11, 2, storage, storage == Storage::Runs, 77));
}

// Contiguous planes and vertical runs go through the same conversion of a row of planes.
TEST(WidePlanes, AcbmAndVdatStorage) {
    using wideplanes::Storage;
    std::uint32_t seed = 500;
    for (const wideplanes::Layout& l : wideplanes::layouts())
        for (const Storage storage : {Storage::Acbm, Storage::Vdat})
            for (const int width : {17, 263})
                truecolour::expectDecodes(
                    wideplanes::pictureOf(l, width, 3, storage, false, seed++),
                    NativeHost::Delivery::WholeFile);
}

// DCOL bits that do not make up the colour planes, or lie outside 1 to 16, and plane counts no
// reading has, open and are refused by both decode paths.
TEST(WidePlanes, RefusedLayouts) {
    const struct {
        const char* name;
        int planes;
        Bytes chunks;
    } cases[] = {
        {"DCOL of 14 bits on 15 planes", 15, dcol(5, 5, 4)},
        {"DCOL of 16 bits on 15 planes", 15, dcol(6, 6, 4)},
        {"DCOL with no red", 15, dcol(0, 8, 7)},
        {"DCOL of 17 bits a component", 48, dcol(17, 16, 15)},
        {"DCOL of 24 on 32 planes", 32, dcol(8, 8, 8)},
        {"17 planes", 17, {}},
        {"20 planes and a map", 20, cmap(greyMap(300))},
        {"51 planes", 51, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes file =
            form("ILBM", {bmhd(3, 2, unsigned(c.planes)), c.chunks,
                          chunk("BODY", Bytes(std::size_t(2 * 2 * c.planes), 0x5A))});
        const truecolour::Decoded d = truecolour::decode(file, NativeHost::Delivery::WholeFile);
        EXPECT_EQ(d.open, IDP_OK);
        EXPECT_EQ(d.start, IDP_ERR_UNSUPPORTED);
        EXPECT_EQ(d.page, IDP_ERR_UNSUPPORTED);
    }
}

} // namespace
