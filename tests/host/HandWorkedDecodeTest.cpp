// RGFX, CD-i IMAG, HAM5/HAM7 and CAT pictures through the real DLL: description, the packed
// bitmap and the rows, with the whole file at hand and with a file that is still arriving (bytes
// not yet asked for hold filler, so a decode that read them would give other pixels).
#include <tuple>

#include "host/HostSupport.h"
#include "support/HandWorkedPictures.h"

namespace {

using namespace hosttest;
using hostfile::Delivery;
using host::get32;
using host::geti32;

// Each parameter pairs one picture with one delivery. The plug-in is a static member of HostTest,
// loaded once for the suite, so the cases share one module while each opens its own image.
class HandWorkedDecodeTest
    : public HostTest,
      public ::testing::WithParamInterface<std::tuple<handworked::Picture, Delivery>> {
  protected:
    const handworked::Picture& picture() const { return std::get<0>(GetParam()); }
    Delivery delivery() const { return std::get<1>(GetParam()); }
};

// The page decode and the row decode run one after the other on the same handle, so the case also
// requires that a finished page decode leaves the handle ready for a fresh start.
TEST_P(HandWorkedDecodeTest, DescribesAndDecodesByBothPaths) {
    const handworked::Picture& p = picture();
    const auto opened = open(plugIn, p.file, delivery());
    ASSERT_EQ(opened->answer, IDP_OK);

    // Filled with 0xAB, so a field the plug-in leaves unwritten reads as 0xABABABAB and fails its
    // comparison.
    Bytes info(64, kUntouched);
    ASSERT_EQ(plugIn.getPageInfo(opened->handle, 0, host::addr(info.data())), IDP_OK);
    EXPECT_EQ(geti32(info.data(), 0), p.colorKind);
    EXPECT_EQ(geti32(info.data(), 4), p.width);
    EXPECT_EQ(geti32(info.data(), 8), p.height);
    EXPECT_EQ(geti32(info.data(), 12), p.bitsPerSample);
    EXPECT_EQ(geti32(info.data(), 16), p.samplesPerPixel);

    const std::size_t stride = std::size_t(handworked::stride(p));
    // Palette entries take four bytes: 16 bytes make 4 colours. An empty palette gives 0, and the
    // pixels then begin right after the 40-byte header.
    const std::size_t colours = p.palette.size() / 4;
    const Page page = decodePage(plugIn, opened->handle);
    ASSERT_EQ(page.answer, IDP_OK);
    // Must stop the test when the block is short, because slice() does no bounds check. A larger
    // block passes, since GlobalSize may report more than was asked for.
    ASSERT_GE(page.block.size(), 40 + p.palette.size() + stride * std::size_t(p.height));
    EXPECT_EQ(geti32(page.block.data(), 4), p.width);
    EXPECT_EQ(geti32(page.block.data(), 8), p.height);
    EXPECT_EQ(host::get16(page.block.data(), 14), unsigned(p.bitCount));
    EXPECT_EQ(get32(page.block.data(), 32), colours);
    EXPECT_EQ(slice(page.block, 40, p.palette.size()), p.palette) << "colour table";
    // Rows are stored bottom-up: with a height of 3, picture row 0 is stored row 2 and starts at
    // pixels + 2 * stride.
    const std::size_t pixels = 40 + p.palette.size();
    for (int y = 0; y < p.height; ++y)
        EXPECT_EQ(slice(page.block, pixels + std::size_t(p.height - 1 - y) * stride, stride),
                  handworked::dibRow(p, y))
            << "page row " << y;
    EXPECT_LE(opened->file.valid, p.file.size());

    const Rows rows = decodeRows(plugIn, opened->handle);
    ASSERT_EQ(rows.startAnswer, IDP_OK);
    EXPECT_EQ(geti32(rows.start.data(), 28), p.bitCount);
    EXPECT_EQ(get32(rows.start.data(), 32), colours);
    EXPECT_EQ(slice(rows.start, 36, p.palette.size()), p.palette);
    // decodeRows takes its row count from the height in the start record, so this has to hold
    // before the loop indexes by p.height.
    ASSERT_EQ(rows.rows.size(), std::size_t(p.height));
    for (int y = 0; y < p.height; ++y) {
        EXPECT_EQ(rows.answers[std::size_t(y)], IDP_OK) << "row " << y;
        EXPECT_EQ(rows.rows[std::size_t(y)], handworked::dibRow(p, y)) << "step row " << y;
    }
    EXPECT_EQ(rows.extraAnswer, IDP_ERR_FAIL) << "a step after the last row";
}

// GoogleTest accepts only letters, digits and underscores here and needs unique names, so two
// pictures may not differ in punctuation alone. The cast keeps a negative char out of isalnum,
// where it would be undefined.
std::string caseName(const ::testing::TestParamInfo<HandWorkedDecodeTest::ParamType>& info) {
    std::string name = std::get<0>(info.param).name;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name + (std::get<1>(info.param) == Delivery::WholeFile ? "_WholeFile" : "_Arriving");
}

INSTANTIATE_TEST_SUITE_P(Family, HandWorkedDecodeTest,
                         ::testing::Combine(::testing::ValuesIn(handworked::all()),
                                            ::testing::Values(Delivery::WholeFile,
                                                              Delivery::Arriving)),
                         caseName);

// Damaged pictures of the new kinds answer their codes through the DLL as well.
using HandWorkedFailureTest = HostTest;

TEST_F(HandWorkedFailureTest, DamagedPicturesAnswerCodes) {
    namespace rg = handworked::rgfx;
    const Bytes pixels(12, 0x40);
    // The size word announces 12 bytes while the stream is built from only 9.
    const Bytes sized = iff::cat({iff::be32(12), handworked::zlibStream(Bytes(9, 0x40))});
    // Where open is not IDP_OK the loop never reads decode, so the IDP_OK there is only a filler.
    const struct {
        const char* name;
        Bytes file;
        std::int32_t open;
        std::int32_t decode;
    } cases[] = {
        {"RGFX XPK", iff::form("RGFX", {rg::rghd(2, 2, rg::kRgb24, 1), iff::chunk("RBOD", pixels)}),
         IDP_OK, IDP_ERR_UNSUPPORTED},
        {"RGFX stream short of the picture",
         iff::form("RGFX", {rg::rghd(2, 2, rg::kRgb24, 2), iff::chunk("RBOD", sized)}), IDP_OK,
         IDP_ERR_BAD_DATA},
        {"RGFX unknown pixel type",
         iff::form("RGFX", {rg::rghd(2, 2, 0x400, 0), iff::chunk("RBOD", pixels)}), IDP_ERR_UNKNOWN_FORMAT,
         IDP_OK},
        {"IMAG RGB555",
         iff::form("IMAG", {handworked::cdi::ihdr(2, 4, 2, 2, 16), iff::chunk("IDAT", pixels)}),
         IDP_OK, IDP_ERR_UNSUPPORTED},
        {"IMAG IDAT short",
         iff::form("IMAG", {handworked::cdi::ihdr(2, 4, 4, 4, 8), iff::chunk("IDAT", pixels)}), IDP_OK,
         IDP_ERR_BAD_DATA},
        {"CAT of a sound", iff::group("CAT ", "8SVX", {iff::form("8SVX", {})}), IDP_ERR_UNKNOWN_FORMAT,
         IDP_OK},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto opened = open(plugIn, c.file);
        // A mismatch here ends the whole test, so the cases after it do not run.
        ASSERT_EQ(opened->answer, c.open);
        if (c.open != IDP_OK)
            continue;
        EXPECT_EQ(decodePage(plugIn, opened->handle).answer, c.decode);
        const Rows rows = decodeRows(plugIn, opened->handle);
        // The code may come from the start or from a step. decodeRows keeps stepping after a
        // failure, so the last answer must still carry the code even if earlier rows succeeded.
        // back() needs at least one row.
        EXPECT_EQ(rows.startAnswer == IDP_OK ? rows.answers.back() : rows.startAnswer, c.decode);
    }
}

} // namespace
