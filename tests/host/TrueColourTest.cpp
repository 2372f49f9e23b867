// RGBN, RGB8, DEEP and TVPaint pictures through the exports: their description by offset, the
// packed bitmap and the rows of each step against the values put into them, with the whole file
// and with a file that arrives as it is asked for, and the answers to damaged files.
#include "host/HostSupport.h"
#include "support/DeepLayoutPictures.h"
#include "support/TrueColourPictures.h"
#include "support/WidePlanePictures.h"

namespace {

using namespace hosttest;
using hostfile::Delivery;
using host::get32;
using host::geti32;

using TrueColourTest = HostTest;

void expectDescription(const host::PlugIn& plugIn, std::uint32_t handle,
                       const truecolour::Picture& p) {
    Bytes image(28, kUntouched);
    ASSERT_EQ(plugIn.getImageInfo(handle, host::addr(image.data())), IDP_OK);
    EXPECT_EQ(geti32(image.data(), 8), p.width);
    EXPECT_EQ(geti32(image.data(), 12), p.height);
    EXPECT_EQ(geti32(image.data(), 16), 8) << "bits per sample";
    EXPECT_EQ(geti32(image.data(), 20), 3) << "samples per pixel";
    Bytes page(64, kUntouched);
    ASSERT_EQ(plugIn.getPageInfo(handle, 0, host::addr(page.data())), IDP_OK);
    EXPECT_EQ(geti32(page.data(), 0), 1) << "IDP_COLOR_RGB";
    EXPECT_TRUE(allBytes(page, 20, 64, 0));
}

void expectBlock(const truecolour::Picture& p, const Page& page) {
    ASSERT_EQ(page.answer, IDP_OK);
    EXPECT_TRUE(page.freed);
    const Bytes& dib = page.block;
    ASSERT_GE(dib.size(), 40u);
    EXPECT_EQ(get32(dib.data(), 0), 40u);
    EXPECT_EQ(geti32(dib.data(), 4), p.width);
    EXPECT_EQ(geti32(dib.data(), 8), p.height);
    EXPECT_EQ(host::get16(dib.data(), 14), 24u);
    EXPECT_EQ(get32(dib.data(), 32), 0u) << "no colour table";
    const std::vector<Bytes> rows = truecolour::dibRows(p);
    const std::size_t stride = rows.empty() ? 0 : rows[0].size();
    ASSERT_GE(dib.size(), 40 + stride * rows.size());
    for (std::size_t r = 0; r < rows.size(); ++r)
        EXPECT_EQ(slice(dib, 40 + (rows.size() - 1 - r) * stride, stride), rows[r]) << "row " << r;
}

void expectSteps(const truecolour::Picture& p, const Rows& rows, Delivery delivery) {
    ASSERT_EQ(rows.startAnswer, IDP_OK);
    EXPECT_EQ(geti32(rows.start.data(), 28), 24) << "bits per pixel";
    EXPECT_EQ(get32(rows.start.data(), 32), 0u) << "palette entries";
    EXPECT_EQ(rows.answers, std::vector<std::int32_t>(std::size_t(p.height), IDP_OK));
    EXPECT_EQ(rows.rows, truecolour::dibRows(p));
    if (delivery != Delivery::WholeFile) {
        EXPECT_EQ(rows.validAfter, p.rowEnds) << "bytes asked for by each step";
    }
    EXPECT_EQ(rows.extraAnswer, IDP_ERR_FAIL);
    EXPECT_EQ(rows.stopAnswer, IDP_OK);
}

// With DEEP grey and ink pictures, and the bitplane pictures wider than an 8-bit index, which
// decode to 24-bit rows the same way.
TEST_F(TrueColourTest, EveryPictureBothWaysWholeAndArriving) {
    std::vector<truecolour::Picture> all = truecolour::catalogue();
    for (const std::vector<truecolour::Picture>& more :
         {deeplayouts::catalogue(), wideplanes::catalogue()})
        all.insert(all.end(), more.begin(), more.end());
    for (const truecolour::Picture& p : all)
        for (const Delivery delivery : {Delivery::WholeFile, Delivery::Arriving}) {
            SCOPED_TRACE(p.name + (delivery == Delivery::WholeFile ? " whole" : " arriving"));
            const auto opened = open(plugIn, p.file, delivery);
            ASSERT_EQ(opened->answer, IDP_OK);
            expectDescription(plugIn, opened->handle, p);
            // Rows first, so that the host's count after each step shows what the step asked for.
            expectSteps(p, decodeRows(plugIn, opened->handle, &opened->file), delivery);
            expectBlock(p, decodePage(plugIn, opened->handle));
        }
}

// Damaged pictures open and answer their code from both decode paths: pictures the plan
// refuses before anything is allocated, and pictures whose data fails at a row, every step from
// that row on answering the row's code (all have two rows).
TEST_F(TrueColourTest, DamagedPicturesAnswerTheirCodes) {
    using namespace iff;
    const struct {
        const char* name;
        Bytes file;
        std::int32_t answer;
        int failingRow; // -1: the plan refuses the picture
    } cases[] = {
        {"RGBN BODY ends early",
         form("RGBN",
              {bmhd(3, 2, 13, 0, 4), chunk("BODY", {0x12, 0x33}), chunk("ANNO", Bytes(8, 1))}),
         IDP_ERR_BAD_DATA, 1},
        {"RGB8 file ends early",
         cat({id("FORM"), be32(0), id("RGB8"), bmhd(3, 2, 25, 0, 4),
              rawChunk("BODY", 8, {1, 2, 3, 0x03})}),
         IDP_ERR_READ, 1},
        {"DEEP literal run past the DBOD",
         form("DEEP", {dgbl(2, 2, 1), dpel(truecolour::rgba8()), chunk("DBOD", {3, 1, 2, 3, 4})}),
         IDP_ERR_BAD_DATA, 0},
        {"RGBN compression 1", form("RGBN", {bmhd(3, 2, 13, 0, 1), chunk("BODY", {0x12, 0x36})}),
         IDP_ERR_UNSUPPORTED, -1},
        {"DEEP grey of 1 bit",
         form("DEEP", {dgbl(2, 2, 0), dpel({{1, 1}}), chunk("DBOD", Bytes(4))}), IDP_ERR_UNSUPPORTED, -1},
        {"DEEP CMYK of 16 bits",
         form("DEEP", {dgbl(2, 2, 0), dpel({{6, 16}, {7, 16}, {5, 16}, {8, 16}}),
                       chunk("DBOD", Bytes(32))}),
         IDP_ERR_UNSUPPORTED, -1},
        {"DCOL of 14 bits on 15 planes",
         form("ILBM", {bmhd(2, 2, 15), chunk("DCOL", {5, 5, 4, 0}), chunk("BODY", Bytes(60))}),
         IDP_ERR_UNSUPPORTED, -1},
        {"DEEP without DPEL", form("DEEP", {dgbl(2, 2, 0), chunk("DBOD", Bytes(12))}), IDP_ERR_BAD_DATA,
         -1},
        {"TVDC without its table",
         form("TVPP", {dgbl(2, 2, 5), dpel(truecolour::argb8()), chunk("DBOD", Bytes(8))}),
         IDP_ERR_BAD_DATA, -1},
        {"TVDC table of 30 bytes",
         form("TVPP", {dgbl(2, 2, 5), dpel(truecolour::argb8()), chunk("TVDC", Bytes(30, 1)),
                       chunk("DBOD", Bytes(8))}),
         IDP_ERR_BAD_DATA, -1},
        {"DEEP 65535 square",
         form("DEEP", {dgbl(65535, 65535, 0), dpel(truecolour::rgb8()), chunk("DBOD", Bytes(3))}),
         IDP_ERR_BAD_DATA, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto opened = open(plugIn, c.file, Delivery::Arriving);
        ASSERT_EQ(opened->answer, IDP_OK);
        const Page page = decodePage(plugIn, opened->handle);
        EXPECT_EQ(page.answer, c.answer);
        const Rows rows = decodeRows(plugIn, opened->handle);
        if (c.failingRow < 0) {
            EXPECT_EQ(get32(page.bitmap.data(), 4), 0u) << "a block was handed over";
            EXPECT_EQ(rows.startAnswer, c.answer);
            continue;
        }
        ASSERT_EQ(rows.startAnswer, IDP_OK);
        std::vector<std::int32_t> answers(2, c.answer);
        std::fill(answers.begin(), answers.begin() + c.failingRow, IDP_OK);
        EXPECT_EQ(rows.answers, answers);
    }
}

// The new group types open; other types and compressions outside their groups do not.
TEST_F(TrueColourTest, GroupTypesThatOpen) {
    using namespace iff;
    const struct {
        const char* name;
        Bytes file;
        std::int32_t answer;
    } cases[] = {
        {"RGBN", form("RGBN", {bmhd(3, 2, 13, 0, 4), chunk("BODY", {})}), IDP_OK},
        {"RGB8", form("RGB8", {bmhd(3, 2, 25, 0, 4), chunk("BODY", {})}), IDP_OK},
        {"DEEP", form("DEEP", {dgbl(3, 2, 0), chunk("DBOD", {})}), IDP_OK},
        {"TVPP", form("TVPP", {dgbl(3, 2, 0), chunk("DBOD", {})}), IDP_OK},
        {"ILBM with compression 4", form("ILBM", {bmhd(3, 2, 24, 0, 4), chunk("BODY", {})}),
         IDP_ERR_UNKNOWN_FORMAT},
        {"DEEP without DGBL", form("DEEP", {dpel(truecolour::rgb8()), chunk("DBOD", {})}),
         IDP_ERR_UNKNOWN_FORMAT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(open(plugIn, c.file)->answer, c.answer);
    }
}

} // namespace
