// Calls into a handle from its own progress callback, through the real module: every export
// answers IDP_ERR_FAIL from there, the decode under way gives the page a plain decode gives, and
// the handle answers as before once it is over.
#include "host/HostSupport.h"
#include "support/SamplePicture.h"

namespace hosttest {
namespace {

using ReentryTest = HostTest;

// Handed to callBack by address as its user value, so it must stay alive and in place during the
// watched decode.
struct Reentry {
    const host::PlugIn* plugIn = nullptr;
    host::Export2 getAlphaKind = nullptr;
    host::Export3 getRowAlpha = nullptr;
    std::uint32_t handle = 0;
    std::vector<std::int32_t> answers;
    std::uint32_t blocksHanded = 0; // PageBitmap records the nested decodes filled in
};

std::int32_t __stdcall callBack(std::uint32_t user, std::int32_t, std::int32_t) {
    Reentry& r = *host::ptr<Reentry>(user);
    const host::PlugIn& p = *r.plugIn;
    // The output buffers hold a marker so that a write by a refused call shows. bitmap starts as
    // zeros instead, because a non-zero word at offset 4 is counted as a block handed over.
    Bytes image(28, kUntouched), page(64, kUntouched), params(44, 0), bitmap(12, 0),
        start(1060, kUntouched), band(40, kUntouched), alpha(640, kUntouched);
    std::int32_t kind = -7;
    // A braced list is evaluated left to right, so the nine calls run in this order, with
    // closeImage last: if it were accepted, the handle would go away under the running decode.
    r.answers.insert(r.answers.end(),
                     {p.getImageInfo(r.handle, host::addr(image.data())),
                      p.getPageInfo(r.handle, 0, host::addr(page.data())),
                      p.pageDecode(r.handle, host::addr(params.data()), host::addr(bitmap.data())),
                      p.pageDecodeStart(r.handle, 0, host::addr(start.data())),
                      p.pageDecodeStep(r.handle, host::addr(band.data())),
                      p.pageDecodeStop(r.handle), r.getAlphaKind(r.handle, host::addr(&kind)),
                      r.getRowAlpha(r.handle, host::addr(alpha.data()), 640),
                      p.closeImage(r.handle)});
    r.blocksHanded += host::get32(bitmap.data(), 4) != 0 ? 1 : 0;
    EXPECT_TRUE(allBytes(image, 0, image.size(), kUntouched));
    EXPECT_TRUE(allBytes(page, 0, page.size(), kUntouched));
    EXPECT_TRUE(allBytes(start, 0, start.size(), kUntouched));
    EXPECT_TRUE(allBytes(band, 0, band.size(), kUntouched));
    EXPECT_EQ(kind, -7);
    // Non-zero lets the outer decode go on to its next row.
    return 1;
}

TEST_F(ReentryTest, CallsFromTheProgressCallbackAreRefusedAndChangeNothing) {
    const auto opened = open(plugIn, sample::file());
    ASSERT_EQ(opened->answer, IDP_OK);
    // The reference page is taken before any nested call, from the same handle.
    const Page plain = decodePage(plugIn, opened->handle);
    ASSERT_EQ(plain.answer, IDP_OK);

    Reentry r;
    r.plugIn = &plugIn;
    r.getAlphaKind = reinterpret_cast<host::Export2>(
        reinterpret_cast<void*>(GetProcAddress(plugIn.module, "IDP_GetAlphaKind")));
    r.getRowAlpha = reinterpret_cast<host::Export3>(
        reinterpret_cast<void*>(GetProcAddress(plugIn.module, "IDP_GetRowAlpha")));
    // Both pointers are checked here because callBack calls them without a test of its own.
    ASSERT_NE(r.getAlphaKind, nullptr);
    ASSERT_NE(r.getRowAlpha, nullptr);
    r.handle = opened->handle;
    const Page watched = decodePage(plugIn, opened->handle, callBack, host::addr(&r));
    EXPECT_EQ(watched.answer, IDP_OK);
    EXPECT_EQ(watched.block, plain.block);
    // Nine answers for each of the picture's 200 rows, 1800 in all. Without this count the loop
    // below would pass even if the callback had never run.
    ASSERT_EQ(r.answers.size(), 9u * 200);
    for (const std::int32_t answer : r.answers)
        EXPECT_EQ(answer, IDP_ERR_FAIL);
    EXPECT_EQ(r.blocksHanded, 0u);

    // The handle must still decode all 200 rows, which shows that the refused closeImage and
    // pageDecodeStop calls left it usable.
    const Rows rows = decodeRows(plugIn, opened->handle);
    EXPECT_EQ(rows.startAnswer, IDP_OK);
    EXPECT_EQ(rows.rows.size(), 200u);
}

} // namespace
} // namespace hosttest
