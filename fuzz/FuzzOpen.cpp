// Opens and describes the file: the open answers success or the one failure code, and a handle
// describes itself consistently without asking the host for more.
#include "Harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace harness;
    if (size < kPlanBytes)
        return 0;
    Session input(data, size);
    const PageInfo& page = input.page;
    const ImageHandle handle = input.handle;
    // A refused open is a valid outcome for arbitrary bytes, so the run ends without a failure.
    if (handle == nullptr)
        return 0;

    // Taken after the open, whose own host calls don't count; the comparison below must precede
    // the frame work.
    const std::uint32_t callsAfterOpen = input.host.calls;
    ImageInfo image{};
    check(IDP_GetImageInfo(handle, &image) == IDP_OK, "image info of an open handle");
    check(image.formatTag == 0x00464649 && image.pageCount == 1, "image info constants");
    check(image.width == page.width && image.height == page.height &&
              image.bitsPerSample == page.bitsPerSample &&
              image.samplesPerPixel == page.samplesPerPixel,
          "image info disagrees with the page");
    check(page.colorKind == 0 || page.colorKind == IDP_COLOR_RGB ||
              page.colorKind == IDP_COLOR_INDEXED,
          "colour kind", page.colorKind);
    PageInfo other{};
    // The record is filled with a non-zero pattern and copied, so a refused page request that
    // writes even zeros into it shows up in the byte comparison.
    std::memset(&other, 0xA5, sizeof other);
    const PageInfo untouched = other;
    check(IDP_GetPageInfo(handle, 1, &other) == IDP_ERR_NO_PAGE, "page 1 exists");
    check(IDP_GetPageInfo(handle, -1, &other) == IDP_ERR_NO_PAGE, "page -1 exists");
    check(std::memcmp(&other, &untouched, sizeof other) == 0, "a missing page wrote its record");
    check(input.host.calls == callsAfterOpen, "describing an open handle asked the host");
    check(IDP_PageDecodeStop(handle) == IDP_OK, "stop without a start");
    // The frames: each selected, with its delay; the loop shows at most every frame.
    if ((input.plan.flags & kFrames) != 0) {
        const FrameVisits visits = frameVisits(handle);
        for (int i = 0; i < visits.visits; ++i) {
            PageInfo framePage{};
            // The answer is dropped because a frame that cannot be selected does not end the run;
            // the loop query below still follows.
            static_cast<void>(selectFrame(handle, visits.order[i], framePage));
        }
        // Starting at -1 makes a successful answer that never sets the count fail the range check.
        std::int32_t shown = -1;
        const IdpResult looped = IDP_GetFrameLoop(handle, &shown);
        check(isOneOf(looped, {IDP_OK, IDP_ERR_FAIL, IDP_ERR_READ, IDP_ERR_BAD_DATA,
                               IDP_ERR_UNSUPPORTED, IDP_ERR_UNKNOWN_FORMAT}),
              "loop answered", looped);
        // A failing answer leaves the count unchecked. On success it is either all frames or two
        // fewer, and at least one: six frames allow 6 or 4, while two allow only 2, since 0 is out
        // of range.
        check(looped != IDP_OK || (visits.count > 0 && shown >= 1 && shown <= visits.count &&
                                   (shown == visits.count || shown == visits.count - 2)),
              "loop frames", shown);
    }
    check(IDP_CloseImage(handle) == IDP_OK, "close");
    return 0;
}
