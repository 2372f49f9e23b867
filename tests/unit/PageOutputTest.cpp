// Decode set-up and page output: geometry, the packed bitmap, progress, cancel and steps.
#include <gtest/gtest.h>

#include <cstring>

#include "decode/DecodePlan.h"
#include "handle/IffDecoder.h"
#include "kinds/KindTable.h"
#include "kinds/bitplanes/ColourTable.h"
#include "quorvane/Exports.h"
#include "support/NativeHost.h"
#include "unit/DecodeFixtures.h"

namespace {

using namespace iff;
using fixtures::Picture;

// The top byte is widened to unsigned before its shift, because as an int a value of 128 or more
// would be shifted into the sign bit. The lower three bytes fill at most 24 bits, so they can be
// joined as int.
std::uint32_t le32(const std::uint8_t* p) {
    return std::uint32_t(p[0] | p[1] << 8 | p[2] << 16) | std::uint32_t(p[3]) << 24;
}

// Entry i is (255 - i, i, 3i), so red, green and blue differ in nearly every entry and a swapped
// channel shows up in a comparison. The casts wrap past 255: entry 86 has blue 258 - 256 = 2.
std::vector<Rgb> ramp(int n) {
    std::vector<Rgb> c;
    for (int i = 0; i < n; ++i)
        c.push_back({std::uint8_t(255 - i), std::uint8_t(i), std::uint8_t(i * 3)});
    return c;
}

// Opens `file` over `host` and hands back the decoder behind the handle.
struct Opened {
    // The two pointers are null before this body runs. The tests declare the host before the
    // Opened, so it is destroyed after the handle has been closed.
    explicit Opened(NativeHost& host) {
        answer = IDP_OpenImage(&host.source, &handle);
        decoder = static_cast<IffDecoder*>(handle);
    }
    // Runs after a refused open as well, where the handle may still be null; closing a null handle
    // answers IDP_OK.
    ~Opened() { IDP_CloseImage(handle); }
    ImageHandle handle = nullptr;
    IffDecoder* decoder = nullptr;
    IdpResult answer;
};

// One row of the table below. Rows that expect an error stop after `answer`; the numbers then stay
// 0 and are not compared.
struct Geometry {
    const char* name;
    Bytes file;
    // What planning and preparing answer, not the open: opening has to succeed for every row of
    // the table.
    IdpResult answer;
    // For 10 pixels in 4 planes: a plane row is padded to 16 bits, so 2 bytes; the body row is 4 *
    // 2 = 8; the output row is 10 bytes padded to a multiple of 4, so 12. The row buffer is the
    // larger of body row and stride, here 12, but 8 for 17 pixels with a mask, where the body row
    // is 8 and the stride 4.
    std::int32_t bits = 0, samples = 0, planeRow = 0, bodyRow = 0, stride = 0, rowBuffer = 0;
    // Colours in the output table. Half-brite doubles 32 to 64, but 129 colours stay 129, as 258
    // would not fit an 8-bit index. Pictures with three samples a pixel expect 0.
    std::int32_t palette = 0;
};

TEST(DecodeSetup, GeometryOfEachKindOfPicture) {
    const Bytes body = chunk("BODY", {});
    // The last two rows test size limits. At 65535 x 65535 with 8 bits, the stride is 65536 and
    // the rows need 4,294,901,760 bytes, which still fits 32 unsigned bits but not a signed 32-bit
    // count. With both 0x800 and 0x80 set, the expected geometry is that of HAM alone.
    const Geometry cases[] = {
        {"10 wide, 4 planes", form("ILBM", {bmhd(10, 1, 4), cmap(ramp(16)), body}), IDP_OK, 8, 1, 2,
         8, 12, 12, 16},
        {"17 wide, 1 plane and mask", form("ILBM", {bmhd(17, 1, 1, 1), cmap(ramp(2)), body}),
         IDP_OK, 1, 1, 4, 8, 4, 8, 2},
        {"33 wide, 1 plane", form("ILBM", {bmhd(33, 1, 1), cmap(ramp(2)), body}), IDP_OK, 1, 1, 6,
         6, 8, 8, 2},
        {"half-brite", form("ILBM", {bmhd(320, 1, 5), cmap(ramp(32)), camg(0x80), body}), IDP_OK, 8,
         1, 40, 200, 320, 320, 64},
        {"half-brite, 129 colours",
         form("ILBM", {bmhd(8, 1, 8), cmap(ramp(129)), camg(0x80), body}), IDP_OK, 8, 1, 2, 16, 8,
         16, 129},
        {"5 wide, 24 planes", form("ILBM", {bmhd(5, 1, 24), body}), IDP_OK, 8, 3, 2, 48, 16, 48, 0},
        {"HAM6", form("ILBM", {bmhd(320, 1, 6), cmap(ramp(16)), camg(0x800), body}), IDP_OK, 8, 3,
         40, 240, 960, 960, 0},
        {"HAM6 and half-brite", form("ILBM", {bmhd(320, 1, 6), cmap(ramp(16)), camg(0x880), body}),
         IDP_OK, 8, 3, 40, 240, 960, 960, 0},
        {"width 0", form("ILBM", {bmhd(0, 4, 4), cmap(ramp(16)), body}), IDP_OK, 8, 1, 0, 0, 0, 0,
         16},
        {"no colour map: grey ramp", form("ILBM", {bmhd(4, 1, 3), body}), IDP_OK, 8, 1, 2, 6, 4, 6,
         8},
        {"12 planes: 4 bits a component", form("ILBM", {bmhd(4, 1, 12), body}), IDP_OK, 8, 3, 2, 24,
         12, 24, 0},
        {"12 planes through a colour map", form("ILBM", {bmhd(4, 1, 12), cmap(ramp(300)), body}),
         IDP_OK, 8, 3, 2, 24, 12, 24, 0},
        {"17 planes", form("ILBM", {bmhd(4, 1, 17), body}), IDP_ERR_UNSUPPORTED},
        {"chunky, 1 plane", form("PBM ", {bmhd(5, 1, 1), cmap(ramp(2)), body}), IDP_OK, 8, 1, 2, 2,
         8, 8, 2},
        {"0 planes", form("ILBM", {bmhd(4, 4, 0), body}), IDP_ERR_BAD_DATA},
        {"0 planes and a mask", form("ILBM", {bmhd(4, 4, 0, 1), body}), IDP_ERR_BAD_DATA},
        {"TBHD", group("FOR4", "CIMG", {tbhd(4, 4), body}), IDP_ERR_UNSUPPORTED},
        {"BMHD then TBHD", form("ILBM", {bmhd(4, 4, 1), tbhd(4, 4), body}), IDP_ERR_UNSUPPORTED},
        {"TBHD width of 2^31", group("FOR4", "CIMG", {tbhd(0x80000000u, 1), body}),
         IDP_ERR_UNSUPPORTED},
        {"chunky true colour", form("PBM ", {bmhd(4, 4, 24), body}), IDP_ERR_UNSUPPORTED},
        {"65535 x 65535 x 24", form("ILBM", {bmhd(65535, 65535, 24), body}), IDP_ERR_BAD_DATA},
        {"65535 x 65535 x 8", form("ILBM", {bmhd(65535, 65535, 8), body}), IDP_ERR_BAD_DATA},
    };
    for (const Geometry& c : cases) {
        SCOPED_TRACE(c.name);
        NativeHost host(c.file);
        Opened image(host);
        // Even pictures that cannot be decoded must open, so that their description can be read;
        // the refusal comes only from the plan.
        ASSERT_EQ(image.answer, IDP_OK);
        // The plan comes from the description alone: the host is not asked for anything.
        const std::size_t callsBefore = host.calls.size();
        DecodePlan plan;
        ASSERT_EQ(planDecode(image.decoder->description(), plan).code(), c.answer);
        EXPECT_EQ(host.calls.size(), callsBefore);
        // prepareDecode must answer the same code as planDecode and leave no row source behind.
        if (c.answer != IDP_OK) {
            EXPECT_EQ(image.decoder->prepareDecode().code(), c.answer);
            EXPECT_EQ(image.decoder->rowSource(), nullptr);
            continue;
        }
        EXPECT_EQ(plan.output.bitsPerSample, c.bits);
        EXPECT_EQ(plan.output.samplesPerPixel, c.samples);
        EXPECT_EQ(plan.planeRowBytes, c.planeRow);
        EXPECT_EQ(plan.bodyRowBytes, c.bodyRow);
        EXPECT_EQ(plan.stride, c.stride);
        EXPECT_EQ(plan.rowBufferSize, c.rowBuffer);
        EXPECT_EQ(plan.paletteCount, c.palette);
    }
}

TEST(DecodeSetup, PaletteFromTheColourMap) {
    // Five planes could address 32 colours, yet the map holds only two. The half-bright copies
    // follow the map directly, as entries 2 and 3.
    const Bytes file = form("ILBM", {bmhd(4, 1, 5), cmap({{0xFF, 0x81, 0x00}, {1, 2, 3}}),
                                     camg(0x80), chunk("BODY", Bytes(2))});
    NativeHost host(file);
    Opened image(host);
    ASSERT_EQ(image.decoder->prepareDecode().code(), IDP_OK);
    std::uint8_t table[1024];
    // The filler shows how far buildPalette writes: byte 16, just past the four entries, must
    // still be 0xEE.
    std::memset(table, 0xEE, sizeof table);
    ASSERT_EQ(buildPalette(image.decoder->description(), image.decoder->decodePlan(), table).code(),
              IDP_OK);
    // Entries are stored blue, green, red, 0. Halving rounds down: FF 81 00 becomes 7F 40 00, and
    // 1 2 3 becomes 0 1 1.
    EXPECT_EQ(Bytes(table, table + 17),
              (Bytes{0x00, 0x81, 0xFF, 0, 3, 2, 1, 0, 0x00, 0x40, 0x7F, 0, 1, 1, 0, 0, 0xEE}));

    // Without a colour map, a true-colour picture gets no table at all.
    NativeHost rgbHost(form("ILBM", {bmhd(4, 1, 24), chunk("BODY", Bytes(2))}));
    Opened rgb(rgbHost);
    ASSERT_EQ(rgb.decoder->prepareDecode().code(), IDP_OK);
    std::memset(table, 0xEE, sizeof table);
    EXPECT_EQ(buildPalette(rgb.decoder->description(), rgb.decoder->decodePlan(), table).code(),
              IDP_ERR_FAIL);
    EXPECT_EQ(table[0], 0xEE);

    // An indexed one gets the grey ramp of 2^planes entries.
    NativeHost greyHost(form("ILBM", {bmhd(4, 1, 2), chunk("BODY", Bytes(2))}));
    Opened grey(greyHost);
    ASSERT_EQ(grey.decoder->prepareDecode().code(), IDP_OK);
    ASSERT_EQ(buildPalette(grey.decoder->description(), grey.decoder->decodePlan(), table).code(),
              IDP_OK);
    // Four entries spread evenly over 0 to 255, in steps of 255 / 3 = 85.
    EXPECT_EQ(Bytes(table, table + 16),
              (Bytes{0, 0, 0, 0, 85, 85, 85, 0, 170, 170, 170, 0, 255, 255, 255, 0}));
}

// Records the progress calls of one decode and can cancel it. A default object never cancels,
// because no call has the index -1.
struct Progress {
    std::vector<std::pair<std::int32_t, std::int32_t>> calls;
    int cancelAt = -1; // the call (from 0) that answers 0
    // Static so that it fits a plain callback pointer; the object travels through `user`. The call
    // is stored before the comparison, so size - 1 is its own index, and a cancelled call is in
    // the list too.
    static std::int32_t report(void* user, std::int32_t done, std::int32_t total) {
        auto& self = *static_cast<Progress*>(user);
        self.calls.emplace_back(done, total);
        return int(self.calls.size()) - 1 == self.cancelAt ? 0 : 1;
    }
};

struct PageResult {
    IdpResult answer;
    // Empty when the decode handed over no bitmap. A failed or cancelled decode can still fill it.
    Bytes block; // the packed bitmap as the header describes it
};

// Decodes through the exported call, copies the bitmap out and frees it, so that tests can compare
// plain bytes after the handle's memory is gone.
PageResult decodePage(ImageHandle handle, Progress* progress = nullptr) {
    DecodeParams params{};
    // The decode has to work whatever the reserved bytes hold.
    std::memset(params.reserved0, 0x77, sizeof params.reserved0);
    params.progress = progress != nullptr ? &Progress::report : nullptr;
    params.progressUser = progress;
    // Both reserved fields start with odd values: the first must survive the call, the last must
    // be set to 0.
    PageBitmap bitmap{0x12345678, nullptr, 0xFFFFFFFF};
    PageResult result{IDP_PageDecode(handle, &params, &bitmap), {}};
    EXPECT_EQ(bitmap.reserved0, 0x12345678u);
    EXPECT_EQ(bitmap.reserved8, 0u);
    // The handle decides here, not the answer, since the tests for cancelled and damaged pictures
    // need the partial block.
    if (bitmap.dibHandle == nullptr)
        return result;
    const auto* dib = static_cast<const std::uint8_t*>(GlobalLock(bitmap.dibHandle));
    // Offsets in the DIB header: width at 4, height at 8, bits a pixel at 14, colours used at 32.
    const std::int32_t width = std::int32_t(le32(dib + 4));
    const std::uint32_t bits = std::uint32_t(dib[14] | dib[15] << 8);
    // Header, colour table and padded rows: for 10 x 3 with 16 colours, 40 + 64 + 3 * 12 = 140.
    // Any room allocated after the last row is left out; wholeBlock copies that as well.
    const std::size_t size = 40 + 4 * std::size_t(le32(dib + 32)) +
                             std::size_t(fixtures::dibStride(width, int(bits))) * le32(dib + 8);
    result.block.assign(dib, dib + size);
    GlobalUnlock(bitmap.dibHandle);
    // The caller owns the bitmap, and it can go now because the bytes were copied above.
    GlobalFree(bitmap.dibHandle);
    return result;
}

// Rows as a host reads them from a packed bitmap: bottom-up after the colour table.
std::vector<Bytes> rowsOf(const Bytes& block, int height) {
    const std::size_t start = 40 + 4 * std::size_t(le32(&block[32]));
    // The stride follows from the size of the block, so the block must end with its last row. A
    // height of 0 must not be divided by.
    const std::size_t stride = height > 0 ? (block.size() - start) / std::size_t(height) : 0;
    std::vector<Bytes> rows;
    for (int y = 0; y < height; ++y) {
        // Picture row 0 lies last in the block: with 3 rows of 12 bytes from offset 104, it starts
        // at 104 + 2 * 12 = 128.
        const auto at = block.begin() + long(start + std::size_t(height - 1 - y) * stride);
        rows.emplace_back(at, at + long(stride));
    }
    return rows;
}

// Runs the full cycle of start, one step a row, one step too many, and stop. Steps deliver the top
// row first, so the result compares directly with rowsOf.
std::vector<Bytes> decodeSteps(ImageHandle handle, int stride, DecodeStartInfo& info) {
    std::vector<Bytes> rows;
    // A refused start is reported only through the empty result, which the caller's row comparison
    // then has to catch.
    if (IDP_PageDecodeStart(handle, 0, &info) != IDP_OK)
        return rows;
    for (int y = 0; y < info.height; ++y) {
        // A fresh record for each step, so no field can pass its check with a value left from the
        // step before.
        RowBand band{};
        EXPECT_EQ(IDP_PageDecodeStep(handle, &band), IDP_OK);
        EXPECT_EQ(band.rowRect.top, y);
        EXPECT_EQ(band.rowRect.bottom, y + 1);
        EXPECT_EQ(band.rowRect.right, info.width);
        EXPECT_EQ(band.rowsDone, y + 1);
        EXPECT_EQ(band.rowsDoneAgain, y + 1);
        EXPECT_EQ(band.rowsTotal, info.height);
        EXPECT_EQ(band.rowsTotalAgain, info.height);
        // Copied before the next step, so the test does not rely on the row's memory staying
        // unchanged.
        rows.emplace_back(band.rowPixels, band.rowPixels + stride);
    }
    // Stepping past the last row is an error that hands out no pixels, and the decode can still be
    // stopped normally afterwards.
    RowBand after{};
    EXPECT_EQ(IDP_PageDecodeStep(handle, &after), IDP_ERR_FAIL);
    EXPECT_EQ(after.rowPixels, nullptr);
    EXPECT_EQ(IDP_PageDecodeStop(handle), IDP_OK);
    return rows;
}

class EveryPicture : public testing::TestWithParam<NativeHost::Delivery> {};

// All three decodes share one handle, so each must start again from the first row, whichever path
// ran before it.
TEST_P(EveryPicture, BothPathsGiveTheRowsThePictureHolds) {
    for (const Picture& p : fixtures::all()) {
        SCOPED_TRACE(p.name);
        NativeHost host(p.file, GetParam());
        Opened image(host);
        ASSERT_EQ(image.answer, IDP_OK);
        const PageResult page = decodePage(image.handle);
        ASSERT_EQ(page.answer, IDP_OK);
        EXPECT_EQ(le32(&page.block[0]), 40u);
        EXPECT_EQ(page.block[14], p.bitCount);
        EXPECT_EQ(rowsOf(page.block, p.height), p.rows);

        DecodeStartInfo info{};
        const auto rows = decodeSteps(image.handle, fixtures::dibStride(p.width, p.bitCount), info);
        EXPECT_EQ(info.reserved0, 1u);
        EXPECT_EQ(info.bitsPerPixel, p.bitCount);
        EXPECT_EQ(rows, p.rows);
        // The same colour table through both paths.
        EXPECT_EQ(std::uint32_t(info.paletteCount), le32(&page.block[32]));
        // With 24 bits the two need not match: for HAM the start call fills the palette although
        // it reports 0 colours.
        if (p.bitCount != 24)
            EXPECT_EQ(
                0, std::memcmp(info.palette, &page.block[40], 4 * std::size_t(info.paletteCount)));
        // A second whole-page decode rewinds and gives the same picture.
        EXPECT_EQ(decodePage(image.handle).block, page.block);
    }
}

INSTANTIATE_TEST_SUITE_P(Delivery, EveryPicture,
                         testing::Values(NativeHost::Delivery::WholeFile,
                                         NativeHost::Delivery::Exact));

TEST(PageOutput, LayoutOfTheBlock) {
    const Bytes file =
        form("ILBM", {bmhd(10, 3, 4), cmap(ramp(16)),
                      body(planarRows(10, 3, 4, std::vector<std::uint32_t>(30, 9)), false)});
    NativeHost host(file);
    Opened image(host);
    const PageResult page = decodePage(image.handle);
    ASSERT_EQ(page.answer, IDP_OK);
    // 40 for the header, 16 * 4 = 64 for the colours and 3 * 12 = 36 for the rows.
    EXPECT_EQ(image.decoder->decodePlan().blockBytes, 140);
    ASSERT_EQ(page.block.size(), 140u);
    const Bytes header(page.block.begin(), page.block.begin() + 40);
    // The header says 8 bits although the picture has 4 planes: indexes are unpacked to a byte
    // each. The image size field stays 0, and colours used, at 32, is 16.
    EXPECT_EQ(header, (Bytes{40, 0, 0, 0, 10, 0, 0, 0, 3, 0, 0, 0, 1,  0, 8, 0, 0, 0, 0, 0,
                             0,  0, 0, 0, 0,  0, 0, 0, 0, 0, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(page.block[40 + 4 * 9 + 2], 255 - 9); // red of entry 9
    // Pixels start at 40 + 64 = 104 and rows are 12 apart. Ten pixels leave two padding bytes,
    // which must be 0.
    for (std::size_t rowStart : {104u, 116u, 128u})
        EXPECT_EQ(
            Bytes(page.block.begin() + long(rowStart), page.block.begin() + long(rowStart + 12)),
            (Bytes{9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 0, 0}));

    NativeHost ehbHost(form("ILBM", {bmhd(4, 1, 6, 0, 1), cmap(ramp(32)), camg(0x80),
                                     body(planarRows(4, 1, 6, {1, 2, 33, 63}), true)}));
    Opened ehb(ehbHost);
    const PageResult halfBrite = decodePage(ehb.handle);
    ASSERT_EQ(halfBrite.answer, IDP_OK);
    EXPECT_EQ(le32(&halfBrite.block[32]), 64u);
    // The table has 64 entries, so the pixels start at 40 + 256 = 296. Indexes from 32 up are kept
    // as they are; their darker colours come from the table.
    EXPECT_EQ(Bytes(halfBrite.block.begin() + 296, halfBrite.block.begin() + 300),
              (Bytes{1, 2, 33, 63}));
    // Entry 33 is the half-bright copy of entry 1, whose red is 254, so 127.
    EXPECT_EQ(halfBrite.block[40 + 4 * 33 + 2], (255 - 1) / 2);
}

TEST(PageOutput, ProgressBeforeEveryRowAndCancel) {
    const Bytes file =
        form("ILBM", {bmhd(3, 3, 1), cmap(ramp(2)),
                      body(planarRows(3, 3, 1, std::vector<std::uint32_t>(9, 1)), false)});
    NativeHost host(file);
    Opened image(host);
    Progress all;
    ASSERT_EQ(decodePage(image.handle, &all).answer, IDP_OK);
    // The count passed is the row about to be decoded, starting at 1, not the rows already
    // finished.
    EXPECT_EQ(all.calls,
              (std::vector<std::pair<std::int32_t, std::int32_t>>{{1, 3}, {2, 3}, {3, 3}}));

    // Cancels at call 0, which comes before the first row, so no row may be done.
    Progress first{{}, 0};
    const PageResult cancelled = decodePage(image.handle, &first);
    EXPECT_EQ(cancelled.answer, IDP_ERR_ABORTED);
    EXPECT_EQ(first.calls.size(), 1u);
    EXPECT_EQ(image.decoder->rowsDone(), 0);
    // A cancelled decode still hands over a block with a full header and colour table; only the
    // rows are missing.
    EXPECT_EQ(le32(&cancelled.block[32]), 2u);
    EXPECT_EQ(cancelled.block[40 + 4 + 2], 254); // the colour table is written
    // The pixels start at 40 + 2 * 4 = 48.
    for (std::size_t i = 48; i < cancelled.block.size(); ++i)
        EXPECT_EQ(cancelled.block[i], 0) << i; // rows never decoded hold no stale bytes

    Progress second{{}, 1};
    // Call 1 comes after row 0 and before row 1, so exactly one row is done. The cancelled decode
    // before it must not affect this count.
    EXPECT_EQ(decodePage(image.handle, &second).answer, IDP_ERR_ABORTED);
    EXPECT_EQ(image.decoder->rowsDone(), 1);
}

TEST(PageOutput, HeightZeroAndStepsOutOfOrder) {
    NativeHost host(form("ILBM", {bmhd(8, 0, 2), cmap(ramp(4)), chunk("BODY", {})}));
    Opened image(host);
    RowBand band{};
    EXPECT_EQ(IDP_PageDecodeStep(image.handle, &band), IDP_ERR_FAIL); // no start yet
    EXPECT_EQ(band.rowPixels, nullptr);
    Progress never;
    // No rows is a failure for the page decode, yet the block comes back with its header and four
    // colours, 40 + 16 = 56 bytes, and progress is never called.
    const PageResult page = decodePage(image.handle, &never);
    EXPECT_EQ(page.answer, IDP_ERR_FAIL);
    EXPECT_TRUE(never.calls.empty());
    EXPECT_EQ(page.block.size(), 40u + 16);
    EXPECT_EQ(image.decoder->decodePlan().blockBytes, 56);
    // Stopping is accepted although no start came before it.
    EXPECT_EQ(IDP_PageDecodeStop(image.handle), IDP_OK);
}

TEST(PageOutput, HamRowByRowHandsOutTheColourMap) {
    NativeHost host(form("ILBM", {bmhd(4, 1, 6), cmap(ramp(3)), camg(0x800),
                                  body(planarRows(4, 1, 6, {1, 2, 3, 4}), false)}));
    Opened image(host);
    DecodeStartInfo info;
    // Filled rather than zeroed, to tell fields the call writes from those it must leave alone.
    std::memset(&info, 0xEE, sizeof info);
    ASSERT_EQ(IDP_PageDecodeStart(image.handle, 0, &info), IDP_OK);
    EXPECT_EQ(info.bitsPerPixel, 24);
    EXPECT_EQ(info.paletteCount, 0);
    // The three map colours are handed out as blue, green, red, 0 despite the count of 0, and
    // nothing is written after them.
    EXPECT_EQ(Bytes(info.palette, info.palette + 13),
              (Bytes{0, 0, 255, 0, 3, 1, 254, 0, 6, 2, 253, 0, 0xEE}));
    EXPECT_EQ(Bytes(info.reserved4, info.reserved4 + 16), Bytes(16, 0xEE));
    // A page decode may follow a start that was neither stepped nor stopped. Its header too
    // reports no colours for HAM.
    const PageResult page = decodePage(image.handle);
    EXPECT_EQ(le32(&page.block[32]), 0u);
    EXPECT_EQ(page.block[14], 24);
}

TEST(PageOutput, DamagedRowsAnswerTheirCodeAndKeepTheRowsBefore) {
    std::vector<std::uint32_t> values(8 * 4, 3);
    Bytes file =
        form("ILBM", {bmhd(8, 4, 2), cmap(ramp(4)), body(planarRows(8, 4, 2, values), false)});
    // A row is 2 planes of 2 bytes, so the body is 16 bytes. Cutting 3 leaves 13: three full rows
    // and one byte of the fourth.
    file.resize(file.size() - 3); // the last stored row is cut short
    NativeHost host(file);
    Opened image(host);
    const PageResult page = decodePage(image.handle);
    EXPECT_EQ(page.answer, IDP_ERR_READ);
    EXPECT_EQ(image.decoder->rowsDone(), 3);
    const auto rows = rowsOf(page.block, 4);
    EXPECT_EQ(rows[2], (Bytes{3, 3, 3, 3, 3, 3, 3, 3}));
    // The failed row is all 0, with nothing of its one stored byte showing.
    EXPECT_EQ(rows[3], Bytes(8, 0));

    // The control byte 5 announces 6 literal bytes, but a plane row of 8 pixels holds only 2. All
    // 6 are present, so the answer is bad data and not a read error.
    const Bytes literalTooLong =
        form("ILBM", {bmhd(8, 1, 2, 0, 1), cmap(ramp(4)), chunk("BODY", {0x05, 1, 2, 3, 4, 5, 6})});
    NativeHost badHost(literalTooLong);
    Opened bad(badHost);
    EXPECT_EQ(decodePage(bad.handle).answer, IDP_ERR_BAD_DATA);
}

// The whole allocated block of a page decode, with a progress callback (the block is cleared
// first) or without one (every byte is written once): the two must be the same, byte for byte,
// padding, reserved colour table, rows not done and room after the last row included.
Bytes wholeBlock(ImageHandle handle, const DecodePlan& plan, bool watched, IdpResult& answer) {
    // Never cancels, so the callback changes only how the block is filled, not how many rows are
    // decoded.
    Progress keepGoing;
    DecodeParams params{};
    params.progress = watched ? &Progress::report : nullptr;
    params.progressUser = &keepGoing;
    PageBitmap bitmap{};
    answer = IDP_PageDecode(handle, &params, &bitmap);
    if (bitmap.dibHandle == nullptr)
        return {};
    const auto* dib = static_cast<const std::uint8_t*>(GlobalLock(bitmap.dibHandle));
    // Takes the size from the plan, not from the header as decodePage does, so the bytes after the
    // last row are compared too.
    Bytes block(dib, dib + plan.blockBytes);
    GlobalUnlock(bitmap.dibHandle);
    GlobalFree(bitmap.dibHandle);
    return block;
}

TEST(PageOutput, BlockWrittenOnceEqualsTheClearedOne) {
    struct Named {
        std::string name;
        Bytes file;
    };
    std::vector<Named> pictures;
    for (const Picture& p : fixtures::all())
        pictures.push_back({p.name, p.file});
    // Sized for the 17 x 5 picture; the 7 x 5 one needs only 35 of the values.
    const auto values = std::vector<std::uint32_t>(17 * 5, 0x123457);
    pictures.push_back(
        {"true colour with a reserved table",
         form("ILBM", {bmhd(7, 5, 24), cmap(ramp(9)), body(planarRows(7, 5, 24, values), false)})});
    pictures.push_back(
        {"1 plane and mask: room after the rows",
         form("ILBM", {bmhd(17, 5, 1, 1), cmap(ramp(2)),
                       body(planarRows(17, 5, 1, values, Bytes(17 * 5, 1)), true)})});
    // Walks a copy, because push_back on the vector being walked could move its elements and leave
    // `p` dangling.
    for (const Named& p : std::vector<Named>(pictures)) {
        Bytes cut = p.file;
        cut.resize(cut.size() * 3 / 4); // a failed row, and rows never reached
        pictures.push_back({p.name + ", cut short", cut});
    }
    for (const Named& p : pictures) {
        SCOPED_TRACE(p.name);
        NativeHost host(p.file);
        Opened image(host);
        // A cut can fall before the pixel data, so some shortened files may not open at all; those
        // have nothing to compare.
        if (image.answer != IDP_OK)
            continue;
        IdpResult cleared = IDP_OK, once = IDP_OK;
        const Bytes reference =
            wholeBlock(image.handle, image.decoder->decodePlan(), true, cleared);
        const Bytes written = wholeBlock(image.handle, image.decoder->decodePlan(), false, once);
        // Damaged pictures must also fail with the same code on both ways through the decoder.
        EXPECT_EQ(once, cleared);
        EXPECT_EQ(written, reference);
    }
}

// Every call but the close refuses a null handle; the destructor of Opened relies on that
// exception.
TEST(Exports, NullHandlesAndRecordsAreRefused) {
    ImageInfo info{};
    PageInfo page{};
    DecodeParams params{};
    PageBitmap bitmap{};
    DecodeStartInfo start{};
    RowBand band{};
    EXPECT_EQ(IDP_GetImageInfo(nullptr, &info), IDP_ERR_FAIL);
    EXPECT_EQ(IDP_GetPageInfo(nullptr, 0, &page), IDP_ERR_FAIL);
    EXPECT_EQ(IDP_PageDecode(nullptr, &params, &bitmap), IDP_ERR_FAIL);
    EXPECT_EQ(IDP_PageDecodeStart(nullptr, 0, &start), IDP_ERR_FAIL);
    EXPECT_EQ(IDP_PageDecodeStep(nullptr, &band), IDP_ERR_FAIL);
    EXPECT_EQ(IDP_PageDecodeStop(nullptr), IDP_ERR_FAIL);
    EXPECT_EQ(IDP_CloseImage(nullptr), IDP_OK);

    // With a valid handle, only the null record can be the reason for the refusals below.
    NativeHost host(form("ILBM", {bmhd(1, 1, 1), chunk("BODY", {0, 0})}));
    Opened image(host);
    EXPECT_EQ(IDP_GetImageInfo(image.handle, nullptr), IDP_ERR_FAIL);
    EXPECT_EQ(IDP_PageDecode(image.handle, &params, nullptr), IDP_ERR_FAIL);
    EXPECT_EQ(IDP_PageDecodeStart(image.handle, 0, nullptr), IDP_ERR_FAIL);
}

} // namespace
