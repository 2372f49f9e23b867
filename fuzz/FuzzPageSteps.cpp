// Pulls the page row by row through IDP_PageDecodeStart/Step/Stop, with a host that may stop
// early, checks every band, steps again after a failed step, and compares the rows with a
// whole-page decode of the same handle.
#include <memory>
#include <new>
#include <vector>

#include "Harness.h"

namespace {

using namespace harness;

// Steps through the page and keeps one hash per good row, so that the rows can be compared after
// stepping has ended. The order matters: a step before the start must fail, then come the start,
// the steps and the stop, and only then the optional whole-page decode on the same handle. Rows
// carries the result between the two halves; its bitsPerPixel stays 0 when the start failed, which
// is how the comparison knows that no row was to be had.
struct Rows {
    IdpResult answer = IDP_OK; // of the step that stopped, or IDP_OK
    std::vector<std::uint64_t> hashes;
    std::int32_t bitsPerPixel = 0;
    std::int32_t paletteCount = 0;
};

bool bandUntouched(const RowBand& band) {
    RowBand blank;
    std::memset(&blank, 0xA5, sizeof blank);
    return std::memcmp(&band, &blank, sizeof band) == 0;
}

// The pattern is laid down again before each step, so a field the step leaves unwritten cannot
// pass with the previous row's value, and bandUntouched can recognise a step that wrote nothing.
IdpResult stepInto(ImageHandle handle, RowBand& band) {
    std::memset(&band, 0xA5, sizeof band);
    return IDP_PageDecodeStep(handle, &band);
}

void checkBand(const RowBand& band, const PageInfo& page, std::int32_t row) {
    check(band.rowRect.left == 0 && band.rowRect.top == row && band.rowRect.right == page.width &&
              band.rowRect.bottom == row + 1,
          "row rectangle", row);
    check(band.rowsDone == row + 1 && band.rowsDoneAgain == row + 1 &&
              band.rowsTotal == page.height && band.rowsTotalAgain == page.height,
          "row counts", row);
    check(band.rowPixels != nullptr, "no row buffer", row);
}

// Steps after a failed one, the host refusing and granting in turn: each answers the failure
// again without a word of the band written or a byte asked of the host.
void retry(ImageHandle handle, Host& host, IdpResult failure) {
    const std::uint32_t calls = host.calls;
    RowBand band;
    for (Host::Answers how : {Host::Answers::RefuseAll, Host::Answers::GrantAll,
                              Host::Answers::RefuseAll, Host::Answers::GrantAll}) {
        host.answer(how);
        const IdpResult again = stepInto(handle, band);
        check(again == failure, "a step after a failed step answered", again);
        check(bandUntouched(band), "a step after a failed step wrote its band");
        check(host.calls == calls, "a step after a failed step asked the host", host.calls);
    }
    host.answer(Host::Answers::AsPlanned);
}

// The alpha of the row just stepped (`stepped` says whether it gave one), in a buffer of
// exactly the width, so that a byte written past it shows: it answers as the kind says, with
// too little room it fails, and it never asks the host.
void checkRowAlpha(ImageHandle handle, const Host& host, std::int32_t kind, std::uint8_t* alpha,
                   std::int32_t width, bool stepped) {
    if (alpha == nullptr)
        return; // no room for a row this wide
    const std::uint32_t calls = host.calls;
    const IdpResult answer = IDP_GetRowAlpha(handle, alpha, width);
    const IdpResult expected = kind == IDP_ALPHA_NONE ? IDP_ERR_UNSUPPORTED
                               : stepped              ? IDP_OK
                                                      : IDP_ERR_FAIL;
    check(answer == expected, "row alpha answered", answer);
    if (kind != IDP_ALPHA_NONE && width > 0)
        check(IDP_GetRowAlpha(handle, alpha, width - 1) == IDP_ERR_FAIL, "row alpha without room");
    check(host.calls == calls, "row alpha asked the host", host.calls);
}

Rows steps(ImageHandle handle, Host& host, const PageInfo& page, std::int32_t stopAfter) {
    Rows out;
    DecodeStartInfo info;
    std::memset(&info, 0xA5, sizeof info);
    RowBand band;
    const IdpResult started = IDP_PageDecodeStart(handle, 0, &info);
    check(isOneOf(started,
                  {IDP_OK, IDP_ERR_FAIL, IDP_ERR_UNSUPPORTED, IDP_ERR_READ, IDP_ERR_BAD_DATA}),
          "start answered", started);
    if (started != IDP_OK) {
        check(info.reserved0 == 0xA5A5A5A5u, "a failed start wrote its record");
        check(stepInto(handle, band) == IDP_ERR_FAIL && bandUntouched(band),
              "a step after a failed start");
        out.answer = started;
        return out;
    }
    check(info.reserved0 == 1 && info.width == page.width && info.height == page.height,
          "start record");
    check(isOneOf(info.bitsPerPixel, {1, 8, 24}), "bits per pixel", info.bitsPerPixel);
    check(info.paletteCount >= 0 && info.paletteCount <= 256, "palette count", info.paletteCount);
    out.bitsPerPixel = info.bitsPerPixel;
    out.paletteCount = info.paletteCount;
    std::int32_t kind = -1;
    check(IDP_GetAlphaKind(handle, &kind) == IDP_OK, "alpha kind");
    check(isOneOf(kind, {IDP_ALPHA_NONE, IDP_ALPHA_STRAIGHT, IDP_ALPHA_PREMULTIPLIED}),
          "alpha kind", kind);
    // Exactly the width (and a byte for a width of 0), or none when that cannot be had.
    const std::unique_ptr<std::uint8_t[]> alphaRoom(
        new (std::nothrow) std::uint8_t[page.width > 0 ? std::size_t(page.width) : 1]);
    std::uint8_t* const alpha = alphaRoom.get();
    checkRowAlpha(handle, host, kind, alpha, page.width, false);
    const std::uint64_t rowBytes =
        (std::uint64_t(info.bitsPerPixel) * std::uint64_t(page.width) + 31) / 32 * 4;
    check(rowBytes <= std::uint64_t(INT32_MAX), "a row of more than 2 GiB", page.width);
    const std::size_t stride = std::size_t(rowBytes);
    for (std::int32_t row = 0; row < page.height; ++row) {
        if (stopAfter != 0 && row == stopAfter)
            return out;
        const IdpResult stepped = stepInto(handle, band);
        // IDP_ERR_FAIL: a source that sizes its buffers from the pixel data could not get them.
        check(isOneOf(stepped, {IDP_OK, IDP_ERR_FAIL, IDP_ERR_READ, IDP_ERR_BAD_DATA}),
              "step answered", stepped);
        checkBand(band, page, row);
        if (stepped != IDP_OK) {
            retry(handle, host, stepped);
            checkRowAlpha(handle, host, kind, alpha, page.width, false);
            out.answer = stepped;
            return out;
        }
        out.hashes.push_back(hashBytes(band.rowPixels, stride));
        checkRowAlpha(handle, host, kind, alpha, page.width, true);
    }
    check(stepInto(handle, band) == IDP_ERR_FAIL && bandUntouched(band), "a step past the end");
    return out;
}

// A whole-page decode of the same handle starts again at the first row and gives the same rows;
// unless the host stopped stepping early, it also stops where and as the steps stopped.
void compareWithPage(ImageHandle handle, const PageInfo& page, const Rows& rows,
                     bool stoppedEarly) {
    Progress progress;
    DecodeParams params{};
    params.progress = &Progress::proc;
    params.progressUser = &progress;
    PageBitmap bitmap{};
    // Still in place after the call, this value means the decode was refused in set-up; null means
    // that no block was allocated.
    const HGLOBAL unset = reinterpret_cast<HGLOBAL>(std::uintptr_t(1));
    bitmap.dibHandle = unset;
    const IdpResult answer = IDP_PageDecode(handle, &params, &bitmap);
    if (bitmap.dibHandle == nullptr)
        return; // the block could not be had
    const bool started = rows.bitsPerPixel != 0;
    check(started == (bitmap.dibHandle != unset), "set-up and start disagree", answer);
    // The callback also counts the row that failed: a failure at row 3, counted from 0, gives 4
    // calls and 3 decoded rows, the number of hashes the steps kept. With no calls this is -1,
    // which the check below lets through.
    const std::int32_t decoded = answer == IDP_OK ? progress.calls : progress.calls - 1;
    if (!stoppedEarly) {
        // A page of height 0 steps to its end without an error, yet its whole-page decode must
        // answer IDP_ERR_FAIL.
        const IdpResult expected = rows.answer != IDP_OK ? rows.answer
                                   : page.height > 0     ? IDP_OK
                                                         : IDP_ERR_FAIL;
        check(answer == expected, "the page and its rows stopped differently", answer);
        check(!started || decoded < 0 || decoded == std::int32_t(rows.hashes.size()),
              "the page and its rows stopped at different rows", decoded);
    }
    // Here the handle still holds the marker value and not a block, so there is nothing to read or
    // free.
    if (!started)
        return;
    const Dib dib(bitmap.dibHandle, page);
    check(dib.bitCount == rows.bitsPerPixel && dib.colours == rows.paletteCount,
          "the page's header disagrees with the start record");
    // Both bounds are needed: an early stop leaves fewer hashes than decoded rows, while a page
    // decode that failed sooner has fewer rows to compare.
    for (std::size_t r = 0; r < rows.hashes.size() && std::int32_t(r) < decoded; ++r)
        check(hashBytes(dib.row(std::int32_t(r)), dib.stride) == rows.hashes[r],
              "a row differs from the page's", std::int64_t(r));
    GlobalFree(bitmap.dibHandle);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < kPlanBytes)
        return 0;
    Session input(data, size);
    const Plan& plan = input.plan;
    const PageInfo& page = input.page;
    const ImageHandle handle = input.handle;
    if (handle == nullptr)
        return 0;

    RowBand band;
    check(stepInto(handle, band) == IDP_ERR_FAIL && bandUntouched(band), "a step before start");
    const Rows rows = steps(handle, input.host, page, plan.cancelAt);
    check(IDP_PageDecodeStop(handle) == IDP_OK, "stop");
    if ((plan.flags & kRepeat) != 0)
        compareWithPage(handle, page, rows, plan.cancelAt != 0 && plan.cancelAt < page.height);
    // Each frame row by row, then the whole page of it, which must give the same rows.
    if ((plan.flags & kFrames) != 0) {
        const FrameVisits visits = frameVisits(handle);
        for (int i = 0; i < visits.visits; ++i) {
            PageInfo framePage{};
            if (selectFrame(handle, visits.order[i], framePage) != IDP_OK)
                continue;
            const Rows frameRows = steps(handle, input.host, framePage, 0);
            compareWithPage(handle, framePage, frameRows, false);
        }
    }
    IDP_CloseImage(handle);
    checkBlocksHandedOver();
    return 0;
}
