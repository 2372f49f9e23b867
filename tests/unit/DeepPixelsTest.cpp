// DEEP and TVPaint pictures: what the walk reads of their chunks, which element layouts and
// compressions the plan takes, pixels worked out by hand for each compression, the catalogue
// both ways, and pixel data that ends early.
#include <gtest/gtest.h>

#include <algorithm>

#include "handle/IffDecoder.h"
#include "support/DeepLayoutPictures.h"
#include "unit/TrueColourDecode.h"

namespace {

using namespace iff;
using truecolour::decode;

// Checks DEEP and TVPP pictures in three stages. The walk cases run IffDecoder directly and
// compare the header it fills in and how far it has read. The plan and pixel cases go through
// truecolour::decode, which reports the answer on opening, on starting, for a whole page and for
// each row step, so that both ways of decoding can be compared. The catalogue tests then repeat
// generated pictures under both kinds of host delivery. The element lists and the handTable codes
// are shared by several cases.
const std::vector<Element> kRgb = truecolour::rgb8();
const std::vector<Element> kRgba = truecolour::rgba8();
// Twelve bytes are too few for most of the sizes in the walk cases. That is fine there, because
// the walk stops at the start of this data and does not compare its length with the picture.
const Bytes kDbod = chunk("DBOD", Bytes(12, 0x40));

struct WalkCase {
    const char* name;
    Bytes file;
    IdpResult answer;
    // Checked only when the walk succeeds.
    std::int32_t width = 0, height = 0, compression = 0;
    // The number the DPEL states, even when fewer elements are kept: nine for the nine-element
    // case. It is 0 when there is no DPEL or when its table does not fit the chunk.
    std::uint32_t elementCount = 0;
};

// Where the first DBOD's data starts.
std::uint32_t firstDbod(const Bytes& file) {
    // Begins after the 12 bytes of FORM, size and type, and goes byte by byte rather than chunk by
    // chunk. The data placed before the DBOD must therefore not contain those four letters. The
    // bound keeps room for a whole chunk header, so the result is at most the file's size.
    for (std::size_t i = 12; i + 8 <= file.size(); ++i)
        if (std::memcmp(&file[i], "DBOD", 4) == 0)
            return std::uint32_t(i + 8);
    return 0;
}

// Each case is either refused by GetImageInfo with the given code or accepted with the header
// fields listed. An element layout that cannot be decoded is still accepted here, because judging
// it is left to the start of decoding, which DeepPlan covers.
TEST(DeepWalk, DescribesOrRefusesEachLayout) {
    // A count of 9 followed by nine 4-byte elements, 40 bytes in all, so the table fits its chunk
    // and only the number of elements is unusual.
    const Bytes nine = chunk("DPEL", cat({be32(9), Bytes(36, 0)}));
    const WalkCase cases[] = {
        {"DGBL and DPEL", form("DEEP", {dgbl(17, 3, 1), dpel(kRgba), kDbod}), IDP_OK, 17, 3, 1, 4},
        {"DLOC gives the size, before DGBL too",
         form("DEEP", {dloc(5, 2), dgbl(17, 3, 0), dpel(kRgb), kDbod}), IDP_OK, 5, 2, 0, 3},
        {"TVPP: thumbnail, mixer and later layers",
         form("TVPP",
              {chunk("XS24", Bytes(12, 1)), dgbl(8, 8, 5), dpel(truecolour::argb8()),
               chunk("MIXR", Bytes(60, 0)), tvdc(std::vector<std::uint16_t>(16, 1)), kDbod, kDbod}),
         IDP_OK, 8, 8, 5, 4},
        {"a BODY in a DEEP is skipped", form("DEEP", {dgbl(2, 2, 0), chunk("BODY", {}), kDbod}),
         IDP_OK, 2, 2, 0, 0},
        {"nine elements: eight kept, nine counted", form("DEEP", {dgbl(2, 2, 0), nine, kDbod}),
         IDP_OK, 2, 2, 0, 9},
        {"DEEP reads no BMHD", form("DEEP", {bmhd(4, 4, 24), kDbod}), IDP_ERR_FAIL},
        {"ILBM reads no DGBL", form("ILBM", {dgbl(4, 4, 0), chunk("BODY", {})}), IDP_ERR_FAIL},
        {"DGBL of 7 bytes", form("DEEP", {chunk("DGBL", Bytes(7, 0)), kDbod}), IDP_ERR_BAD_DATA},
        // Tables that do not fit their chunks are no tables: the plan refuses the picture.
        {"DPEL of 3 bytes", form("DEEP", {dgbl(2, 2, 0), chunk("DPEL", Bytes(3, 0)), kDbod}),
         IDP_OK, 2, 2, 0, 0},
        {"DPEL counts 2^32 - 1 elements",
         form("DEEP",
              {dgbl(2, 2, 0), dpel(kRgb), chunk("DPEL", cat({be32(0xFFFFFFFF), Bytes(8)})), kDbod}),
         IDP_OK, 2, 2, 0, 0},
        {"TVDC of 30 bytes", form("DEEP", {dgbl(2, 2, 5), chunk("TVDC", Bytes(30, 1)), kDbod}),
         IDP_OK, 2, 2, 5, 0},
        {"DLOC of 6 bytes", form("DEEP", {dgbl(2, 2, 0), chunk("DLOC", Bytes(6, 0)), kDbod}),
         IDP_ERR_BAD_DATA},
        {"no DBOD", form("DEEP", {dgbl(2, 2, 0), dpel(kRgb)}), IDP_ERR_READ},
    };
    for (const WalkCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Exact delivery matters for the last check of the loop: a host that handed over the whole
        // file would show it all as granted, whatever the walk had asked for.
        NativeHost host(c.file, NativeHost::Delivery::Exact);
        IffDecoder decoder(host.source);
        ImageInfo info{};
        ASSERT_EQ(decoder.GetImageInfo(&info).code(), c.answer);
        // After a refusal the description is not compared, so failing cases can leave the
        // remaining fields at their zero defaults.
        if (c.answer != IDP_OK)
            continue;
        const PictureHeader& header = decoder.description();
        // These three describe the output, not the elements stored, so they are the same for four
        // elements, nine or none.
        EXPECT_EQ(header.info.colorKind, IDP_COLOR_RGB);
        EXPECT_EQ(header.info.bitsPerSample, 8);
        EXPECT_EQ(header.info.samplesPerPixel, 3);
        EXPECT_EQ(header.info.width, c.width);
        EXPECT_EQ(header.info.height, c.height);
        EXPECT_EQ(header.deep.compression, c.compression);
        EXPECT_EQ(header.deep.elementCount, c.elementCount);
        EXPECT_EQ(decoder.readOffset(), firstDbod(c.file));
        // Equal, not merely at most: the walk has to read the DBOD's header to find it, and must
        // ask for nothing beyond it. With two DBODs the first one counts.
        EXPECT_EQ(host.granted, firstDbod(c.file)) << "asked for pixel data while walking";
    }
}

Bytes deepFile(unsigned width, unsigned height, unsigned compression,
               const std::vector<Element>& elements, const Bytes& pixels,
               std::initializer_list<Bytes> more = {}) {
    // The size field of a FORM counts its type, so the type id is part of content. The extra
    // chunks go in before the DBOD because the walk ends there; a TVDC or DLOC placed after it
    // would not be seen.
    Bytes content = cat({id("DEEP"), dgbl(width, height, compression), dpel(elements)});
    for (const Bytes& c : more)
        append(content, c);
    append(content, chunk("DBOD", pixels));
    return cat({id("FORM"), be32(std::uint32_t(content.size())), content});
}

// Layouts other than red, green and blue once each with at most one alpha, all 8-bit or all
// 16-bit, one grey element of 8 or 16 bits, or the four inks of 8 bits, are not read; tables
// that describe no pixel are bad data.
TEST(DeepPlan, ElementLayoutsAndCompressions) {
    // Enough for every accepted 2 x 2 case. As a run-length control, 0x21 is 33 and starts 34
    // literal pixels; the four that are needed take 24 bytes at three 16-bit samples each, so the
    // picture is complete long before the data ends.
    const Bytes pixels(64, 0x21);
    // Sixteen entries of two bytes make the 32 bytes a TVDC table needs; the 30-byte tables in the
    // cases are one entry short.
    const std::vector<std::uint16_t> table(16, 1);
    // Each element is a type and a bit count. As the case names show, 1, 2 and 3 are red, green
    // and blue, 4 and 17 the two alphas, 5 to 8 yellow, cyan, magenta and black, and 10 a depth
    // buffer. Type 1 alone is grey. An element of 0 bits is bad data even in a layout that would
    // otherwise be unsupported, as with the single grey element.
    const struct {
        const char* name;
        Bytes file;
        IdpResult answer;
    } cases[] = {
        {"R G B", deepFile(2, 2, 0, kRgb, pixels), IDP_OK},
        {"B G R, 16 bits", deepFile(2, 2, 1, {{3, 16}, {2, 16}, {1, 16}}, pixels), IDP_OK},
        {"premultiplied alpha first", deepFile(2, 2, 0, truecolour::argb8(), pixels), IDP_OK},
        {"no DPEL", form("DEEP", {dgbl(2, 2, 0), chunk("DBOD", pixels)}), IDP_ERR_BAD_DATA},
        {"no elements", deepFile(2, 2, 0, {}, pixels), IDP_ERR_BAD_DATA},
        {"DPEL counts more elements than it holds",
         form("DEEP", {dgbl(2, 2, 0),
                       chunk("DPEL", cat({be32(4), be32(0x10008), be32(0x20008), be32(0x30008)})),
                       chunk("DBOD", pixels)}),
         IDP_ERR_BAD_DATA},
        {"an element of 0 bits", deepFile(2, 2, 0, {{1, 8}, {2, 0}, {3, 8}}, pixels),
         IDP_ERR_BAD_DATA},
        {"grey", deepFile(2, 2, 0, {{1, 8}}, pixels), IDP_OK},
        {"grey of a depth buffer, 16 bits", deepFile(2, 2, 1, {{10, 16}}, pixels), IDP_OK},
        {"grey of 1 bit", deepFile(2, 2, 0, {{1, 1}}, pixels), IDP_ERR_UNSUPPORTED},
        {"grey of 0 bits", deepFile(2, 2, 0, {{1, 0}}, pixels), IDP_ERR_BAD_DATA},
        {"grey, TVDC", deepFile(2, 2, 5, {{1, 8}}, pixels, {tvdc(table)}), IDP_OK},
        {"CMYK", deepFile(2, 2, 0, {{6, 8}, {7, 8}, {5, 8}, {8, 8}}, pixels), IDP_OK},
        {"K Y M C, TVDC",
         deepFile(2, 2, 5, {{8, 8}, {5, 8}, {7, 8}, {6, 8}}, pixels, {tvdc(table)}), IDP_OK},
        {"CMYK of 16 bits", deepFile(2, 2, 0, {{6, 16}, {7, 16}, {5, 16}, {8, 16}}, pixels),
         IDP_ERR_UNSUPPORTED},
        {"CMY without black", deepFile(2, 2, 0, {{6, 8}, {7, 8}, {5, 8}}, pixels),
         IDP_ERR_UNSUPPORTED},
        {"cyan twice", deepFile(2, 2, 0, {{6, 8}, {6, 8}, {5, 8}, {8, 8}}, pixels),
         IDP_ERR_UNSUPPORTED},
        {"CMYK and alpha", deepFile(2, 2, 0, {{6, 8}, {7, 8}, {5, 8}, {8, 8}, {4, 8}}, pixels),
         IDP_ERR_UNSUPPORTED},
        {"an ink of 0 bits", deepFile(2, 2, 0, {{6, 8}, {7, 0}, {5, 8}, {8, 8}}, pixels),
         IDP_ERR_BAD_DATA},
        {"R G B and black", deepFile(2, 2, 0, {{1, 8}, {2, 8}, {3, 8}, {8, 8}}, pixels),
         IDP_ERR_UNSUPPORTED},
        {"red twice", deepFile(2, 2, 0, {{1, 8}, {1, 8}, {2, 8}, {3, 8}}, pixels),
         IDP_ERR_UNSUPPORTED},
        {"two alphas", deepFile(2, 2, 0, {{1, 8}, {2, 8}, {3, 8}, {4, 8}, {17, 8}}, pixels),
         IDP_ERR_UNSUPPORTED},
        {"a depth buffer", deepFile(2, 2, 0, {{1, 8}, {2, 8}, {3, 8}, {10, 8}}, pixels),
         IDP_ERR_UNSUPPORTED},
        {"8 and 16 bits", deepFile(2, 2, 0, {{1, 8}, {2, 16}, {3, 8}}, pixels),
         IDP_ERR_UNSUPPORTED},
        {"12 bits", deepFile(2, 2, 0, {{1, 12}, {2, 12}, {3, 12}}, pixels), IDP_ERR_UNSUPPORTED},
        {"nine elements", deepFile(2, 2, 0, std::vector<Element>(9, {1, 8}), pixels),
         IDP_ERR_UNSUPPORTED},
        {"Huffman", deepFile(2, 2, 2, kRgb, pixels), IDP_ERR_UNSUPPORTED},
        {"JPEG", deepFile(2, 2, 4, kRgb, pixels), IDP_ERR_UNSUPPORTED},
        {"compression 6", deepFile(2, 2, 6, kRgb, pixels), IDP_ERR_UNSUPPORTED},
        {"TVDC", deepFile(2, 2, 5, kRgb, pixels, {tvdc(table)}), IDP_OK},
        {"TVDC without its table", deepFile(2, 2, 5, kRgb, pixels), IDP_ERR_BAD_DATA},
        {"TVDC table of 30 bytes", deepFile(2, 2, 5, kRgb, pixels, {chunk("TVDC", Bytes(30, 1))}),
         IDP_ERR_BAD_DATA},
        {"TVDC table of 30 bytes, not needed",
         deepFile(2, 2, 0, kRgb, pixels, {chunk("TVDC", Bytes(30, 1))}), IDP_OK},
        {"TVDC of 16-bit samples",
         deepFile(2, 2, 5, {{1, 16}, {2, 16}, {3, 16}}, pixels, {tvdc(table)}),
         IDP_ERR_UNSUPPORTED},
        {"65535 square", deepFile(65535, 65535, 0, kRgba, pixels), IDP_ERR_BAD_DATA},
        {"DLOC of 65535 square", deepFile(2, 2, 0, kRgb, pixels, {dloc(65535, 65535)}),
         IDP_ERR_BAD_DATA},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const truecolour::Decoded d = decode(c.file);
        // Opening succeeds even for the layouts refused below, so the header can be read for a
        // picture that cannot be decoded.
        ASSERT_EQ(d.open, IDP_OK);
        // The row-by-row start and the whole-page decode must give the same answer; a check made
        // in only one of them would show up here.
        EXPECT_EQ(d.start, c.answer);
        EXPECT_EQ(d.page, c.answer);
    }
}

// A case that fails part of the way still lists the rows before the failure, since those must come
// out complete and correct.
struct PixelCase {
    const char* name;
    Bytes file;
    IdpResult answer;        // of the row that stops the decode, or IDP_OK
    std::vector<Bytes> rows; // DIB rows before it
};

// Keeps the bytes in the order given. A DIB pixel is stored blue first, so the expected rows pass
// blue, green, red: stored red 1, green 2, blue 3 is written rgb(3, 2, 1).
Bytes rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return {r, g, b}; }

// TVDC table: entry 8 adds 8 (its high byte does not count), entry 14 (low byte 0) gives the
// running value once more, entry 0 is the repeat escape.
std::vector<std::uint16_t> handTable() {
    // Only the low byte is added, and the sum wraps at 8 bits, so 0xFFF9 in entry 9 works as minus
    // 7: 255 + 0xF9 = 504, which leaves 248. Entry 0 is never added, because nibble 0 announces a
    // repeat whose count less one is in the next nibble.
    return {0, 1, 2, 3, 4, 5, 6, 7, 0x108, 0xFFF9, 0xFFFA, 0xFFFB, 0xFFFC, 0xFFFD, 0x100, 0xFFFF};
}

std::vector<PixelCase> pixelCases() {
    // 129 pixels from the repeat and one literal are 130 * 3 = 390 bytes, and two bytes of padding
    // bring the row to 392, a multiple of 4.
    const Bytes row130 = [] {
        Bytes row;
        for (int i = 0; i < 129; ++i)
            append(row, {30, 20, 10});
        append(row, {4, 5, 6});
        return cat({row, Bytes(2, 0)});
    }();
    // In the runs that cross rows, 0x02 starts three literal pixels, two for row 0 and one for row
    // 1; 0xFF then repeats a pixel twice, but only one place is left. TVDC stores each row
    // component by component, each starting on a fresh byte with its running value at 0. Data that
    // ends with its chunk gives IDP_ERR_BAD_DATA, while a file that ends before the size its chunk
    // states gives IDP_ERR_READ. In both of those cases the first row survives.
    return {
        {"plain B G R A: alpha not shown",
         deepFile(2, 1, 0, {{3, 8}, {2, 8}, {1, 8}, {4, 8}}, {1, 2, 3, 4, 5, 6, 7, 8}),
         IDP_OK,
         {{1, 2, 3, 5, 6, 7, 0, 0}}},
        // v * 255 / 65535 rounded: 0x80 -> 0, 0x81 -> 1, 0x7FFF -> 127, 0x8000 -> 128,
        // 0x1234 -> 18.
        {"plain 16-bit R G B rounded",
         deepFile(2, 1, 0, {{1, 16}, {2, 16}, {3, 16}},
                  {0x00, 0x80, 0x00, 0x81, 0xFF, 0xFF, 0x7F, 0xFF, 0x80, 0x00, 0x12, 0x34}),
         IDP_OK,
         {{255, 1, 0, 18, 128, 127, 0, 0}}},
        {"premultiplied colour shows as stored: over black",
         form("TVPP",
              {dgbl(2, 1, 0), dpel(truecolour::argb8()),
               chunk("DBOD", {0x80, 0x40, 0x20, 0x10, 0, 0, 0, 0}), chunk("DBOD", Bytes(8, 0xFF))}),
         IDP_OK,
         {{0x10, 0x20, 0x40, 0, 0, 0, 0, 0}}},
        {"run-length: control -128 repeats 129 times",
         deepFile(130, 1, 1, kRgb, {0x80, 10, 20, 30, 0x00, 6, 5, 4}),
         IDP_OK,
         {row130}},
        {"run-length: runs cross rows and the last is cut",
         deepFile(2, 2, 1, kRgb, {0x02, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0xFF, 10, 11, 12}),
         IDP_OK,
         {cat({rgb(3, 2, 1), rgb(6, 5, 4), Bytes(2, 0)}),
          cat({rgb(9, 8, 7), rgb(12, 11, 10), Bytes(2, 0)})}},
        // R nibbles 1 8 14 1: 1, 9, 9, 10. G 0 15: 16 zeros cut to 4. B 15 0 2: 255 and three
        // more (the stream's last half byte unused). A 2 2 2 2: not shown.
        {"TVDC worked by hand",
         deepFile(4, 1, 5, kRgba, {0x18, 0xE1, 0x0F, 0xF0, 0x20, 0x22, 0x22}, {tvdc(handTable())}),
         IDP_OK,
         {cat({rgb(255, 0, 1), rgb(255, 0, 9), rgb(255, 0, 9), rgb(255, 0, 10)})}},
        {"the first DBOD ends before the picture",
         form("TVPP",
              {dgbl(1, 2, 0), dpel(kRgb), chunk("DBOD", {1, 2, 3}), chunk("DBOD", Bytes(6, 7))}),
         IDP_ERR_BAD_DATA,
         {{3, 2, 1, 0}}},
        {"the file ends inside the DBOD",
         cat({id("FORM"), be32(0), id("DEEP"), dgbl(1, 2, 0), dpel(kRgb),
              rawChunk("DBOD", 6, {1, 2, 3, 4})}),
         IDP_ERR_READ,
         {{3, 2, 1, 0}}},
        {"grey, 8 bits",
         deepFile(4, 2, 0, {{1, 8}}, {0x00, 0x20, 0x40, 0x60, 0x80, 0xA0, 0xC0, 0xE0}),
         IDP_OK,
         {cat({rgb(0, 0, 0), rgb(32, 32, 32), rgb(64, 64, 64), rgb(96, 96, 96)}),
          cat({rgb(128, 128, 128), rgb(160, 160, 160), rgb(192, 192, 192), rgb(224, 224, 224)})}},
        // 0x0080: 32640 + 32767 = 65407 / 65535 = 0; 0x8000: 8355840 + 32767 -> 128.
        {"grey, 16 bits, runs",
         deepFile(4, 1, 1, {{1, 16}}, {0xFF, 0x00, 0x80, 0x01, 0x80, 0x00, 0xFF, 0xFF}),
         IDP_OK,
         {cat({rgb(0, 0, 0), rgb(0, 0, 0), rgb(128, 128, 128), rgb(255, 255, 255)})}},
        // Nibble 3 of the hand table adds 3, nibble 8 the low byte of 0x108: 3, then 11.
        {"grey, TVDC",
         deepFile(2, 1, 5, {{1, 8}}, {0x38}, {tvdc(handTable())}),
         IDP_OK,
         {cat({rgb(3, 3, 3), rgb(11, 11, 11), Bytes(2, 0)})}},
        {"B G R",
         deepFile(1, 1, 0, {{3, 8}, {2, 8}, {1, 8}}, {0x0A, 0x14, 0x1E}),
         IDP_OK,
         {{0x0A, 0x14, 0x1E, 0}}},
        // No ink is white, full cyan leaves green and blue, full magenta red and blue, full
        // black nothing. 00 02 B2 08: red (255)(247) * 257 / 255 = 63479 -> (63479 - 247 + 128)
        // / 256 = 247; green (253)(247) -> 62981 -> 245; blue (77)(247) -> 19168 -> 75.
        // 7F 00 02 B2: (128)(77) -> 9933 -> 39; (255)(77) -> 19789 -> 77; (253)(77) -> 19634
        // -> 76.
        {"C M Y K",
         deepFile(3, 2, 0, {{6, 8}, {7, 8}, {5, 8}, {8, 8}},
                  {0, 0, 0, 0,    0xFF, 0,    0,    0,    0,    0xFF, 0,    0,
                   0, 0, 0, 0xFF, 0x00, 0x02, 0xB2, 0x08, 0x7F, 0x00, 0x02, 0xB2}),
         IDP_OK,
         {cat({rgb(255, 255, 255), rgb(255, 255, 0), rgb(255, 0, 255), Bytes(3, 0)}),
          cat({rgb(0, 0, 0), rgb(75, 245, 247), rgb(76, 77, 39), Bytes(3, 0)})}},
        {"K Y M C, runs",
         deepFile(3, 1, 1, {{8, 8}, {5, 8}, {7, 8}, {6, 8}},
                  {0xFF, 0x08, 0xB2, 0x02, 0x00, 0x00, 0xB2, 0x02, 0x00, 0x7F}),
         IDP_OK,
         {cat({rgb(75, 245, 247), rgb(75, 245, 247), rgb(76, 77, 39), Bytes(3, 0)})}},
        // Cyan nibbles 15 9: 255, then 255 + 0xF9 = 248 (light (7)(255) * 257 / 255 = 1799,
        // (1799 - 7 + 128) / 256 = 7); magenta, yellow and black 0 1: 0 twice.
        {"C M Y K, TVDC",
         deepFile(2, 1, 5, {{6, 8}, {7, 8}, {5, 8}, {8, 8}}, {0xF9, 0x01, 0x01, 0x01},
                  {tvdc(handTable())}),
         IDP_OK,
         {cat({rgb(255, 255, 0), rgb(255, 255, 7), Bytes(2, 0)})}},
        {"a literal run past the DBOD's end",
         deepFile(2, 1, 1, kRgb, {0x01, 1, 2, 3, 4}, {}),
         IDP_ERR_BAD_DATA,
         {}},
        {"a TVDC stream that ends early",
         deepFile(4, 1, 5, kRgb, {0x11, 0x11, 0x11, 0x11}, {tvdc(handTable())}),
         IDP_ERR_BAD_DATA,
         {}},
    };
}

TEST(DeepPixels, PixelsWorkedOutByHand) {
    for (const PixelCase& c : pixelCases()) {
        SCOPED_TRACE(c.name);
        const truecolour::Decoded d = decode(c.file);
        ASSERT_EQ(d.open, IDP_OK);
        EXPECT_EQ(d.page, c.answer);
        // Must hold before the next check, which takes that many rows from the front. Equality is
        // not asked for, because the page may hold more rows than were decoded before a failure.
        ASSERT_GE(d.pageRows.size(), c.rows.size());
        EXPECT_EQ(std::vector<Bytes>(d.pageRows.begin(), d.pageRows.begin() + long(c.rows.size())),
                  c.rows);
        // One IDP_OK for each finished row, then the error if there is one. The DBOD that ends
        // after its first row expects IDP_OK, IDP_ERR_BAD_DATA; a case that fails in its first row
        // expects the error alone.
        std::vector<IdpResult> steps(c.rows.size(), IDP_OK);
        if (c.answer != IDP_OK)
            steps.push_back(c.answer);
        EXPECT_EQ(d.steps, steps);
        // Unlike the page, the steps must hand out exactly the finished rows and nothing for the
        // row that failed.
        EXPECT_EQ(d.stepRows, c.rows);
    }
}

// The parameter is how the host delivers the file, so each test below runs once with the whole
// file present and once with only the bytes asked for.
class DeepCatalogue : public testing::TestWithParam<NativeHost::Delivery> {};

TEST_P(DeepCatalogue, DecodesBothWaysAskingForEachRowsBytes) {
    // rfind with position 0 matches only at the start of the name, so this passes over the
    // pictures whose names begin with RGB and takes the rest of the shared catalogue.
    for (const truecolour::Picture& p : truecolour::catalogue())
        if (p.name.rfind("RGB", 0) != 0)
            truecolour::expectDecodes(p, GetParam());
}

// Grey and ink pictures: both ways, as asked for, and cut at every byte of their pixels.
TEST_P(DeepCatalogue, GreyAndInkLayouts) {
    for (const truecolour::Picture& p : deeplayouts::catalogue()) {
        truecolour::expectDecodes(p, GetParam());
        // The cuts are tried under one delivery only, so they are not repeated for the other
        // parameter value.
        if (GetParam() == NativeHost::Delivery::Exact)
            truecolour::expectStopsWhereFileStops(p);
    }
}

INSTANTIATE_TEST_SUITE_P(Delivery, DeepCatalogue,
                         testing::Values(NativeHost::Delivery::WholeFile,
                                         NativeHost::Delivery::Exact));

// Runs and TVDC streams read in place from the bytes already granted: each cut where the file
// stops, and runs crossing rows; rows long enough for runs in pieces and runs placed exactly to
// take turns.
TEST(DeepPixels, RunsStopWhereTheFileStops) {
    using truecolour::Recipe;
    // The fourth value is the compression, 1 for runs and 5 for TVDC, and the last is the seed,
    // which keeps a failing cut repeatable. Three- and four-byte pixels are both covered for runs,
    // and the rows of 83 and 90 pixels are the long ones.
    for (const Recipe& r : {Recipe{"DEEP", 37, 4, 1, truecolour::rgba8(), 31},
                            Recipe{"DEEP", 23, 3, 1, truecolour::rgb8(), 32},
                            Recipe{"TVPP", 31, 3, 1, truecolour::argb8(), 33},
                            Recipe{"DEEP", 29, 3, 5, truecolour::rgba8(), 34},
                            Recipe{"DEEP", 83, 3, 5, truecolour::rgba8(), 35},
                            Recipe{"DEEP", 90, 3, 1, {{3, 8}, {2, 8}, {1, 8}}, 36}})
        truecolour::expectStopsWhereFileStops(truecolour::make(r));
}

} // namespace
