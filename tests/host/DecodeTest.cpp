// Decoding through the exports: the packed bitmap of IDP_PageDecode and the rows of
// IDP_PageDecodeStart/Step, for every kind of picture, with a host that has the whole file
// and one whose file is still arriving.
#include <tuple>

#include "host/HostSupport.h"
#include "host/Pictures.h"

namespace {

using namespace hosttest;
using hostfile::Delivery;
using host::get16;
using host::get32;
using host::geti32;

constexpr std::uint32_t kHam = iff::kCamgHam;
constexpr std::uint32_t kEhb = iff::kCamgHalfBrite;

// name, chunky, width, height, planes, mask, rle, camg, colours, for4
const pictures::Case kCases[] = {
    {"OnePlaneW17Rle", false, 17, 5, 1, false, true, 0, 2},
    {"OnePlaneW33Mask", false, 33, 3, 1, true, false, 0, 2},
    {"OnePlaneNoColourMap", false, 9, 2, 1, false, false, 0, 0},
    {"TwoPlanes", false, 10, 3, 2, false, false, 0, 4},
    {"FourPlanesFor4", false, 10, 3, 4, false, true, 0, 16, true},
    {"FivePlanesMaskRle", false, 13, 4, 5, true, true, 0, 32},
    {"SevenPlanesNoColourMap", false, 3, 3, 7, false, false, 0, 0},
    {"EightPlanesRle", false, 40, 3, 8, false, true, 0, 256},
    {"HalfBrite", false, 11, 3, 6, false, true, kEhb, 32},
    {"HalfBriteLargeMap", false, 7, 2, 8, false, false, kEhb, 129},
    {"HalfBriteFullMap", false, 9, 3, 6, false, true, kEhb, 64},
    {"TrueColourW5Rle", false, 5, 3, 24, false, true, 0, 0},
    {"TrueColourMaskWithMap", false, 7, 2, 24, true, false, 0, 3},
    {"Ham6Rle", false, 10, 3, 6, false, true, kHam, 16},
    {"Ham6MaskShortMap", false, 21, 2, 6, true, false, kHam, 5},
    {"Ham8Rle", false, 17, 3, 8, false, true, kHam, 64},
    {"Ham8NoColourMap", false, 9, 2, 8, false, false, kHam, 0},
    {"Ham6HalfBrite", false, 8, 2, 6, false, false, kHam | kEhb, 16},
    {"ChunkyRle", true, 7, 3, 8, false, true, 0, 256},
    {"ChunkyMask", true, 6, 2, 8, true, false, 0, 256},
    {"ChunkyOnePlane", true, 5, 2, 1, false, false, 0, 2},
    {"ChunkyNoColourMap", true, 3, 2, 4, false, true, 0, 0},
    {"ChunkyHam8", true, 9, 2, 8, false, false, kHam, 64},
    {"ChunkyHam6Rle", true, 5, 2, 6, false, true, kHam, 16},
    {"WidthZero", false, 0, 3, 4, false, false, 0, 16},
    {"WidthZeroRle", false, 0, 2, 24, false, true, 0, 0},
    {"HeightZero", false, 8, 0, 4, false, false, 0, 16},
    {"HeightZeroOnePlane", false, 8, 0, 1, false, true, 0, 0},
};

// Travels to onProgress as the 32-bit user word, so it must outlive the decode call. Only the test
// that looks into the block while it is being filled sets picture and bitmap.
struct Progress {
    // Gets one entry per call, so its size is also the number of the current call.
    std::vector<std::int32_t> done;
    std::vector<std::int32_t> total;
    // Stays 0 if the callback is never called, as for a picture of height zero.
    std::uint32_t user = 0;
    int answerZeroAt = 0; // call number that cancels, 0: never
    const pictures::Picture* picture = nullptr;
    Bytes* bitmap = nullptr; // read during the call to see which rows are in the block
    // Filled only when bitmap is set. An entry of -1 means the block held something other than
    // finished top rows followed by zeros.
    std::vector<int> rowsWritten;
};

// The number of top rows already in the block, the rows after them still zero.
int rowsInBlock(const pictures::Picture& p, const std::uint8_t* dib) {
    // The pixels follow the 40-byte header and a colour table of 4 bytes an entry, so with 16
    // colours they start at 104.
    const std::uint8_t* pixels = dib + 40 + 4 * p.paletteCount;
    int written = 0;
    // Rows are stored bottom-up: in a picture of height 4, row 0 lies three strides into the
    // pixels and row 3 at their start.
    for (int r = 0; r < p.height; ++r) {
        const Bytes row(pixels + std::size_t(p.height - 1 - r) * p.stride,
                        pixels + std::size_t(p.height - r) * p.stride);
        // Requiring written == r allows no gaps: a finished row below an unfinished one is not
        // counted and, not being zero, gives -1. A picture row of zeros would match before it was
        // decoded, so the tests that use this first assert that every row has a nonzero byte.
        if (row == p.rows[std::size_t(r)] && written == r)
            ++written;
        else if (!allBytes(row, 0, row.size(), 0))
            return -1;
    }
    return written;
}

// Gets its state from the user word, since a plain function pointer carries none. Answering 1 lets
// the decode go on and 0 cancels it.
std::int32_t __stdcall onProgress(std::uint32_t user, std::int32_t done, std::int32_t total) {
    Progress& progress = *host::ptr<Progress>(user);
    progress.user = user;
    progress.done.push_back(done);
    progress.total.push_back(total);
    if (progress.bitmap != nullptr) {
        // The word at offset 4 of the page record is a global memory handle and not an address. It
        // has to be locked for reading, and is unlocked again before the decode continues.
        const auto* dib = static_cast<const std::uint8_t*>(
            GlobalLock(host::ptr<void>(get32(progress.bitmap->data(), 4))));
        progress.rowsWritten.push_back(rowsInBlock(*progress.picture, dib));
        GlobalUnlock(host::ptr<void>(get32(progress.bitmap->data(), 4)));
    }
    // This call is already in the list, so the first one sees a size of 1. That is why an
    // answerZeroAt of 0 never cancels.
    return int(progress.done.size()) == progress.answerZeroAt ? 0 : 1;
}

// Reads the fields of a BITMAPINFOHEADER by byte offset. The height must be positive, which is
// what marks the rows as bottom-up. A failed ASSERT here leaves only this helper, so a caller has
// to check sizes again before it reads further.
void expectHeader(const pictures::Picture& p, const Bytes& dib) {
    ASSERT_GE(dib.size(), 40u);
    EXPECT_EQ(get32(dib.data(), 0), 40u);
    EXPECT_EQ(geti32(dib.data(), 4), p.width);
    EXPECT_EQ(geti32(dib.data(), 8), p.height);
    EXPECT_EQ(get16(dib.data(), 12), 1u);
    EXPECT_EQ(get16(dib.data(), 14), unsigned(p.bitCount));
    // The upper bound is exclusive: bytes 16 to 31 are the four 32-bit fields named in the
    // message.
    EXPECT_TRUE(allBytes(dib, 16, 32, 0)) << "compression, image size, resolution";
    EXPECT_EQ(get32(dib.data(), 32), p.paletteCount);
    EXPECT_EQ(get32(dib.data(), 36), 0u);
    ASSERT_GE(dib.size(), 40 + p.table.size());
    EXPECT_EQ(slice(dib, 40, p.table.size()), p.table) << "colour table";
}

// The block of a finished decode: header, colour table, rows bottom-up, nothing short.
void expectPage(const pictures::Picture& p, const Page& page) {
    EXPECT_EQ(page.answer, p.height == 0 ? IDP_ERR_FAIL : IDP_OK);
    EXPECT_EQ(get32(page.bitmap.data(), 0), kUntouchedWord);
    EXPECT_EQ(get32(page.bitmap.data(), 8), 0u);
    EXPECT_TRUE(page.freed);
    EXPECT_GE(page.blockSize, p.blockSize);
    expectHeader(p, page.block);
    const std::size_t pixels = 40 + 4 * std::size_t(p.paletteCount);
    ASSERT_GE(page.block.size(), pixels + std::size_t(p.stride) * std::size_t(p.height));
    for (int r = 0; r < p.height; ++r)
        EXPECT_EQ(slice(page.block, pixels + std::size_t(p.height - 1 - r) * p.stride, p.stride),
                  p.rows[std::size_t(r)])
            << "row " << r;
}

void expectRows(const pictures::Picture& p, const Rows& rows) {
    ASSERT_EQ(rows.startAnswer, IDP_OK);
    EXPECT_EQ(get32(rows.start.data(), 0), 1u);
    EXPECT_TRUE(allBytes(rows.start, 4, 20, kUntouched));
    EXPECT_EQ(geti32(rows.start.data(), 20), p.width);
    EXPECT_EQ(geti32(rows.start.data(), 24), p.height);
    EXPECT_EQ(geti32(rows.start.data(), 28), p.bitCount);
    EXPECT_EQ(get32(rows.start.data(), 32), p.paletteCount);
    EXPECT_EQ(slice(rows.start, 36, p.startPalette.size()), p.startPalette);
    EXPECT_TRUE(allBytes(rows.start, 36 + p.startPalette.size(), 1060, kUntouched));
    ASSERT_EQ(rows.rows.size(), std::size_t(p.height));
    for (int r = 0; r < p.height; ++r) {
        const Bytes& band = rows.bands[std::size_t(r)];
        EXPECT_EQ(rows.answers[std::size_t(r)], IDP_OK) << "row " << r;
        EXPECT_EQ(get32(band.data(), 0), kUntouchedWord);
        const std::int32_t rect[4] = {geti32(band.data(), 4), geti32(band.data(), 8),
                                      geti32(band.data(), 12), geti32(band.data(), 16)};
        EXPECT_EQ(rect[0], 0);
        EXPECT_EQ(rect[1], r);
        EXPECT_EQ(rect[2], p.width);
        EXPECT_EQ(rect[3], r + 1);
        EXPECT_NE(get32(band.data(), 20), 0u);
        for (std::size_t offset : {24u, 32u}) {
            EXPECT_EQ(geti32(band.data(), offset), r + 1);
            EXPECT_EQ(geti32(band.data(), offset + 4), p.height);
        }
        EXPECT_EQ(rows.rows[std::size_t(r)], p.rows[std::size_t(r)]) << "row " << r;
    }
    EXPECT_EQ(rows.extraAnswer, IDP_ERR_FAIL) << "a step after the last row";
    EXPECT_TRUE(allBytes(rows.extraBand, 0, 40, kUntouched));
    EXPECT_EQ(rows.stopAnswer, IDP_OK);
}

// Each test runs once for every pair of a picture recipe and a way the file is delivered.
class DecodeTest : public HostTest,
                   public ::testing::WithParamInterface<std::tuple<pictures::Case, Delivery>> {
  protected:
    const pictures::Case& recipe() const { return std::get<0>(GetParam()); }
    Delivery delivery() const { return std::get<1>(GetParam()); }
};

TEST_P(DecodeTest, WholePageThenRowsThenWholePageAgain) {
    const pictures::Picture p = pictures::make(recipe());
    const auto opened = open(plugIn, p.file, delivery());
    ASSERT_EQ(opened->answer, IDP_OK);

    Progress progress;
    const Page page = decodePage(plugIn, opened->handle, onProgress, host::addr(&progress));
    expectPage(p, page);
    std::vector<std::int32_t> done;
    for (int r = 1; r <= p.height; ++r)
        done.push_back(r);
    EXPECT_EQ(progress.done, done);
    EXPECT_EQ(progress.total, std::vector<std::int32_t>(done.size(), p.height));
    if (!done.empty()) {
        EXPECT_EQ(progress.user, host::addr(&progress));
    }
    if (delivery() != Delivery::WholeFile) {
        EXPECT_EQ(opened->file.valid, p.height == 0 ? p.bodyStart : p.rowEnds.back())
            << "asked for bytes beyond the last row";
    }

    Bytes band(40, kUntouched);
    EXPECT_EQ(plugIn.pageDecodeStep(opened->handle, host::addr(band.data())), IDP_ERR_FAIL)
        << "a step after a whole-page decode";
    EXPECT_TRUE(allBytes(band, 0, 40, kUntouched));

    expectRows(p, decodeRows(plugIn, opened->handle));
    expectPage(p, decodePage(plugIn, opened->handle));
}

TEST_P(DecodeTest, RowsAskForEachRowsBytesOnlyAndRepeat) {
    const pictures::Picture p = pictures::make(recipe());
    const auto opened = open(plugIn, p.file, delivery());
    ASSERT_EQ(opened->answer, IDP_OK);

    Bytes band(40, kUntouched);
    EXPECT_EQ(plugIn.pageDecodeStep(opened->handle, host::addr(band.data())), IDP_ERR_FAIL)
        << "a step before any start";
    EXPECT_TRUE(allBytes(band, 0, 40, kUntouched));

    const Rows rows = decodeRows(plugIn, opened->handle, &opened->file);
    expectRows(p, rows);
    if (delivery() != Delivery::WholeFile) {
        EXPECT_EQ(rows.validAfter, p.rowEnds) << "bytes asked for by each step";
    }
    expectRows(p, decodeRows(plugIn, opened->handle));
}

// GoogleTest wants each name to be unique and made of letters, digits and underscores. Each recipe
// is used twice, and the suffix tells the two apart.
std::string caseName(const ::testing::TestParamInfo<DecodeTest::ParamType>& info) {
    return std::string(std::get<0>(info.param).name) +
           (std::get<1>(info.param) == Delivery::WholeFile ? "_WholeFile" : "_Arriving");
}

// 28 recipes with 2 deliveries give 56 instances of each parameterised test.
INSTANTIATE_TEST_SUITE_P(Pictures, DecodeTest,
                         ::testing::Combine(::testing::ValuesIn(kCases),
                                            ::testing::Values(Delivery::WholeFile,
                                                              Delivery::Arriving)),
                         caseName);

using ProgressTest = HostTest;

// Each call comes before its row: the rows above it are in the block, it and the rest not yet.
TEST_F(ProgressTest, EachCallComesBeforeItsRow) {
    const pictures::Picture p = pictures::make({"Progress", false, 6, 4, 24, false, true, 0, 0});
    for (const Bytes& row : p.rows)
        ASSERT_FALSE(allBytes(row, 0, row.size(), 0)) << "every row must differ from zero";
    const auto opened = open(plugIn, p.file);
    ASSERT_EQ(opened->answer, IDP_OK);
    Progress progress;
    progress.picture = &p;
    Page page;
    // The callback reads the block through the PageBitmap the plug-in fills before the rows.
    Bytes params(44, 0);
    host::put32(params.data(), 36, host::addr(reinterpret_cast<void*>(&onProgress)));
    host::put32(params.data(), 40, host::addr(&progress));
    progress.bitmap = &page.bitmap;
    host::put32(page.bitmap.data(), 4, 0);
    ASSERT_EQ(plugIn.pageDecode(opened->handle, host::addr(params.data()),
                                host::addr(page.bitmap.data())),
              IDP_OK);
    EXPECT_EQ(progress.rowsWritten, (std::vector<int>{0, 1, 2, 3}));
    const HGLOBAL block = host::ptr<void>(get32(page.bitmap.data(), 4));
    EXPECT_EQ(rowsInBlock(p, static_cast<const std::uint8_t*>(GlobalLock(block))), 4);
    GlobalUnlock(block);
    EXPECT_EQ(GlobalFree(block), nullptr);
}

// A callback answering 0 on call k: the k - 1 rows above are decoded, the rest stay zero.
TEST_F(ProgressTest, CancelStopsBeforeTheRow) {
    const pictures::Picture p = pictures::make({"Cancel", false, 9, 4, 5, false, true, 0, 32});
    for (const Bytes& row : p.rows)
        ASSERT_FALSE(allBytes(row, 0, row.size(), 0)) << "every row must differ from zero";
    for (int cancelAt : {1, 3}) {
        SCOPED_TRACE(cancelAt);
        const auto opened = open(plugIn, p.file);
        ASSERT_EQ(opened->answer, IDP_OK);
        Progress progress;
        progress.answerZeroAt = cancelAt;
        const Page page = decodePage(plugIn, opened->handle, onProgress, host::addr(&progress));
        EXPECT_EQ(page.answer, IDP_ERR_ABORTED);
        EXPECT_EQ(int(progress.done.size()), cancelAt);
        EXPECT_EQ(get32(page.bitmap.data(), 8), 0u);
        EXPECT_TRUE(page.freed);
        expectHeader(p, page.block);
        EXPECT_EQ(rowsInBlock(p, page.block.data()), cancelAt - 1);
    }
}

// Pictures that open but whose decode set-up refuses them: nothing allocated, nothing written.
using DecodeFailureTest = HostTest;

TEST_F(DecodeFailureTest, RefusedPicturesWriteNothing) {
    const Bytes rgba = iff::group("FOR4", "TBMP", {iff::chunk("RGBA", Bytes(16, 7))});
    const struct {
        const char* name;
        Bytes file;
        std::int32_t answer;
    } cases[] = {
        {"CIMG without colour channels", iff::group("FOR4", "CIMG", {iff::tbhd(2, 2), rgba}),
         IDP_ERR_UNSUPPORTED},
        {"BMHD and TBHD",
         iff::form("ILBM", {iff::bmhd(2, 2, 4), iff::tbhd(2, 2), iff::body({Bytes(16)}, false)}),
         IDP_ERR_UNSUPPORTED},
        {"chunky 24 planes", iff::form("PBM ", {iff::bmhd(2, 1, 24), iff::body({Bytes(6)}, false)}),
         IDP_ERR_UNSUPPORTED},
        {"0 planes", iff::form("ILBM", {iff::bmhd(8, 2, 0), iff::body({Bytes(2)}, false)}),
         IDP_ERR_BAD_DATA},
        {"true colour 65535 square",
         iff::form("ILBM", {iff::bmhd(65535, 65535, 24), iff::body({}, false)}), IDP_ERR_BAD_DATA},
        {"8 planes 65535 square",
         iff::form("ILBM", {iff::bmhd(65535, 65535, 8), iff::body({}, false)}), IDP_ERR_BAD_DATA},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto opened = open(plugIn, c.file);
        ASSERT_EQ(opened->answer, IDP_OK);
        const Page page = decodePage(plugIn, opened->handle);
        EXPECT_EQ(page.answer, c.answer);
        EXPECT_EQ(get32(page.bitmap.data(), 4), 0u) << "a block was handed over";
        EXPECT_TRUE(allBytes(page.bitmap, 8, 12, kUntouched));
        const Rows rows = decodeRows(plugIn, opened->handle);
        EXPECT_EQ(rows.startAnswer, c.answer);
        EXPECT_TRUE(allBytes(rows.start, 0, rows.start.size(), kUntouched));
        Bytes band(40, kUntouched);
        EXPECT_EQ(plugIn.pageDecodeStep(opened->handle, host::addr(band.data())), IDP_ERR_FAIL);
        EXPECT_TRUE(allBytes(band, 0, 40, kUntouched));
    }
}

// A literal run longer than its row: the first row fails as bad data on both paths.
TEST_F(DecodeFailureTest, LiteralRunPastTheRowIsBadData) {
    const Bytes file =
        iff::form("ILBM", {iff::bmhd(8, 2, 4, 0, 1),
                           iff::chunk("BODY", iff::cat({Bytes{8}, Bytes(20, 0x33)}))});
    const auto opened = open(plugIn, file);
    ASSERT_EQ(opened->answer, IDP_OK);
    EXPECT_EQ(decodePage(plugIn, opened->handle).answer, IDP_ERR_BAD_DATA);
    const Rows rows = decodeRows(plugIn, opened->handle);
    ASSERT_EQ(rows.startAnswer, IDP_OK);
    EXPECT_EQ(rows.answers.front(), IDP_ERR_BAD_DATA);
}

} // namespace
