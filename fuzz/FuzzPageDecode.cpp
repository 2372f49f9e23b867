// Decodes the whole page through IDP_PageDecode, with a host that may cancel, and checks the
// bitmap it hands over: header, size, zero padding and untouched rows, and that a second decode
// of the same handle gives the same bitmap; or, planned unwatched, that a decode without a
// progress callback (which writes each byte of its block once) gives the bitmap of one with.
#include "Harness.h"

namespace {

using namespace harness;

struct Outcome {
    IdpResult answer = 0;
    std::int32_t progressCalls = 0;
    HGLOBAL block = nullptr;
};

Outcome decode(ImageHandle handle, const PageInfo& page, std::int32_t cancelAt,
               bool watched = true) {
    Progress progress{cancelAt};
    DecodeParams params{};
    params.progress = watched ? &Progress::proc : nullptr;
    params.progressUser = &progress;
    PageBitmap bitmap{};
    bitmap.dibHandle = reinterpret_cast<HGLOBAL>(std::uintptr_t(1));
    bitmap.reserved8 = 0xA5A5A5A5;
    Outcome out;
    out.answer = IDP_PageDecode(handle, &params, &bitmap);
    out.progressCalls = progress.calls;
    check(isOneOf(out.answer, {IDP_OK, IDP_ERR_FAIL, IDP_ERR_UNSUPPORTED, IDP_ERR_READ,
                               IDP_ERR_BAD_DATA, IDP_ERR_ABORTED}),
          "page decode answered", out.answer);
    check((out.answer == IDP_ERR_ABORTED) == (cancelAt != 0 && progress.calls == cancelAt),
          "cancel and answer disagree", out.answer);
    // Set-up refusals write no record; from the allocation on the block is the host's.
    if (bitmap.dibHandle == reinterpret_cast<HGLOBAL>(std::uintptr_t(1))) {
        check(out.answer != IDP_OK && progress.calls == 0, "no block but rows decoded");
        return out;
    }
    check(bitmap.reserved8 == 0, "word at offset 8 not cleared");
    out.block = bitmap.dibHandle;
    if (out.block == nullptr)
        check(out.answer == IDP_ERR_FAIL && progress.calls == 0, "no block but an answer");
    if (out.answer == IDP_OK)
        check(page.height > 0 && (!watched || progress.calls == page.height),
              "success without every row");
    return out;
}

// Rows reached: every row on success, else the rows before the stopping one and that row.
std::int32_t rowsReached(const Outcome& o, const Dib& dib) {
    const std::int32_t calls = o.answer == IDP_ERR_ABORTED ? o.progressCalls - 1 : o.progressCalls;
    return calls < dib.height ? calls : dib.height;
}

HARNESS_UNINSTRUMENTED void checkBitmap(const Outcome& o, const Dib& dib) {
    const std::int32_t reached = rowsReached(o, dib);
    const std::size_t pixelBytes = dib.pixelBytes();
    for (std::int32_t r = 0; r < reached; ++r)
        check(allZero(dib.row(r) + pixelBytes, dib.stride - pixelBytes), "row padding", r);
    if (dib.blockSize > kWholeBlockLimit)
        return;
    const std::size_t unreached = std::size_t(dib.height - reached) * dib.stride;
    check(allZero(dib.pixels, unreached), "rows never reached are not zero");
    const std::uint8_t* end = dib.pixels + std::size_t(dib.height) * dib.stride;
    check(allZero(end, std::size_t(dib.base + dib.blockSize - end)), "block tail not zero");
}

bool sameRegion(const Dib& a, const Dib& b, const std::uint8_t* from, std::size_t n) {
    return std::memcmp(from, b.base + (from - a.base), n) == 0;
}

void compare(const Outcome& first, const Dib& a, const Outcome& second, const Dib& b) {
    check(second.answer == first.answer && second.progressCalls == first.progressCalls,
          "a second decode answered differently", second.answer);
    check(a.blockSize == b.blockSize && a.pixels - a.base == b.pixels - b.base,
          "a second decode sized its block differently");
    if (a.blockSize <= kWholeBlockLimit) {
        check(sameRegion(a, b, a.base, a.blockSize), "a second decode gave another bitmap");
        return;
    }
    const std::int32_t reached = rowsReached(first, a);
    check(sameRegion(a, b, a.base, std::size_t(a.pixels - a.base)), "header or palette differ");
    const std::uint8_t* top = a.pixels + std::size_t(a.height - reached) * a.stride;
    check(sameRegion(a, b, top, std::size_t(reached) * a.stride), "decoded rows differ");
}

// The unwatched block against the watched one, cleared when allocated: the same bytes, the
// padding, the rows not done and the room after the rows included.
HARNESS_UNINSTRUMENTED void compareUnwatched(const Outcome& once, const Dib& a,
                                             const Outcome& cleared, const Dib& b) {
    check(once.answer == cleared.answer, "an unwatched decode answered differently", once.answer);
    check(a.blockSize == b.blockSize, "an unwatched decode sized its block differently");
    const std::size_t pixelBytes = a.pixelBytes();
    for (std::int32_t r = 0; r < a.height; ++r)
        check(allZero(a.row(r) + pixelBytes, a.stride - pixelBytes), "unwatched row padding", r);
    if (a.blockSize <= kWholeBlockLimit)
        check(sameRegion(a, b, a.base, a.blockSize), "an unwatched decode gave another bitmap");
}

void checkUnwatched(ImageHandle handle, const PageInfo& page) {
    const Outcome once = decode(handle, page, 0, false);
    const Outcome cleared = decode(handle, page, 0, true);
    check((once.block == nullptr) == (cleared.block == nullptr), "one of two decodes got no block");
    if (once.block != nullptr)
        compareUnwatched(once, Dib(once.block, page), cleared, Dib(cleared.block, page));
    GlobalFree(once.block);
    GlobalFree(cleared.block);
}

HARNESS_UNINSTRUMENTED std::uint64_t blockHash(const Outcome& o, const Dib& dib) {
    return o.answer == IDP_OK && dib.blockSize <= kWholeBlockLimit
               ? hashBytes(dib.base, dib.blockSize)
               : 0;
}

// Frames selected and decoded in the visiting order; a decode that failed is tried once more
// with the whole file granted, and a frame decoded twice gives the same bitmap both times.
void visitFrames(Session& input) {
    const FrameVisits visits = frameVisits(input.handle);
    std::uint64_t firstTwo = 0;
    for (int i = 0; i < visits.visits; ++i) {
        PageInfo page{};
        if (selectFrame(input.handle, visits.order[i], page) != IDP_OK)
            continue;
        for (int attempt = 0; attempt < 2; ++attempt) {
            const Outcome frame = decode(input.handle, page, 0);
            std::uint64_t hash = 0;
            if (frame.block != nullptr) {
                const Dib dib(frame.block, page);
                checkBitmap(frame, dib);
                hash = blockHash(frame, dib);
                GlobalFree(frame.block);
            }
            if (visits.order[i] == 2 && hash != 0) {
                check(firstTwo == 0 || firstTwo == hash, "frame 2 decoded differently");
                firstTwo = hash;
            }
            if (frame.answer == IDP_OK || frame.answer == IDP_ERR_ABORTED)
                break;
            input.host.answer(Host::Answers::GrantAll);
        }
        input.host.answer(Host::Answers::AsPlanned);
    }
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
    if ((plan.flags & kUnwatched) != 0) {
        checkUnwatched(handle, page);
        IDP_CloseImage(handle);
        return 0;
    }

    const Outcome first = decode(handle, page, plan.cancelAt);
    if (first.block != nullptr) {
        const Dib dib(first.block, page);
        checkBitmap(first, dib);
        if ((plan.flags & kRepeat) != 0) {
            const Outcome second = decode(handle, page, plan.cancelAt);
            check(second.block != nullptr, "a second decode got no block");
            compare(first, dib, second, Dib(second.block, page));
            GlobalFree(second.block);
        }
        GlobalFree(first.block);
    }
    if ((plan.flags & kFrames) != 0)
        visitFrames(input);
    IDP_CloseImage(handle);
    checkBlocksHandedOver();
    return 0;
}
