// A failed step stays failed: every later step of that decode answers the same code without
// writing its band or asking the host, and a new decode of the handle, row by row or whole,
// gives what a fresh handle gives. Run over every seed picture cut short and with bytes
// flipped, granted exactly as asked.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fuzz/HandWorkedSeeds.h"
#include "fuzz/MayaSeeds.h"
#include "fuzz/SeedPictures.h"
#include "handle/IffDecoder.h"
#include "platform/Win32.h"
#include "quorvane/Exports.h"
#include "support/IffBuilder.h"
#include "support/NativeHost.h"
#include "unit/Reasons.h"

namespace {

using iff::Bytes;

struct Damaged {
    std::string name;
    Bytes file;
};

// The vertical-runs picture whose PCHG fails at row 0, its last VDAT the file's last bytes: a
// second step once moved every column again, reading past the VDAT.
Bytes pchgFailsOverVerticalRuns() {
    // PCHG: compression 0, 12-bit records, from line 0 for 1000 lines, and a mask of no lines.
    const Bytes pchg = iff::chunk("PCHG", iff::cat({iff::be16(0), iff::be16(1), iff::be16(0),
                                                    iff::be16(1000), Bytes(12, 0)}));
    // One VDAT of a command count of 3, one command (repeat 16) and its word, without a pad.
    const Bytes vdat = iff::rawChunk("VDAT", 5, {0x00, 0x03, 0x10, 0x00, 0xAA});
    return iff::form("ILBM", {iff::bmhd(16, 16, 1, 0, 2), iff::cmap({{0, 0, 0}, {255, 255, 255}}),
                              pchg, iff::rawChunk("BODY", 13, vdat)});
}

std::vector<Damaged> damagedSeeds() {
    std::vector<seeds::Picture> all = seeds::pictures();
    for (seeds::Picture& maya : seeds::mayaPictures())
        all.push_back(maya);
    for (seeds::Picture& picture : seeds::handWorked())
        all.push_back(picture);
    std::vector<Damaged> damaged{{"pchg-fails-over-vertical-runs", pchgFailsOverVerticalRuns()}};
    for (const seeds::Picture& seed : all) {
        const std::size_t size = seed.file.size();
        for (std::size_t k = 1; k <= 5; ++k) {
            const std::size_t cut = k == 5 ? size - 1 : size * (k + 3) / 8;
            damaged.push_back({seed.name + " cut at " + std::to_string(cut),
                               Bytes(seed.file.begin(), seed.file.begin() + long(cut))});
        }
        for (std::size_t k = 1; k <= 4; ++k) {
            Bytes flipped = seed.file;
            const std::size_t at = size * (k + 3) / 8;
            flipped[at] ^= std::uint8_t(0xA5 + k);
            damaged.push_back({seed.name + " flipped at " + std::to_string(at), flipped});
        }
    }
    return damaged;
}

// A row-by-row decode: the rows it gave and the answer of the step that stopped it, with its
// reason.
struct Stepped {
    IdpResult start = IDP_ERR_FAIL;
    IdpResult stopped = IDP_OK;
    std::vector<Bytes> rows;
    std::string reason;
};

bool untouched(const RowBand& band) {
    RowBand blank;
    std::memset(&blank, 0xA5, sizeof blank);
    return std::memcmp(&band, &blank, sizeof band) == 0;
}

IdpResult stepInto(ImageHandle handle, RowBand& band) {
    std::memset(&band, 0xA5, sizeof band);
    return IDP_PageDecodeStep(handle, &band);
}

Stepped stepAll(ImageHandle handle) {
    Stepped out;
    DecodeStartInfo info{};
    out.start = IDP_PageDecodeStart(handle, 0, &info);
    if (out.start != IDP_OK)
        return out;
    const std::size_t stride =
        (std::size_t(info.bitsPerPixel) * std::size_t(info.width) + 31) / 32 * 4;
    for (std::int32_t row = 0; row < info.height; ++row) {
        RowBand band;
        out.stopped = stepInto(handle, band);
        if (out.stopped != IDP_OK) {
            out.reason = failureReason(handle);
            break;
        }
        out.rows.emplace_back(band.rowPixels, band.rowPixels + stride);
    }
    return out;
}

// A whole-page decode: its answer and the block's bytes up to the end of the bitmap.
struct Paged {
    IdpResult answer = IDP_ERR_FAIL;
    Bytes block;
    std::string reason;
};

Paged decodePage(ImageHandle handle) {
    DecodeParams params{};
    PageBitmap bitmap{};
    Paged out;
    out.answer = IDP_PageDecode(handle, &params, &bitmap);
    if (out.answer != IDP_OK)
        out.reason = failureReason(handle);
    if (bitmap.dibHandle != nullptr) {
        const auto* dib = static_cast<const std::uint8_t*>(bitmap.dibHandle);
        const std::int32_t width = std::int32_t(dib[4] | dib[5] << 8 | dib[6] << 16);
        const std::int32_t height = std::int32_t(dib[8] | dib[9] << 8 | dib[10] << 16);
        const std::size_t stride = (std::size_t(dib[14]) * std::size_t(width) + 31) / 32 * 4;
        const std::size_t colours = std::size_t(dib[32] | dib[33] << 8);
        out.block.assign(dib, dib + 40 + 4 * colours + stride * std::size_t(height));
        GlobalFree(bitmap.dibHandle);
    }
    return out;
}

// What a fresh handle over the same file gives, row by row and whole.
struct Fresh {
    Stepped steps;
    Paged page;
};

Fresh freshDecodes(const Bytes& file) {
    Fresh fresh;
    for (bool whole : {false, true}) {
        NativeHost host(file, NativeHost::Delivery::Exact);
        ImageHandle handle = nullptr;
        if (IDP_OpenImage(&host.source, &handle) != IDP_OK)
            return fresh;
        if (whole)
            fresh.page = decodePage(handle);
        else
            fresh.steps = stepAll(handle);
        IDP_CloseImage(handle);
    }
    return fresh;
}

void expectSameSteps(const Stepped& got, const Stepped& fresh) {
    EXPECT_EQ(got.start, fresh.start);
    EXPECT_EQ(got.stopped, fresh.stopped);
    EXPECT_EQ(got.rows, fresh.rows);
    EXPECT_EQ(got.reason, fresh.reason);
}

TEST(FailedStep, RetriesAnswerTheFailureAndANewDecodeStartsAfresh) {
    int failedSteps = 0;
    for (const Damaged& d : damagedSeeds()) {
        SCOPED_TRACE(d.name);
        const Fresh fresh = freshDecodes(d.file);
        NativeHost host(d.file, NativeHost::Delivery::Exact);
        ImageHandle handle = nullptr;
        if (IDP_OpenImage(&host.source, &handle) != IDP_OK)
            continue;
        const Stepped first = stepAll(handle);
        expectSameSteps(first, fresh.steps);
        if (first.start == IDP_OK && first.stopped != IDP_OK) {
            ++failedSteps;
            // A row fails at the same place, for the same reason, row by row and whole.
            EXPECT_FALSE(first.reason.empty());
            EXPECT_EQ(fresh.page.reason, first.reason);
            const std::size_t calls = host.calls.size();
            for (int retry = 0; retry < 4; ++retry) {
                RowBand band;
                EXPECT_EQ(stepInto(handle, band), first.stopped) << "retry " << retry;
                EXPECT_TRUE(untouched(band)) << "retry " << retry;
                EXPECT_EQ(failureReason(handle), first.reason) << "retry " << retry;
            }
            EXPECT_EQ(host.calls.size(), calls);
        }
        // After the failed steps: whole, then row by row, then whole again.
        const Paged page = decodePage(handle);
        EXPECT_EQ(page.answer, fresh.page.answer);
        EXPECT_EQ(page.block, fresh.page.block);
        expectSameSteps(stepAll(handle), fresh.steps);
        EXPECT_EQ(decodePage(handle).block, fresh.page.block);
        IDP_CloseImage(handle);
    }
    EXPECT_GT(failedSteps, 0); // the damage reaches the rows
}

std::int32_t IDP_STDCALL cancelAtSecondRow(void*, std::int32_t done, std::int32_t) {
    return done == 2 ? 0 : 1;
}

// Intact pictures: a cancelled whole page, then rows; rows stopped halfway, then a whole page.
TEST(FailedStep, CancelledPageThenRowsAndStoppedRowsThenPage) {
    for (const seeds::Picture& seed : seeds::pictures()) {
        SCOPED_TRACE(seed.name);
        const Fresh fresh = freshDecodes(seed.file);
        if (fresh.page.answer != IDP_OK)
            continue;
        NativeHost host(seed.file, NativeHost::Delivery::Exact);
        ImageHandle handle = nullptr;
        ASSERT_EQ(IDP_OpenImage(&host.source, &handle), IDP_OK);
        DecodeParams params{};
        params.progress = &cancelAtSecondRow;
        PageBitmap bitmap{};
        const IdpResult cancelled = IDP_PageDecode(handle, &params, &bitmap);
        EXPECT_TRUE(cancelled == IDP_ERR_ABORTED || fresh.steps.rows.size() < 2);
        GlobalFree(bitmap.dibHandle);
        expectSameSteps(stepAll(handle), fresh.steps);

        DecodeStartInfo info{};
        ASSERT_EQ(IDP_PageDecodeStart(handle, 0, &info), IDP_OK);
        for (std::int32_t row = 0; row < info.height / 2; ++row) {
            RowBand band;
            ASSERT_EQ(stepInto(handle, band), IDP_OK);
        }
        EXPECT_EQ(decodePage(handle).block, fresh.page.block);
        IDP_CloseImage(handle);
    }
}

// 32 rows of vertical runs: two batches of 16 rows.
Bytes twoBatchesOfVerticalRuns() {
    const std::vector<std::uint32_t> values(16 * 32, 1);
    const std::vector<Bytes> rows = iff::planarRows(16, 32, 1, values);
    return iff::form("ILBM", {iff::bmhd(16, 32, 1, 0, 2), iff::cmap({{0, 0, 0}, {255, 255, 255}}),
                              iff::verticalRunsBody(rows, 16, 1)});
}

// The vertical runs take each batch of rows once, however often its rows are asked for, so no
// column passes the words its plane holds even when the failed row is asked for again; a batch
// already left behind is not taken again.
TEST(FailedStep, VerticalRunsTakeEachBatchOnce) {
    struct Request {
        std::int32_t row;
        IdpResult answer;
    };
    const struct {
        const char* name;
        Bytes file;
        std::vector<Request> requests;
    } cases[] = {
        {"the failed row again, then a batch not next",
         pchgFailsOverVerticalRuns(),
         {{0, IDP_ERR_BAD_DATA},
          {0, IDP_ERR_BAD_DATA},
          {0, IDP_ERR_BAD_DATA},
          {0, IDP_ERR_BAD_DATA},
          {0, IDP_ERR_BAD_DATA},
          {40, IDP_ERR_FAIL}}},
        {"an earlier batch after a later one",
         twoBatchesOfVerticalRuns(),
         {{0, IDP_OK}, {15, IDP_OK}, {16, IDP_OK}, {0, IDP_ERR_FAIL}, {17, IDP_OK}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NativeHost host(c.file, NativeHost::Delivery::Exact);
        ImageHandle handle = nullptr;
        ASSERT_EQ(IDP_OpenImage(&host.source, &handle), IDP_OK);
        auto& decoder = *static_cast<IffDecoder*>(handle);
        ASSERT_EQ(decoder.prepareDecode().code(), IDP_OK);
        std::vector<std::uint8_t> row(std::size_t(decoder.decodePlan().rowBufferSize));
        for (const Request& r : c.requests)
            EXPECT_EQ(decoder.rowSource()->produceRow(r.row, row.data()).code(), r.answer) << r.row;
        IDP_CloseImage(handle);
    }
}

// A block that cannot be locked is freed, and the host is handed no handle.
TEST(FailedStep, ABlockThatCannotBeLockedIsFreed) {
    const seeds::Picture seed = seeds::pictures().front();
    NativeHost host(seed.file);
    ImageHandle handle = nullptr;
    ASSERT_EQ(IDP_OpenImage(&host.source, &handle), IDP_OK);
    const std::uint32_t held = globalMemoryBooks().held;
    DecodeParams params{};
    PageBitmap bitmap{};
    failGlobalLocks(true);
    const IdpResult answer = IDP_PageDecode(handle, &params, &bitmap);
    failGlobalLocks(false);
    EXPECT_EQ(answer, IDP_ERR_FAIL);
    EXPECT_EQ(bitmap.dibHandle, nullptr);
    EXPECT_EQ(globalMemoryBooks().held, held);
    EXPECT_EQ(decodePage(handle).answer, IDP_OK); // and the handle decodes afterwards
    IDP_CloseImage(handle);
}

} // namespace
