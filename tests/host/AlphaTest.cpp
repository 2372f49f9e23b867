// The alpha extension through the real module: both exports found by name, the kind and each
// row's alpha of a mask-plane picture and of a Maya RGBA picture, the call-order answers, and
// rows that are the same bytes with and without asking.
#include "host/HostSupport.h"
#include "support/MayaBuilder.h"

namespace {

using namespace hosttest;

using AlphaTest = HostTest;

struct Extension {
    host::Export2 getAlphaKind = nullptr;
    host::Export3 getRowAlpha = nullptr;
};

Extension findExtension(HMODULE module) {
    Extension e;
    e.getAlphaKind = reinterpret_cast<host::Export2>(
        reinterpret_cast<void*>(GetProcAddress(module, "IDP_GetAlphaKind")));
    e.getRowAlpha = reinterpret_cast<host::Export3>(
        reinterpret_cast<void*>(GetProcAddress(module, "IDP_GetRowAlpha")));
    return e;
}

struct Case {
    const char* name;
    Bytes file;
    std::int32_t kind;
    std::int32_t width;
    std::vector<Bytes> alpha; // top row first
};

std::vector<Case> cases() {
    // 9 x 2, 2 planes and a mask plane, ByteRun1: the mask's second byte holds one pixel.
    const std::vector<std::uint32_t> values = {0, 1, 2, 3, 2, 1, 0, 2, 3, 2, 2, 2, 0, 0, 1, 3, 3, 2};
    const std::vector<std::uint8_t> mask = {1, 0, 1, 1, 0, 0, 1, 0, 1, 0, 1, 1, 1, 1, 0, 0, 0, 1};
    const Bytes masked = iff::form(
        "ILBM", {iff::bmhd(9, 2, 2, 1, 1), iff::cmap({{0, 0, 0}, {9, 9, 9}, {99, 99, 99}, {255, 255, 255}}),
                 iff::body(iff::planarRows(9, 2, 2, values, mask), true)});
    // Maya RGBA, 8-bit, run-length tiles of 2 x 2: alpha as stored, file rows from the bottom.
    const maya::Image im = maya::image(5, 3, 4, 1, 11);
    std::vector<Bytes> mayaAlpha;
    for (int row = 0; row < im.height; ++row) {
        Bytes a;
        for (int x = 0; x < im.width; ++x)
            a.push_back(std::uint8_t(im.at(x, im.height - 1 - row, 3)));
        mayaAlpha.push_back(a);
    }
    const Bytes opaque = iff::form("ILBM", {iff::bmhd(3, 1, 1), iff::cmap({{0, 0, 0}, {255, 255, 255}}),
                                            iff::body(iff::planarRows(3, 1, 1, {1, 0, 1}), false)});
    return {
        {"mask plane", masked, 1, 9,
         {{255, 0, 255, 255, 0, 0, 255, 0, 255}, {0, 255, 255, 255, 255, 0, 0, 0, 255}}},
        {"Maya RGBA", maya::file(im, maya::tiling(2, 2, true)).bytes, 2, 5, mayaAlpha},
        {"no alpha", opaque, 0, 3, {}},
    };
}

TEST_F(AlphaTest, KindAndRowsThroughTheModule) {
    const Extension ext = findExtension(plugIn.module);
    ASSERT_NE(ext.getAlphaKind, nullptr);
    ASSERT_NE(ext.getRowAlpha, nullptr);
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        std::vector<Bytes> asked; // the rows of the decode that asked for alpha
        for (bool ask : {true, false}) {
            auto picture = open(plugIn, c.file, hostfile::Delivery::Exact);
            ASSERT_EQ(picture->answer, IDP_OK);
            const std::uint32_t handle = picture->handle;
            std::uint32_t kind = kUntouchedWord;
            EXPECT_EQ(ext.getAlphaKind(handle, host::addr(&kind)), IDP_OK);
            EXPECT_EQ(std::int32_t(kind), c.kind);
            Bytes alpha(std::size_t(c.width) + 4, kUntouched);
            EXPECT_EQ(ext.getRowAlpha(handle, host::addr(alpha.data()), std::uint32_t(c.width)),
                      c.kind == 0 ? IDP_ERR_UNSUPPORTED : IDP_ERR_FAIL)
                << "before a start";

            Bytes start(1060, kUntouched);
            ASSERT_EQ(plugIn.pageDecodeStart(handle, 0, host::addr(start.data())), IDP_OK);
            const std::int32_t height = host::geti32(start.data(), 24);
            const std::uint32_t stride = hostfile::dibStride(c.width, host::get32(start.data(), 28));
            if (c.kind != 0) {
                EXPECT_EQ(ext.getRowAlpha(handle, host::addr(alpha.data()), std::uint32_t(c.width)),
                          IDP_ERR_FAIL)
                    << "before a step";
            }
            std::vector<Bytes> rows;
            for (std::int32_t y = 0; y < height; ++y) {
                Bytes band(40, kUntouched);
                ASSERT_EQ(plugIn.pageDecodeStep(handle, host::addr(band.data())), IDP_OK);
                const auto* pixels = host::ptr<const std::uint8_t>(host::get32(band.data(), 20));
                rows.emplace_back(pixels, pixels + stride);
                if (!ask)
                    continue;
                const std::uint32_t valid = picture->file.valid;
                if (c.kind == 0) {
                    EXPECT_EQ(ext.getRowAlpha(handle, host::addr(alpha.data()), std::uint32_t(c.width)),
                              IDP_ERR_UNSUPPORTED);
                    continue;
                }
                EXPECT_EQ(ext.getRowAlpha(handle, host::addr(alpha.data()), std::uint32_t(c.width - 1)),
                          IDP_ERR_FAIL)
                    << "room for one pixel less";
                ASSERT_EQ(ext.getRowAlpha(handle, host::addr(alpha.data()), std::uint32_t(c.width)), IDP_OK);
                EXPECT_EQ(slice(alpha, 0, std::size_t(c.width)), c.alpha[std::size_t(y)]) << "row " << y;
                EXPECT_TRUE(allBytes(alpha, std::size_t(c.width), alpha.size(), kUntouched));
                EXPECT_EQ(picture->file.valid, valid) << "asked the host for bytes";
            }
            // The rows with the alpha asked for are those of a decode that did not ask.
            if (ask)
                asked = rows;
            else
                EXPECT_EQ(rows, asked);
        }
    }
}

} // namespace
