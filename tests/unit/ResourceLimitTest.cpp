// The resource limits that SECURITY.md states, each pinned by counting: allocation attempts and
// blocks in the stand-in's books, heap bytes in use, rows produced, host calls. Nothing is timed.
#include <gtest/gtest.h>

#include <string>

#include "decode/DecodePlan.h"
#include "handle/IffDecoder.h"
#include "kinds/KindTable.h"
#include "platform/Win32.h"
#include "quorvane/Exports.h"
#include "support/HandWorkedPictures.h"
#include "support/NativeHost.h"
#include "support/TrueColourPictures.h"
#include "unit/DecodeFixtures.h"
#include "unit/Reasons.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/allocator_interface.h>
#define QUORVANE_COUNTS_HEAP 1
#endif
#endif

namespace {

using namespace iff;

std::size_t heapInUse() {
#ifdef QUORVANE_COUNTS_HEAP
    return __sanitizer_get_current_allocated_bytes();
#else
    return 0;
#endif
}

// The decoder's own state outside its buffers (the row source object) stays below this.
constexpr std::size_t kFixedState = 2048; // a row palette of 256 colours is most of it

// Every byte the decode may allocate for a block comes from at most this many bytes of file.
constexpr std::int64_t kBlockPerInputByte = 256;
constexpr std::int64_t kHeaderAndTable = 40 + 4 * 256;

struct Opened {
    explicit Opened(NativeHost& host) {
        answer = IDP_OpenImage(&host.source, &handle);
        decoder = static_cast<IffDecoder*>(handle);
    }
    ~Opened() { IDP_CloseImage(handle); }
    ImageHandle handle = nullptr;
    IffDecoder* decoder = nullptr;
    IdpResult answer;
};

// A file of exactly `total` bytes: the header chunks, then a BODY (or the chunk `data` names) of
// replicate runs filling the rest, the densest ILBM rows there are.
Bytes filledTo(const char* type, std::initializer_list<Bytes> header, std::size_t total,
               const char* data = "BODY") {
    Bytes content = id(type);
    for (const Bytes& c : header)
        append(content, c);
    const std::size_t used = 8 + content.size() + 8;
    Bytes runs(total > used ? total - used : 0);
    for (std::size_t i = 0; i < runs.size(); ++i)
        runs[i] = i % 2 == 0 ? 0x81 : 0x55;
    append(content, chunk(data, runs));
    return cat({id("FORM"), be32(std::uint32_t(content.size())), content});
}

struct Progress {
    std::int32_t calls = 0;
    std::size_t heapBase = 0;
    std::size_t heapPeak = 0; // the most heap in use above heapBase while rows were produced
    static std::int32_t report(void* user, std::int32_t, std::int32_t) {
        auto& self = *static_cast<Progress*>(user);
        ++self.calls;
        const std::size_t used = heapInUse() - self.heapBase;
        if (used > self.heapPeak)
            self.heapPeak = used;
        return 1;
    }
};

// A 100-byte file claiming a picture of hundreds of megabytes: both decodes answer a read
// failure from the file's size alone, before any allocation, row, host call or record.
TEST(ResourceLimits, ClaimsTheFileCannotHoldCostNothing) {
    using namespace handworked;
    const Bytes cmap4 = cmap(std::vector<Rgb>(4, Rgb{1, 2, 3}));
    const std::vector<Element> rgba = truecolour::rgba8();
    const Bytes deltas = tvdc(truecolour::deltaTable());
    const struct {
        const char* name;
        Bytes file;
    } cases[] = {
        {"1 plane, 65535 square", filledTo("ILBM", {bmhd(65535, 65535, 1)}, 100)},
        {"1 plane, 65535 square, ByteRun1", filledTo("ILBM", {bmhd(65535, 65535, 1, 0, 1)}, 100)},
        {"2 planes, 65535 x 16000", filledTo("ILBM", {bmhd(65535, 16000, 2, 0, 1)}, 100)},
        {"8 planes, 30000 square", filledTo("ILBM", {bmhd(30000, 30000, 8, 0, 1)}, 100)},
        {"half-brite, 30000 square",
         filledTo("ILBM", {bmhd(30000, 30000, 5), camg(kCamgHalfBrite)}, 100)},
        {"mask plane, 30000 square", filledTo("ILBM", {bmhd(30000, 30000, 4, 1, 1)}, 100)},
        {"24 planes, 26000 square", filledTo("ILBM", {bmhd(26000, 26000, 24, 0, 1)}, 100)},
        {"HAM6, 26000 square", filledTo("ILBM", {bmhd(26000, 26000, 6), camg(kCamgHam)}, 100)},
        {"HAM8, 26000 square, ByteRun1",
         filledTo("ILBM", {bmhd(26000, 26000, 8, 0, 1), camg(kCamgHam)}, 100)},
        {"PBM, 40000 square", filledTo("PBM ", {bmhd(40000, 40000, 8, 0, 1), cmap4}, 100)},
        {"PBM HAM8, 26000 square",
         filledTo("PBM ", {bmhd(26000, 26000, 8, 0, 1), camg(kCamgHam)}, 100)},
        {"ACBM, 20000 square", filledTo("ACBM", {bmhd(20000, 20000, 8)}, 100, "ABIT")},
        {"RGBN, 20000 square", filledTo("RGBN", {bmhd(20000, 20000, 13, 0, 4)}, 100)},
        {"RGB8, 20000 square", filledTo("RGB8", {bmhd(20000, 20000, 25, 0, 4)}, 100)},
        {"DEEP, 20000 square", filledTo("DEEP", {dgbl(20000, 20000, 0), dpel(rgba)}, 100, "DBOD")},
        {"DEEP runs, 20000 square",
         filledTo("DEEP", {dgbl(20000, 20000, 1), dpel(rgba)}, 100, "DBOD")},
        {"DEEP TVDC, 20000 square",
         filledTo("DEEP", {dgbl(20000, 20000, 5), dpel(truecolour::rgb8()), deltas}, 100, "DBOD")},
        {"RGFX, 20000 square",
         filledTo("RGFX", {rgfx::rghd(20000, 20000, rgfx::kRgb24, 0)}, 100, "RBOD")},
        {"RGFX zlib, 20000 square",
         filledTo("RGFX", {rgfx::rghd(20000, 20000, rgfx::kRgb24, 2)}, 100, "RBOD")},
        {"CD-i CLUT8, 20000 square",
         filledTo("IMAG", {cdi::ihdr(20000, 20000, 20000, 4, 8)}, 100, "IDAT")},
        {"CD-i RL7, 20000 square",
         filledTo("IMAG", {cdi::ihdr(20000, 0, 20000, 8, 8)}, 100, "IDAT")},
        {"CD-i DYUV, 20000 square",
         filledTo("IMAG", {cdi::ihdr(20000, 20000, 20000, 3, 8)}, 100, "IDAT")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.file.size(), 100u);
        NativeHost host(c.file, NativeHost::Delivery::Exact);
        Opened image(host);
        ASSERT_EQ(image.answer, IDP_OK);
        DecodePlan plan;
        ASSERT_EQ(planDecode(image.decoder->description(), plan).code(), IDP_OK);
        EXPECT_GT(plan.blockBytes, 256 << 20) << "not a huge claim";

        const std::size_t calls = host.calls.size();
        const std::uint32_t attempts = globalMemoryBooks().attempts;
        const std::size_t heap = heapInUse();
        Progress progress;
        DecodeParams params{};
        params.progress = &Progress::report;
        params.progressUser = &progress;
        PageBitmap bitmap{0, reinterpret_cast<HGLOBAL>(std::uintptr_t(1)), 0xA5A5A5A5};
        EXPECT_EQ(IDP_PageDecode(image.handle, &params, &bitmap), IDP_ERR_READ);
        EXPECT_EQ(failureReason(image.handle).rfind("the file is too short for its ", 0), 0u)
            << failureReason(image.handle);
        EXPECT_EQ(bitmap.dibHandle, reinterpret_cast<HGLOBAL>(std::uintptr_t(1)));
        EXPECT_EQ(bitmap.reserved8, 0xA5A5A5A5u);
        EXPECT_EQ(progress.calls, 0) << "rows were produced";

        DecodeStartInfo info;
        std::memset(&info, 0xA5, sizeof info);
        EXPECT_EQ(IDP_PageDecodeStart(image.handle, 0, &info), IDP_ERR_READ);
        EXPECT_EQ(info.reserved0, 0xA5A5A5A5u);
        RowBand band{};
        EXPECT_EQ(IDP_PageDecodeStep(image.handle, &band), IDP_ERR_FAIL);

        EXPECT_EQ(host.calls.size(), calls) << "the host was asked for bytes";
        EXPECT_EQ(globalMemoryBooks().attempts, attempts) << "a block was attempted";
        EXPECT_EQ(heapInUse(), heap) << "memory was allocated";
    }
}

struct Densest {
    const char* name;
    const char* type;
    unsigned width, height, planes;
    std::uint32_t camg;
    Bytes row; // one stored row in its densest ByteRun1 form
};

// At the bound: a picture whose rows are all in ByteRun1's densest form decodes whole, with one
// allocation, one host call at most per byte and a block of at most 256 bytes a byte of rows;
// one byte less is refused before anything is allocated.
TEST(ResourceLimits, TheDensestRowsDecodeAndOneByteLessIsRefused) {
    const Bytes oneRun = {0x81, 0x3C};
    const Bytes twoRuns = {0x81, 0x3C, 0x81, 0xC3};
    const Densest cases[] = {
        {"1 plane, 128-byte rows", "ILBM", 1024, 40, 1, 0, oneRun},
        {"2 planes, 64-byte planes", "ILBM", 512, 40, 2, 0, oneRun},
        // Twelve runs of 128 fill the six planes of 256 bytes.
        {"HAM6, 12 runs a row", "ILBM", 2048, 3, 6, kCamgHam, Bytes(2 * 12, 0x81)},
        {"PBM, 256-byte rows", "PBM ", 256, 40, 8, 0, twoRuns},
        {"PBM HAM8, 128-byte rows", "PBM ", 128, 40, 8, kCamgHam, oneRun},
    };
    for (const Densest& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes body;
        for (unsigned y = 0; y < c.height; ++y)
            append(body, c.row);
        const Bytes header = bmhd(c.width, c.height, c.planes, 0, 1);
        const Bytes camgChunk = c.camg != 0 ? camg(c.camg) : Bytes();
        for (const bool cut : {false, true}) {
            SCOPED_TRACE(cut ? "one byte short" : "whole");
            const Bytes rows(body.begin(), body.end() - (cut ? 1 : 0));
            // The rows end the file: no pad byte after an odd count.
            const Bytes bodyChunk = rawChunk("BODY", std::uint32_t(rows.size()), rows);
            NativeHost host(form(c.type, {header, camgChunk, bodyChunk}),
                            NativeHost::Delivery::Exact);
            Opened image(host);
            ASSERT_EQ(image.answer, IDP_OK);
            DecodePlan plan;
            ASSERT_EQ(planDecode(image.decoder->description(), plan).code(), IDP_OK);
            EXPECT_EQ(plan.leastInputBytes, std::int64_t(body.size()));
            EXPECT_LE(plan.blockBytes, kBlockPerInputByte * plan.leastInputBytes + kHeaderAndTable);

            const std::size_t calls = host.calls.size();
            const std::uint32_t attempts = globalMemoryBooks().attempts;
            Progress progress;
            DecodeParams params{};
            params.progress = &Progress::report;
            params.progressUser = &progress;
            PageBitmap bitmap{};
            const IdpResult answer = IDP_PageDecode(image.handle, &params, &bitmap);
            EXPECT_EQ(answer, cut ? IDP_ERR_READ : IDP_OK);
            EXPECT_EQ(globalMemoryBooks().attempts, attempts + (cut ? 0 : 1));
            EXPECT_EQ(progress.calls, cut ? 0 : std::int32_t(c.height));
            EXPECT_LE(host.calls.size() - calls, rows.size());
            if (bitmap.dibHandle != nullptr)
                GlobalFree(bitmap.dibHandle);
        }
    }
}

// The other kinds at their bound: data at the densest its coding allows decodes, and one byte
// less is refused before anything is allocated.
TEST(ResourceLimits, TheDensestDataOfOtherKindsDecodesAndOneByteLessIsRefused) {
    using namespace handworked;
    const std::vector<Element> rgba = truecolour::rgba8();
    const std::vector<std::uint16_t> table = truecolour::deltaTable();
    // TVDC rows of zeros: every element two repeats of 16, a byte each.
    Bytes deltaRows;
    for (int y = 0; y < 3; ++y)
        append(deltaRows, deltaRow(std::vector<std::vector<std::uint8_t>>(4, Bytes(32)), table));
    // RL7 rows of one run each, to the row's end.
    Bytes rl7Rows;
    for (int y = 0; y < 5; ++y)
        append(rl7Rows, Bytes{0x85, 0});
    const struct {
        const char* name;
        const char* type;
        std::vector<Bytes> header;
        const char* dataChunk;
        Bytes data;
    } cases[] = {
        {"RGBN, 2 records of 65535",
         "RGBN",
         {bmhd(65535, 2, 13, 0, 4)},
         "BODY",
         runRecords({{0x123, 131070}}, false, 131070, CountForm::Word).data},
        {"RGB8, 2 records of 65535",
         "RGB8",
         {bmhd(65535, 2, 25, 0, 4)},
         "BODY",
         runRecords({{0x123456, 131070}}, true, 131070, CountForm::Word).data},
        {"DEEP, 8 repeats of 129",
         "DEEP",
         {dgbl(129, 8, 1), dpel(rgba)},
         "DBOD",
         packPixels(Bytes(129 * 8 * 4, 7), 4).data},
        {"TVDC, repeats of 16",
         "DEEP",
         {dgbl(32, 3, 5), dpel(rgba), tvdc(table)},
         "DBOD",
         deltaRows},
        {"CD-i RL7, a run a row", "IMAG", {cdi::ihdr(300, 0, 5, 8, 8)}, "IDAT", rl7Rows},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool cut : {false, true}) {
            SCOPED_TRACE(cut ? "one byte short" : "whole");
            const Bytes data(c.data.begin(), c.data.end() - (cut ? 1 : 0));
            Bytes content = id(c.type);
            for (const Bytes& h : c.header)
                append(content, h);
            // The data ends the file: no pad byte after an odd count.
            append(content, rawChunk(c.dataChunk, std::uint32_t(data.size()), data));
            NativeHost host(cat({id("FORM"), be32(std::uint32_t(content.size())), content}),
                            NativeHost::Delivery::Exact);
            Opened image(host);
            ASSERT_EQ(image.answer, IDP_OK);
            DecodePlan plan;
            ASSERT_EQ(planDecode(image.decoder->description(), plan).code(), IDP_OK);
            EXPECT_EQ(plan.leastInputBytes, std::int64_t(c.data.size()));

            const std::uint32_t attempts = globalMemoryBooks().attempts;
            DecodeParams params{};
            PageBitmap bitmap{};
            EXPECT_EQ(IDP_PageDecode(image.handle, &params, &bitmap), cut ? IDP_ERR_READ : IDP_OK);
            EXPECT_EQ(globalMemoryBooks().attempts, attempts + (cut ? 0 : 1));
            if (bitmap.dibHandle != nullptr)
                GlobalFree(bitmap.dibHandle);
        }
    }
}

// Deflate's densest, two bits for 258 bytes, is a bound zlib itself comes within a few bytes of:
// a picture of zeros compressed as tightly as zlib can still decodes.
TEST(ResourceLimits, TheDensestZlibDataDecodes) {
    using namespace handworked;
    const int width = 1024, height = 1024;
    const Bytes file = rgfx::file(width, height, rgfx::kRgb24, true, Bytes(3 * width * height));
    NativeHost host(file, NativeHost::Delivery::Exact);
    Opened image(host);
    ASSERT_EQ(image.answer, IDP_OK);
    DecodePlan plan;
    ASSERT_EQ(planDecode(image.decoder->description(), plan).code(), IDP_OK);
    const std::int64_t held =
        std::int64_t(file.size()) - std::int64_t(image.decoder->description().pixelDataOffset);
    EXPECT_LE(plan.leastInputBytes, held);
    EXPECT_GT(plan.leastInputBytes, held * 9 / 10) << "the bound is far from zlib's densest";
    DecodeParams params{};
    PageBitmap bitmap{};
    EXPECT_EQ(IDP_PageDecode(image.handle, &params, &bitmap), IDP_OK);
    if (bitmap.dibHandle != nullptr)
        GlobalFree(bitmap.dibHandle);
}

// While a page is decoded the heap holds its block, one stored row and the row source; row by
// row it holds the step's row and one stored row instead. The block is the one the host contract
// sizes: a stored row or a DIB row, whichever is longer, for every row.
TEST(ResourceLimits, ADecodeHoldsItsBlockAndOneRowOfWork) {
#ifndef QUORVANE_COUNTS_HEAP
    GTEST_SKIP() << "needs the sanitizer allocator's counts";
#else
    const fixtures::Recipe recipes[] = {
        {"indexed", 333, 5, 1, false, true, 1}, {"indexed", 333, 5, 5, true, false, 2},
        {"indexed", 333, 5, 8, false, true, 3}, {"rgb", 333, 5, 24, false, true, 4},
        {"ham6", 333, 5, 6, true, false, 5},    {"ham8", 333, 5, 8, false, true, 6},
        {"pbm", 333, 5, 8, true, true, 7},      {"pbm-ham8", 333, 5, 8, false, false, 8},
    };
    for (const fixtures::Recipe& recipe : recipes) {
        const fixtures::Picture p = fixtures::make(recipe);
        SCOPED_TRACE(p.name);
        NativeHost host(p.file);
        Opened image(host);
        ASSERT_EQ(image.answer, IDP_OK);
        DecodePlan plan;
        ASSERT_EQ(planDecode(image.decoder->description(), plan).code(), IDP_OK);
        const std::int64_t room = std::max(plan.stride, plan.bodyRowBytes);
        EXPECT_EQ(plan.blockBytes, room * p.height + 4 * plan.paletteCount + 40);
        EXPECT_LE(plan.workBufferSize, std::max(plan.bodyRowBytes, p.width)) << "one row of work";

        Progress progress;
        progress.heapBase = heapInUse();
        DecodeParams params{};
        params.progress = &Progress::report;
        params.progressUser = &progress;
        PageBitmap bitmap{};
        ASSERT_EQ(IDP_PageDecode(image.handle, &params, &bitmap), IDP_OK);
        GlobalFree(bitmap.dibHandle);
        EXPECT_GE(progress.heapPeak, std::size_t(plan.blockBytes));
        EXPECT_LE(progress.heapPeak,
                  std::size_t(plan.blockBytes + plan.workBufferSize) + kFixedState);

        NativeHost stepHost(p.file);
        Opened stepped(stepHost);
        const std::size_t before = heapInUse();
        DecodeStartInfo info{};
        ASSERT_EQ(IDP_PageDecodeStart(stepped.handle, 0, &info), IDP_OK);
        EXPECT_LE(heapInUse() - before,
                  std::size_t(plan.rowBufferSize + plan.workBufferSize) + kFixedState);
    }
#endif
}

// The largest picture: every buffer, the block included, fits in 31 bits. A 65535-pixel wide
// 8-plane picture may have 32767 rows (a block of 2 147 419 176 bytes) but not 32768.
TEST(ResourceLimits, TheLargestBlockIsTwoGibibytesLessOne) {
    const struct {
        unsigned width, height, planes;
        IdpResult planned;
        std::int64_t block;
        const char* reason = "";
    } cases[] = {
        {65535, 32767, 8, IDP_OK, 65536LL * 32767 + 40 + 4 * 256},
        {65535, 32768, 8, IDP_ERR_BAD_DATA, 0,
         "a picture 65535 pixels wide and 32768 high is too large"},
        {65535, 65535, 1, IDP_OK, 8192LL * 65535 + 40 + 4 * 2},
        {65535, 65535, 2, IDP_ERR_BAD_DATA, 0,
         "a picture 65535 pixels wide and 65535 high is too large"},
        {65535, 10922, 24, IDP_OK, 196608LL * 10922 + 40},
        {65535, 10923, 24, IDP_ERR_BAD_DATA, 0,
         "a picture 65535 pixels wide and 10923 high is too large"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + " x " +
                     std::to_string(c.planes));
        NativeHost host(form("ILBM", {bmhd(c.width, c.height, c.planes), chunk("BODY", {})}));
        Opened image(host);
        ASSERT_EQ(image.answer, IDP_OK);
        DecodePlan plan;
        const Result planned = planDecode(image.decoder->description(), plan);
        ASSERT_EQ(planned.code(), c.planned);
        EXPECT_EQ(reasonOf(planned), c.reason);
        if (c.planned == IDP_OK)
            EXPECT_EQ(plan.blockBytes, c.block);
        // Planned or not, a file this small gets no block.
        const std::uint32_t attempts = globalMemoryBooks().attempts;
        PageBitmap bitmap{};
        DecodeParams params{};
        EXPECT_EQ(IDP_PageDecode(image.handle, &params, &bitmap),
                  c.planned == IDP_OK ? IDP_ERR_READ : c.planned);
        EXPECT_EQ(globalMemoryBooks().attempts, attempts);
    }
}

// For every width a row can have, in every kind of picture the plug-in reads, the block is
// backed by the file: at most 256 bytes for each byte the pre-check demands, past the header
// and colour table. Against the bitmap it is at most twice as large, or 128 times for narrow
// rows of many planes.
TEST(ResourceLimits, EveryBlockIsBackedByItsInput) {
    const struct {
        const char* type;
        unsigned planes, masking;
        std::uint32_t camg;
    } layouts[] = {
        {"ILBM", 1, 0, 0},  {"ILBM", 1, 1, 0},  {"ILBM", 2, 0, 0},        {"ILBM", 5, 0, 0x80},
        {"ILBM", 8, 1, 0},  {"ILBM", 24, 0, 0}, {"ILBM", 6, 0, kCamgHam}, {"ILBM", 8, 0, kCamgHam},
        {"ILBM", 64, 1, 0}, {"PBM ", 8, 0, 0},  {"PBM ", 8, 1, 0},        {"PBM ", 8, 0, kCamgHam},
        {"PBM ", 1, 0, 0},
    };
    for (const auto& l : layouts) {
        for (unsigned width = 0; width <= 300; ++width) {
            SCOPED_TRACE(std::string(l.type) + " " + std::to_string(l.planes) + " planes, width " +
                         std::to_string(width));
            NativeHost host(
                form(l.type, {bmhd(width, 7, l.planes, l.masking),
                              l.camg != 0 ? camg(l.camg) : Bytes(), chunk("BODY", {})}));
            Opened image(host);
            ASSERT_EQ(image.answer, IDP_OK);
            DecodePlan plan;
            ASSERT_EQ(planDecode(image.decoder->description(), plan).code(), IDP_OK);
            const std::int64_t pixels = plan.blockBytes - 40 - 4 * plan.paletteCount;
            ASSERT_LE(pixels, kBlockPerInputByte * plan.leastInputBytes);
            ASSERT_EQ(plan.leastInputBytes == 0, width == 0);
            // Against the bitmap: twice at most, unless rows are narrow or planes many.
            const std::int64_t bitmap = std::int64_t(plan.stride) * 7;
            const bool usual = width >= 16 && (l.planes <= 8 || l.planes == 24);
            ASSERT_LE(pixels, (usual ? 2 : 128) * bitmap);
        }
    }
}

} // namespace
