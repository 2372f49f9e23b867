// A host that calls into a handle from inside a call into it (from IDP_PageDecode's progress
// callback) is refused with IDP_ERR_FAIL, and the decode under way goes on as if it had not.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/Win32.h"
#include "quorvane/Exports.h"
#include "support/NativeHost.h"
#include "support/SamplePicture.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Reentry {
    ImageHandle handle = nullptr;
    std::vector<IdpResult> answers; // every call the callback made, each time it was called
};

std::int32_t IDP_STDCALL callBack(void* user, std::int32_t, std::int32_t) {
    auto& r = *static_cast<Reentry*>(user);
    ImageInfo image{};
    PageInfo page{};
    DecodeParams params{};
    PageBitmap bitmap{};
    DecodeStartInfo start{};
    RowBand band{};
    std::int32_t kind = -7;
    std::uint8_t alpha[64] = {};
    r.answers.insert(r.answers.end(),
                     {IDP_GetImageInfo(r.handle, &image), IDP_GetPageInfo(r.handle, 0, &page),
                      IDP_PageDecode(r.handle, &params, &bitmap),
                      IDP_PageDecodeStart(r.handle, 0, &start), IDP_PageDecodeStep(r.handle, &band),
                      IDP_PageDecodeStop(r.handle), IDP_GetAlphaKind(r.handle, &kind),
                      IDP_GetRowAlpha(r.handle, alpha, sizeof alpha), IDP_CloseImage(r.handle)});
    EXPECT_EQ(bitmap.dibHandle, nullptr);
    EXPECT_EQ(kind, -7);
    return 1;
}

// The page block's bytes: header, colours and pixels.
Bytes decodedBlock(ImageHandle handle, DecodeParams params) {
    PageBitmap bitmap{};
    EXPECT_EQ(IDP_PageDecode(handle, &params, &bitmap), IDP_OK);
    if (bitmap.dibHandle == nullptr)
        return {};
    const auto* dib = static_cast<const std::uint8_t*>(GlobalLock(bitmap.dibHandle));
    const std::size_t stride = (std::size_t(dib[14]) * 320 + 31) / 32 * 4;
    const std::size_t colours = std::size_t(dib[32] | dib[33] << 8);
    const Bytes block(dib, dib + 40 + 4 * colours + stride * 200); // the sample is 320 x 200
    GlobalUnlock(bitmap.dibHandle);
    GlobalFree(bitmap.dibHandle);
    return block;
}

TEST(Reentry, CallsFromInsideADecodeAreRefusedAndChangeNothing) {
    NativeHost host(sample::file());
    ImageHandle handle = nullptr;
    ASSERT_EQ(IDP_OpenImage(&host.source, &handle), IDP_OK);
    const Bytes fresh = decodedBlock(handle, DecodeParams{});

    Reentry reentry{handle, {}};
    DecodeParams watched{};
    watched.progress = &callBack;
    watched.progressUser = &reentry;
    EXPECT_EQ(decodedBlock(handle, watched), fresh);
    ASSERT_FALSE(reentry.answers.empty());
    for (const IdpResult answer : reentry.answers)
        EXPECT_EQ(answer, IDP_ERR_FAIL);

    // The handle answers as before once the decode is over.
    ImageInfo image{};
    EXPECT_EQ(IDP_GetImageInfo(handle, &image), IDP_OK);
    EXPECT_EQ(image.width, 320);
    DecodeStartInfo start{};
    EXPECT_EQ(IDP_PageDecodeStart(handle, 0, &start), IDP_OK);
    EXPECT_EQ(IDP_CloseImage(handle), IDP_OK);
}

} // namespace
