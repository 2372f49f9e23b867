// Pictures with per-line palettes (SHAM, CTBL, PCHG, BEAM, RAST) through the exports: described
// as 24-bit colour from the open on, decoded to the colours their chunks give by the whole page
// and row by row, with the whole file there and with the file still arriving.
#include <tuple>

#include "host/HostSupport.h"
#include "host/Pictures.h"
#include "support/LinePalettePictures.h"

namespace {

using namespace hosttest;
using hostfile::Delivery;
using host::get16;
using host::get32;
using host::geti32;

class LinePaletteTest
    : public HostTest,
      public ::testing::WithParamInterface<std::tuple<linepal::Recipe, Delivery>> {
  protected:
    linepal::Picture picture() const {
        linepal::Recipe recipe = std::get<0>(GetParam());
        recipe.seed = pictures::seedOf(recipe.name);
        return linepal::make(recipe);
    }
    Delivery delivery() const { return std::get<1>(GetParam()); }
};

// The block: a 24-bit bitmap header without a colour table, then the rows bottom-up.
void expectPage(const linepal::Picture& p, const Page& page) {
    ASSERT_EQ(page.answer, IDP_OK);
    EXPECT_TRUE(page.freed);
    ASSERT_GE(page.block.size(), 40u);
    EXPECT_EQ(geti32(page.block.data(), 4), p.width);
    EXPECT_EQ(geti32(page.block.data(), 8), p.height);
    EXPECT_EQ(get16(page.block.data(), 14), 24u);
    EXPECT_EQ(get32(page.block.data(), 32), 0u) << "colour table entries";
    const std::vector<Bytes> rows = linepal::dibRows(p);
    const std::size_t stride = rows.empty() ? 0 : rows[0].size();
    ASSERT_GE(page.block.size(), 40 + stride * rows.size());
    for (std::size_t r = 0; r < rows.size(); ++r)
        EXPECT_EQ(slice(page.block, 40 + (rows.size() - 1 - r) * stride, stride), rows[r])
            << "row " << r;
}

TEST_P(LinePaletteTest, DescribedAsColourAndDecodedBothWays) {
    const linepal::Picture p = picture();
    const auto opened = open(plugIn, p.file, delivery());
    ASSERT_EQ(opened->answer, IDP_OK);
    const bool arriving = delivery() != Delivery::WholeFile;
    if (arriving) {
        EXPECT_EQ(opened->file.valid, p.bodyStart) << "the open reads up to the first stored row";
    }

    Bytes page(64, kUntouched);
    ASSERT_EQ(plugIn.getPageInfo(opened->handle, 0, host::addr(page.data())), IDP_OK);
    EXPECT_EQ(geti32(page.data(), 0), 1) << "colorKind RGB";
    EXPECT_EQ(geti32(page.data(), 12), p.ham ? 4 : 8) << "bits per sample";
    EXPECT_EQ(geti32(page.data(), 16), 3) << "samples per pixel";

    // Row by row first: each step asks for its own stored row and nothing more.
    const Rows rows = decodeRows(plugIn, opened->handle, &opened->file);
    if (arriving) {
        EXPECT_EQ(rows.validAfter, p.rowEnds);
    }
    ASSERT_EQ(rows.startAnswer, IDP_OK);
    EXPECT_EQ(geti32(rows.start.data(), 28), 24);
    EXPECT_EQ(get32(rows.start.data(), 32), 0u);
    EXPECT_EQ(rows.answers, std::vector<std::int32_t>(std::size_t(p.height), IDP_OK));
    EXPECT_EQ(rows.rows, linepal::dibRows(p));
    EXPECT_EQ(rows.extraAnswer, IDP_ERR_FAIL);

    expectPage(p, decodePage(plugIn, opened->handle));
}

std::string caseName(const ::testing::TestParamInfo<LinePaletteTest::ParamType>& info) {
    return std::string(std::get<0>(info.param).name) +
           (std::get<1>(info.param) == Delivery::WholeFile ? "_WholeFile" : "_Arriving");
}

INSTANTIATE_TEST_SUITE_P(Pictures, LinePaletteTest,
                         ::testing::Combine(::testing::ValuesIn(linepal::catalogue()),
                                            ::testing::Values(Delivery::WholeFile,
                                                              Delivery::Arriving)),
                         caseName);

// A damaged PCHG answers IDP_ERR_BAD_DATA at the row whose record runs past the chunk, by both
// paths, after the rows before it; a step asked again answers the same.
TEST_F(LinePaletteTest, RecordPastTheChunkIsBadData) {
    Bytes pchg = iff::pchg(0, 4, {{2, {{1, 0xF00}}}}, false, false);
    pchg[8 + 24] = 9; // line 2 claims 9 changes and holds 1
    const std::vector<std::uint32_t> values(16, 1);
    const Bytes file =
        iff::form("ILBM", {iff::bmhd(4, 4, 2), iff::cmap({{1, 2, 3}, {4, 5, 6}}), pchg,
                           iff::body(iff::planarRows(4, 4, 2, values), false)});
    const auto opened = open(plugIn, file, Delivery::Arriving);
    ASSERT_EQ(opened->answer, IDP_OK);
    EXPECT_EQ(decodePage(plugIn, opened->handle).answer, IDP_ERR_BAD_DATA);
    const Rows rows = decodeRows(plugIn, opened->handle);
    ASSERT_EQ(rows.startAnswer, IDP_OK);
    EXPECT_EQ(rows.answers, (std::vector<std::int32_t>{IDP_OK, IDP_OK, IDP_ERR_BAD_DATA, IDP_ERR_BAD_DATA}));
    EXPECT_EQ(rows.rows[1], (Bytes{6, 5, 4, 6, 5, 4, 6, 5, 4, 6, 5, 4}));
}

} // namespace
