// Maya IFF pictures through the exports: the 24-bit packed bitmap and the rows of a tiled
// picture, with a host that has the whole file and one whose file is still arriving; a cancel
// inside a band; files that end inside their tiles.
#include <tuple>

#include "host/HostSupport.h"
#include "support/MayaBuilder.h"

namespace {

using namespace hosttest;
using hostfile::Delivery;
using host::get16;
using host::get32;
using host::geti32;

// One picture and its tile layout. sampleBytes is the width of one stored sample, 1 or 2; the
// decoded page has 24 bits per pixel either way.
struct MayaCase {
    const char* name;
    int width, height, channels, sampleBytes;
    int tileWidth, tileHeight;
    bool compress;
    maya::Order order;
};

// The sizes leave partial tiles at the edges: 67 columns in tiles of 64 leave a second tile 3
// wide, and 19 by 11 in tiles of 8 by 4 gives three across and three down, the last ones 3 wide
// and 3 high. The names become part of test names, so they must be unique and hold only letters,
// digits or underscores.
const MayaCase kCases[] = {
    {"Rgb8RunLength", 67, 45, 3, 1, 64, 64, true, maya::Order::Maya},
    {"Rgba16Raw", 19, 11, 4, 2, 8, 4, false, maya::Order::Scattered},
    {"Rgb16RunLengthFromTheTop", 23, 9, 3, 2, 5, 3, true, maya::Order::Reversed},
    {"Rgba8OnePixel", 1, 1, 4, 1, 64, 64, true, maya::Order::Maya},
};

// needed counts the leading file bytes a full decode depends on: a file one byte shorter must fail
// to read. rows holds the expected DIB rows, top first, stride bytes each.
struct Picture {
    Bytes file;
    std::size_t needed = 0;
    std::vector<Bytes> rows;
    std::uint32_t stride = 0;
};

Picture make(const MayaCase& c) {
    // The seed comes from the size alone, so a case gets the same pixels on every run: 67 by 45
    // gives 67 * 131 + 45 = 8822.
    const maya::Image im = maya::image(c.width, c.height, c.channels, c.sampleBytes,
                                       std::uint32_t(c.width * 131 + c.height));
    const maya::File f =
        maya::file(im, maya::tiling(c.tileWidth, c.tileHeight, c.compress, c.order));
    // The values follow the order of Picture's members; reordering the struct means reordering
    // them here.
    return {f.bytes, f.needed, maya::dibRows(im), hostfile::dibStride(c.width, 24)};
}

// Checks the header by its byte offsets, then the pixels. A failed ASSERT returns from this helper
// only, so the calling test carries on.
void expectPage(const Picture& p, const Page& page, int width, int height) {
    ASSERT_EQ(page.answer, IDP_OK);
    EXPECT_TRUE(page.freed);
    // A larger block is accepted; a smaller one must stop here, before the slices below reach past
    // its end.
    ASSERT_GE(page.block.size(), 40 + std::size_t(p.stride) * std::size_t(height));
    EXPECT_EQ(get32(page.block.data(), 0), 40u);
    EXPECT_EQ(geti32(page.block.data(), 4), width);
    EXPECT_EQ(geti32(page.block.data(), 8), height);
    EXPECT_EQ(get16(page.block.data(), 14), 24u);
    EXPECT_EQ(get32(page.block.data(), 32), 0u) << "no colour table";
    // DIB rows lie bottom up. With 45 rows of 204 bytes (67 pixels padded to four bytes), row 0
    // starts at 40 + 44 * 204 = 9016 and row 44 at 40.
    for (int r = 0; r < height; ++r)
        EXPECT_EQ(slice(page.block, 40 + std::size_t(height - 1 - r) * p.stride, p.stride),
                  p.rows[std::size_t(r)])
            << "row " << r;
}

class MayaDecodeTest : public HostTest,
                       public ::testing::WithParamInterface<std::tuple<MayaCase, Delivery>> {};

TEST_P(MayaDecodeTest, WholePageAndRowsGiveTheTilesPixels) {
    const MayaCase& c = std::get<0>(GetParam());
    const Picture p = make(c);
    const auto opened = open(plugIn, p.file, std::get<1>(GetParam()));
    ASSERT_EQ(opened->answer, IDP_OK);
    // Filled with a marker beforehand, so a field the export leaves unwritten doesn't pass as a
    // zero.
    Bytes page(64, kUntouched);
    ASSERT_EQ(plugIn.getPageInfo(opened->handle, 0, host::addr(page.data())), IDP_OK);
    EXPECT_EQ(geti32(page.data(), 0), 0) << "described by the TBHD alone";
    // 8 and 3 are expected of every case, including those with 16-bit samples or a fourth channel.
    EXPECT_EQ(geti32(page.data(), 12), 8);
    EXPECT_EQ(geti32(page.data(), 16), 3);

    expectPage(p, decodePage(plugIn, opened->handle), c.width, c.height);
    // Only a file that arrives on demand shows how far the decode reached. The count is held
    // between two bounds, so reading ahead is allowed but stopping short of the needed bytes is
    // not.
    if (std::get<1>(GetParam()) == Delivery::Arriving) {
        EXPECT_LE(opened->file.valid, p.file.size());
        EXPECT_GE(opened->file.valid, p.needed);
    }

    const Rows rows = decodeRows(plugIn, opened->handle);
    ASSERT_EQ(rows.startAnswer, IDP_OK);
    EXPECT_EQ(geti32(rows.start.data(), 28), 24);
    EXPECT_EQ(get32(rows.start.data(), 32), 0u);
    // Comparing whole vectors also checks the number of steps: exactly one IDP_OK for each row.
    EXPECT_EQ(rows.answers, std::vector<std::int32_t>(std::size_t(c.height), IDP_OK));
    EXPECT_EQ(rows.rows, p.rows);
    EXPECT_EQ(rows.extraAnswer, IDP_ERR_FAIL);
    // The page is decoded again on the same handle to show that a finished row-by-row pass leaves
    // nothing behind that alters it.
    expectPage(p, decodePage(plugIn, opened->handle), c.width, c.height);
}

std::string caseName(const ::testing::TestParamInfo<MayaDecodeTest::ParamType>& info) {
    return std::string(std::get<0>(info.param).name) +
           (std::get<1>(info.param) == Delivery::WholeFile ? "_WholeFile" : "_Arriving");
}

INSTANTIATE_TEST_SUITE_P(Pictures, MayaDecodeTest,
                         ::testing::Combine(::testing::ValuesIn(kCases),
                                            ::testing::Values(Delivery::WholeFile,
                                                              Delivery::Arriving)),
                         caseName);

struct Cancel {
    int answerZeroAt = 0;
    int calls = 0;
};

// Calls are counted from 1 and only call number answerZeroAt gets 0, the answer that cancels. With
// 4, calls 1 to 3 answer 1. user carries the address of the Cancel, which must outlive the decode.
std::int32_t __stdcall cancelling(std::uint32_t user, std::int32_t, std::int32_t) {
    Cancel& c = *host::ptr<Cancel>(user);
    return ++c.calls == c.answerZeroAt ? 0 : 1;
}

using MayaProgressTest = HostTest;

// One band of 8 rows is decoded at its first row, yet a cancel before row 3 leaves rows 3 to 7
// of the block unwritten.
TEST_F(MayaProgressTest, CancelInsideABandLeavesTheRestUnwritten) {
    // The tile is as large as the picture, so all 8 rows come from one tile.
    const Picture p = make({"OneBand", 6, 8, 3, 1, 6, 8, true, maya::Order::Maya});
    const auto opened = open(plugIn, p.file);
    ASSERT_EQ(opened->answer, IDP_OK);
    Cancel cancel{4};
    const Page page = decodePage(plugIn, opened->handle, cancelling, host::addr(&cancel));
    EXPECT_EQ(page.answer, IDP_ERR_ABORTED);
    for (int r = 0; r < 8; ++r) {
        // Stride is 20 here (6 pixels, 18 bytes, padded), so row 3 starts at 40 + 4 * 20 = 120 and
        // the unwritten rows fill bytes 40 to 139.
        const Bytes row = slice(page.block, 40 + std::size_t(7 - r) * p.stride, p.stride);
        if (r < 3)
            EXPECT_EQ(row, p.rows[std::size_t(r)]) << "row " << r;
        else
            EXPECT_TRUE(allBytes(row, 0, row.size(), 0)) << "row " << r;
    }
}

using MayaFailureTest = HostTest;

// A file cut inside its tiles and a host that stops delivering both answer a read failure on
// both paths; a TBHD without colour channels is refused before anything is allocated.
TEST_F(MayaFailureTest, CutTilesAndUnsupportedChannels) {
    const Picture p = make({"Cut", 30, 20, 4, 1, 16, 8, true, maya::Order::Maya});
    const Bytes cut(p.file.begin(), p.file.begin() + long(p.needed - 1));
    // Both files are opened before the first pass, and both stay open until the loop ends.
    for (const auto& opened :
         {open(plugIn, cut, Delivery::Arriving),
          open(plugIn, p.file, Delivery::RefusePast, std::uint32_t(p.needed - 1))}) {
        // Opening and starting succeed despite the lost byte; the failure shows only once pixels
        // are asked for, and then at the very first row.
        ASSERT_EQ(opened->answer, IDP_OK);
        EXPECT_EQ(decodePage(plugIn, opened->handle).answer, IDP_ERR_READ);
        const Rows rows = decodeRows(plugIn, opened->handle);
        ASSERT_EQ(rows.startAnswer, IDP_OK);
        EXPECT_EQ(rows.answers.front(), IDP_ERR_READ);
    }

    Bytes zOnly = p.file;
    // 12 bytes of group header, 8 of chunk header, then byte 15 of the data: offset 35. This
    // relies on the TBHD being the first chunk. Overwriting the whole byte clears the colour bits
    // too.
    zOnly[12 + 8 + 15] = std::uint8_t(maya::kZBuffer); // the low byte of the TBHD's flags
    const auto opened = open(plugIn, zOnly);
    ASSERT_EQ(opened->answer, IDP_OK);
    const Page page = decodePage(plugIn, opened->handle);
    EXPECT_EQ(page.answer, IDP_ERR_UNSUPPORTED);
    EXPECT_EQ(get32(page.bitmap.data(), 4), 0u) << "a block was handed over";
}

} // namespace
