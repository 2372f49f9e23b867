// RGBN and RGB8: run records worked out by hand, the catalogue at odd sizes both ways, and
// data that ends early or claims what no kind reads.
#include <gtest/gtest.h>

#include "kinds/rgbn/BgrRuns.h"
#include "unit/TrueColourDecode.h"

namespace {

using namespace iff;
using truecolour::decode;

struct RecordCase {
    const char* name;
    const char* form;
    int width;
    int height;
    Bytes body;
    IdpResult answer = IDP_OK; // of the row that stops the decode, or IDP_OK
    std::vector<Rgb> pixels;   // of the rows before it, top row first
    enum { Whole, ChunkAfter, FileEnds } end = Whole;
};

Bytes fileOf(const RecordCase& c) {
    const Bytes header =
        bmhd(unsigned(c.width), unsigned(c.height), std::string(c.form) == "RGBN" ? 13 : 25, 0, 4);
    if (c.end == RecordCase::FileEnds) // the BODY claims 4 bytes more than the file holds
        return cat({id("FORM"), be32(0), id(c.form), header,
                    rawChunk("BODY", std::uint32_t(c.body.size() + 4), c.body)});
    return form(c.form,
                {header, chunk("BODY", c.body),
                 c.end == RecordCase::ChunkAfter ? chunk("ANNO", Bytes(40, 0x11)) : Bytes()});
}

std::vector<Rgb> times(int n, Rgb c) { return std::vector<Rgb>(std::size_t(n), c); }

std::vector<Rgb> join(std::initializer_list<std::vector<Rgb>> parts) {
    std::vector<Rgb> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// RGBN words are RRRR GGGG BBBB L CCC (L the genlock bit, C the count); a component n shows as
// n * 17. RGB8 records are R, G, B and L CCCCCCC.
std::vector<RecordCase> recordCases() {
    const Rgb red{255, 0, 17}, teal{17, 34, 51}, grey{68, 85, 102};
    return {
        {"RGBN counts in the word, in the byte and in the word after it",
         "RGBN",
         3,
         2,
         {0xF0, 0x12, 0x12, 0x30, 0x03, 0x45, 0x60, 0x00, 0x00, 0x01},
         IDP_OK,
         join({times(2, red), times(3, teal), times(1, grey)})},
        {"RGBN genlock bits do not show",
         "RGBN",
         3,
         2,
         {0xAB, 0xC9, 0x12, 0x3D},
         IDP_OK,
         join({times(1, {170, 187, 204}), times(5, teal)})},
        {"RGBN an empty record is passed over",
         "RGBN",
         3,
         2,
         {0x77, 0x70, 0x00, 0x00, 0x00, 0x88, 0x86},
         IDP_OK,
         times(6, {136, 136, 136})},
        {"RGBN the last run is cut at the picture's end",
         "RGBN",
         3,
         2,
         {0x0F, 0x07},
         IDP_OK,
         times(6, {0, 255, 0})},
        {"RGB8 counts in the record and in the word after it",
         "RGB8",
         3,
         2,
         {0x10, 0x20, 0x30, 0x82, 0x40, 0x50, 0x60, 0x00, 0x00, 0x00, 0x04},
         IDP_OK,
         join({times(2, {0x10, 0x20, 0x30}), times(4, {0x40, 0x50, 0x60})})},
        {"RGB8 a count of 127 in the record",
         "RGB8",
         127,
         1,
         {1, 2, 3, 0x7F},
         IDP_OK,
         times(127, {1, 2, 3})},
        {"RGB8 a count of 200 in the byte",
         "RGB8",
         100,
         2,
         {9, 8, 7, 0x80, 200},
         IDP_OK,
         times(200, {9, 8, 7})},
        {"the BODY ends before the picture is full",
         "RGBN",
         3,
         2,
         {0xF0, 0x13},
         IDP_ERR_BAD_DATA,
         times(3, red),
         RecordCase::ChunkAfter},
        {"the file ends before the picture is full",
         "RGB8",
         3,
         2,
         {1, 2, 3, 4},
         IDP_ERR_READ,
         times(3, {1, 2, 3}),
         RecordCase::FileEnds},
        {"the file ends inside an extended count",
         "RGBN",
         3,
         2,
         {0x12, 0x30, 0x00},
         IDP_ERR_READ,
         {},
         RecordCase::FileEnds},
        {"an extended count past the BODY's end",
         "RGBN",
         3,
         2,
         {0x12, 0x30},
         IDP_ERR_BAD_DATA,
         {},
         RecordCase::ChunkAfter},
        {"empty records alone fill nothing",
         "RGB8",
         2,
         1,
         {1, 1, 1, 0, 0, 0, 0, 2, 2, 2, 0, 0, 0, 0},
         IDP_ERR_BAD_DATA,
         {},
         RecordCase::ChunkAfter},
    };
}

TEST(RunLengthRgb, RecordsWorkedOutByHand) {
    for (const RecordCase& c : recordCases()) {
        SCOPED_TRACE(c.name);
        truecolour::Picture expected;
        expected.width = c.width;
        expected.height = int(c.pixels.size()) / c.width;
        expected.pixels = c.pixels;
        const std::vector<Bytes> rows = truecolour::dibRows(expected);
        const truecolour::Decoded d = decode(fileOf(c));
        ASSERT_EQ(d.open, IDP_OK);
        EXPECT_EQ(d.page, c.answer);
        ASSERT_EQ(d.pageRows.size(), std::size_t(c.height));
        EXPECT_EQ(std::vector<Bytes>(d.pageRows.begin(), d.pageRows.begin() + long(rows.size())),
                  rows);
        std::vector<IdpResult> steps(rows.size(), IDP_OK);
        if (c.answer != IDP_OK)
            steps.push_back(c.answer);
        EXPECT_EQ(d.steps, steps);
        EXPECT_EQ(d.stepRows, rows);
    }
}

class RunLengthCatalogue : public testing::TestWithParam<NativeHost::Delivery> {};

TEST_P(RunLengthCatalogue, DecodesBothWaysAskingForEachRowsRecords) {
    for (const truecolour::Picture& p : truecolour::catalogue())
        if (p.name.rfind("RGB", 0) == 0)
            truecolour::expectDecodes(p, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Delivery, RunLengthCatalogue,
                         testing::Values(NativeHost::Delivery::WholeFile,
                                         NativeHost::Delivery::Exact));

// The form decides how the records read: the plane count and a HAM mode say nothing; any
// compression but 4 is not RGBN or RGB8 data.
TEST(RunLengthRgb, FormDecidesCompressionRefuses) {
    const Bytes body = chunk("BODY", {0x12, 0x34});
    const struct {
        const char* name;
        Bytes file;
        IdpResult answer;
    } cases[] = {
        {"24 planes and HAM", form("RGBN", {bmhd(2, 2, 24, 0, 4), camg(kCamgHam), body}), IDP_OK},
        {"RGBN compression 1", form("RGBN", {bmhd(2, 2, 13, 0, 1), body}), IDP_ERR_UNSUPPORTED},
        {"RGB8 compression 0", form("RGB8", {bmhd(2, 2, 25, 0, 0), body}), IDP_ERR_UNSUPPORTED},
        {"RGB8 of 65535 square",
         form("RGB8", {bmhd(65535, 65535, 25, 0, 4), chunk("BODY", {1, 2, 3, 0})}),
         IDP_ERR_BAD_DATA},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const truecolour::Decoded d = decode(c.file);
        ASSERT_EQ(d.open, IDP_OK);
        EXPECT_EQ(d.page, c.answer);
        EXPECT_EQ(d.start, c.answer);
    }
    const truecolour::Decoded ham = decode(cases[0].file);
    EXPECT_EQ(ham.pageRows, (std::vector<Bytes>(2, Bytes{51, 34, 17, 51, 34, 17, 0, 0})));
}

// Rows wide enough that most records are read in place from the bytes already granted: the
// records cut where the file stops, in each count form, and runs crossing rows.
TEST(RunLengthRgb, StopsWhereTheFileStops) {
    using truecolour::Recipe;
    for (const Recipe& r :
         {Recipe{"RGBN", 41, 4, 4, {}, 21}, Recipe{"RGBN", 37, 3, 4, {}, 22, CountForm::Byte},
          Recipe{"RGB8", 43, 4, 4, {}, 23}, Recipe{"RGB8", 29, 3, 4, {}, 24, CountForm::Word}})
        truecolour::expectStopsWhereFileStops(truecolour::make(r));
}

// Runs of every length to 100 between guard bytes: each pixel the colour, whatever piece of
// the pattern wrote it, and no byte past the run.
TEST(BgrRuns, EveryLengthFillsItsPixelsAndNoMore) {
    for (std::size_t count = 0; count <= 100; ++count) {
        SCOPED_TRACE(count);
        Bytes out(3 * count + 20, 0xEE);
        fillBgrAny(out.data(), count, 0x123456);
        for (std::size_t i = 0; i < count; ++i)
            ASSERT_EQ(Bytes(out.begin() + long(3 * i), out.begin() + long(3 * i + 3)),
                      (Bytes{0x56, 0x34, 0x12}))
                << "pixel " << i;
        EXPECT_EQ(Bytes(out.end() - 20, out.end()), Bytes(20, 0xEE));
    }
}

} // namespace
