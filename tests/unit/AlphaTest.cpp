// The alpha extension over a native host: the kind each picture answers from its description,
// every row's alpha worked out by hand, the order of calls it needs, and rows that stay the
// same bytes whether or not their alpha is asked for.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "quorvane/Exports.h"
#include "support/HandWorkedPictures.h"
#include "support/IffBuilder.h"
#include "support/MayaBuilder.h"
#include "support/NativeHost.h"
#include "support/TrueColourPictures.h"

namespace {

using iff::Bytes;

// A BMHD with a transparent colour (bytes 12-13 of its data).
Bytes bmhdKeyed(unsigned width, unsigned height, unsigned planes, unsigned masking,
                unsigned compression, unsigned key) {
    Bytes chunk = iff::bmhd(width, height, planes, masking, compression);
    chunk[8 + 12] = std::uint8_t(key >> 8);
    chunk[8 + 13] = std::uint8_t(key);
    return chunk;
}

const std::vector<iff::Rgb> kFour = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};

Bytes ilbm(const Bytes& header, const std::vector<Bytes>& rows, bool compressed,
           const std::vector<iff::Rgb>& colours = kFour, std::uint32_t mode = 0) {
    Bytes content = iff::cat({iff::id("ILBM"), header, iff::cmap(colours)});
    if (mode != 0)
        iff::append(content, iff::camg(mode));
    iff::append(content, iff::body(rows, compressed));
    return iff::cat({iff::id("FORM"), iff::be32(std::uint32_t(content.size())), content});
}

Bytes pbm(const Bytes& header, const std::vector<Bytes>& rows, bool compressed) {
    return iff::form("PBM ", {header, iff::cmap(kFour), iff::body(rows, compressed)});
}

// One row of a 1-plane mask after `planes` rows of planes.
Bytes withMask(Bytes row, int width, const std::vector<std::uint8_t>& mask) {
    Bytes plane(std::size_t(iff::planeRowBytes(width)), 0);
    for (int x = 0; x < width; ++x)
        if (mask[std::size_t(x)] != 0)
            plane[std::size_t(x / 8)] |= std::uint8_t(0x80 >> (x % 8));
    iff::append(row, plane);
    return row;
}

Bytes deepForm(unsigned width, unsigned height, unsigned compression,
               const std::vector<iff::Element>& elements, const Bytes& data,
               const std::vector<std::uint16_t>& table = {}) {
    Bytes content =
        iff::cat({iff::id("DEEP"), iff::dgbl(width, height, compression), iff::dpel(elements)});
    if (!table.empty())
        iff::append(content, iff::tvdc(table));
    iff::append(content, iff::chunk("DBOD", data));
    return iff::cat({iff::id("FORM"), iff::be32(std::uint32_t(content.size())), content});
}

struct AlphaCase {
    std::string name;
    Bytes file;
    std::int32_t kind;
    std::vector<Bytes> alpha; // each row's, top first; none without alpha
};

std::vector<AlphaCase> maskAndKeyCases() {
    std::vector<AlphaCase> cases;
    // 9 pixels wide, 2 planes: the mask's second byte holds one pixel, the rest is padding.
    const std::vector<std::uint32_t> values = {0, 1, 2, 3, 2, 1, 0, 2, 3,
                                               2, 2, 2, 0, 0, 1, 3, 3, 2};
    const std::vector<std::uint8_t> mask = {1, 0, 1, 1, 0, 0, 1, 0, 1, 0, 1, 1, 1, 1, 0, 0, 0, 1};
    const Bytes maskAlpha0 = {255, 0, 255, 255, 0, 0, 255, 0, 255};
    const Bytes maskAlpha1 = {0, 255, 255, 255, 255, 0, 0, 0, 255};
    for (bool packed : {false, true})
        cases.push_back({std::string("ILBM mask plane, 9 wide") + (packed ? ", ByteRun1" : ""),
                         ilbm(iff::bmhd(9, 2, 2, 1, packed ? 1 : 0),
                              iff::planarRows(9, 2, 2, values, mask), packed),
                         IDP_ALPHA_STRAIGHT,
                         {maskAlpha0, maskAlpha1}});
    // Transparent colour 2: the pixels of index 2 only; the lasso is read the same way.
    const Bytes key0 = {255, 255, 0, 255, 0, 255, 255, 0, 255};
    const Bytes key1 = {0, 0, 0, 255, 255, 255, 255, 255, 0};
    for (unsigned masking : {2u, 3u})
        cases.push_back(
            {"ILBM masking " + std::to_string(masking) + ", transparent colour 2",
             ilbm(bmhdKeyed(9, 2, 2, masking, 1, 2), iff::planarRows(9, 2, 2, values), true),
             IDP_ALPHA_STRAIGHT,
             {key0, key1}});
    // One plane: its row goes straight to a 1-bit DIB row; the mask is kept beside it.
    cases.push_back(
        {"1 plane and a mask, ByteRun1",
         ilbm(iff::bmhd(5, 1, 1, 1, 1), iff::planarRows(5, 1, 1, {1, 0, 1, 1, 0}, {0, 1, 1, 0, 1}),
              true, {{0, 0, 0}, {255, 255, 255}}),
         IDP_ALPHA_STRAIGHT,
         {{0, 255, 255, 0, 255}}});
    // HAM6 with key 1: a load of colour 1 (code 0x01) is transparent; a modify whose data is 1
    // (0x11 blue, 0x21 red) and a load of 2 are not.
    cases.push_back(
        {"HAM6 masking 2 keys loads only",
         ilbm(bmhdKeyed(4, 1, 6, 2, 0, 1), iff::planarRows(4, 1, 6, {0x01, 0x11, 0x21, 0x02}),
              false, std::vector<iff::Rgb>(16, {10, 20, 30}), iff::kCamgHam),
         IDP_ALPHA_STRAIGHT,
         {{0, 255, 255, 255}}});
    // 32 planes: alpha planes 24-31, straight; a mask plane after them clears where it is 0.
    const std::vector<std::uint16_t> argb = {10, 20, 30, 0x80, 1, 2, 3, 0xFF, 4, 5, 6, 0x01};
    const std::vector<Bytes> thirtyTwo = iff::deepRows(3, 1, 4, 8, argb);
    cases.push_back({"32 planes",
                     ilbm(iff::bmhd(3, 1, 32), thirtyTwo, false, {}),
                     IDP_ALPHA_STRAIGHT,
                     {{0x80, 0xFF, 0x01}}});
    cases.push_back(
        {"32 planes and a mask, ByteRun1",
         ilbm(iff::bmhd(3, 1, 32, 1, 1), {withMask(thirtyTwo[0], 3, {1, 0, 1})}, true, {}),
         IDP_ALPHA_STRAIGHT,
         {{0x80, 0, 0x01}}});
    // 64 planes: alpha v rounded as v * 255 / 65535: 0x8000 -> 128 (127.502), 0x0081 -> 1
    // (0.502), 0x0080 -> 0 (0.498), 0x1234 -> 18 (18.13).
    std::vector<std::uint16_t> deep64;
    for (unsigned v : {0x8000u, 0x0081u, 0x0080u, 0x1234u})
        for (unsigned s : {0x1111u, 0x2222u, 0x3333u, v}) // deepRows puts each high byte first
            deep64.push_back(std::uint16_t(s));
    cases.push_back({"64 planes",
                     ilbm(iff::bmhd(4, 1, 64), iff::deepRows(4, 1, 4, 16, deep64), false, {}),
                     IDP_ALPHA_STRAIGHT,
                     {{128, 1, 0, 18}}});
    // PBM: its mask plane row follows each row's bytes (padded to an even count).
    cases.push_back({"PBM mask plane, 3 wide",
                     pbm(iff::bmhd(3, 2, 8, 1, 1),
                         iff::chunkyRows(3, 2, {1, 2, 3, 3, 2, 1}, {1, 0, 1, 0, 0, 1}), true),
                     IDP_ALPHA_STRAIGHT,
                     {{255, 0, 255}, {0, 0, 255}}});
    cases.push_back(
        {"PBM transparent colour 3",
         pbm(bmhdKeyed(3, 2, 8, 2, 0, 3), iff::chunkyRows(3, 2, {1, 2, 3, 3, 2, 1}), false),
         IDP_ALPHA_STRAIGHT,
         {{255, 255, 0}, {0, 255, 255}}});
    return cases;
}

std::vector<AlphaCase> trueColourCases() {
    std::vector<AlphaCase> cases;
    using truecolour::kAlpha;
    // 3 x 2 R, G, B, A pixels; the second row repeats one pixel, so that a run crosses rows.
    const Bytes rgba = {1, 2, 3, 0x10, 4, 5, 6, 0x20, 7, 8, 9, 0x30,
                        7, 8, 9, 0x30, 7, 8, 9, 0x30, 0, 0, 0, 0xFF};
    const std::vector<Bytes> rgbaAlpha = {{0x10, 0x20, 0x30}, {0x30, 0x30, 0xFF}};
    cases.push_back({"DEEP RGBA plain", deepForm(3, 2, 0, truecolour::rgba8(), rgba),
                     IDP_ALPHA_STRAIGHT, rgbaAlpha});
    cases.push_back({"DEEP RGBA run-length, a run across rows",
                     deepForm(3, 2, 1, truecolour::rgba8(), iff::packPixels(rgba, 4).data),
                     IDP_ALPHA_STRAIGHT, rgbaAlpha});
    // TVPaint's layout, premultiplied alpha first: A, R, G, B.
    const Bytes argb = {0x80, 0x40, 0x20, 0x10, 0x80, 0x40, 0x20, 0x10, 0xFF, 1, 2, 3,
                        0x00, 0,    0,    0,    0x00, 0,    0,    0,    0x00, 0, 0, 0};
    const std::vector<Bytes> argbAlpha = {{0x80, 0x80, 0xFF}, {0, 0, 0}};
    cases.push_back({"DEEP premultiplied, run-length",
                     deepForm(3, 2, 1, truecolour::argb8(), iff::packPixels(argb, 4).data),
                     IDP_ALPHA_PREMULTIPLIED, argbAlpha});
    // TVDC, table of +1 steps and a repeat escape: alpha 1, 2, 2 and 0, 0, 1.
    std::vector<std::uint16_t> table(16, 1);
    table[0] = 0;
    const std::vector<std::vector<std::uint8_t>> row0 = {
        {1, 2, 2}, {1, 1, 1}, {1, 1, 1}, {1, 2, 2}};
    const std::vector<std::vector<std::uint8_t>> row1 = {
        {0, 0, 1}, {0, 0, 0}, {0, 0, 0}, {0, 0, 1}};
    cases.push_back(
        {"DEEP TVDC alpha",
         deepForm(3, 2, 5, truecolour::rgba8(),
                  iff::cat({iff::deltaRow(row0, table), iff::deltaRow(row1, table)}), table),
         IDP_ALPHA_STRAIGHT,
         {{1, 2, 2}, {0, 0, 1}}});
    // 16-bit elements: 0x8000 -> 128, 0xFFFF -> 255.
    const Bytes rgba16 = {0, 1, 0, 2, 0, 3, 0x80, 0x00, 0, 4, 0, 5, 0, 6, 0xFF, 0xFF};
    cases.push_back({"DEEP RGBA 16-bit",
                     deepForm(2, 1, 0, {{1, 16}, {2, 16}, {3, 16}, {kAlpha, 16}}, rgba16),
                     IDP_ALPHA_STRAIGHT,
                     {{128, 255}}});

    // Maya: 5 x 3 RGBA in tiles of 2 x 2, raw and run-length, 8 and 16 bits; file rows count
    // from the bottom, and the alpha rounds as the colours do.
    for (int sampleBytes : {1, 2})
        for (bool compress : {false, true}) {
            const maya::Image im = maya::image(5, 3, 4, sampleBytes, 7u + unsigned(sampleBytes));
            std::vector<Bytes> alpha;
            for (int row = 0; row < im.height; ++row) {
                Bytes a;
                for (int x = 0; x < im.width; ++x)
                    a.push_back(maya::eightBits(im, im.at(x, im.height - 1 - row, 3)));
                alpha.push_back(a);
            }
            cases.push_back({"Maya RGBA " + std::to_string(8 * sampleBytes) + "-bit" +
                                 (compress ? " run-length" : " raw"),
                             maya::file(im, maya::tiling(2, 2, compress)).bytes,
                             IDP_ALPHA_PREMULTIPLIED, alpha});
        }

    // Runs a writer packs: 8 x 4 in one tile, colour and alpha in stretches of equal values
    // (alpha 0 for x < 3, 0x40 for x < 6, then 0xFF; the top row 0x80 throughout).
    for (int sampleBytes : {1, 2}) {
        maya::Image im{8, 4, 4, sampleBytes, {}};
        std::vector<Bytes> alpha;
        for (int row = 0; row < 4; ++row) {
            Bytes a;
            for (int x = 0; x < 8; ++x) {
                const unsigned v = row == 0 ? 0x80u : x < 3 ? 0u : x < 6 ? 0x40u : 0xFFu;
                a.push_back(std::uint8_t(v));
                for (unsigned c : {0x10u, 0x20u, 0x30u, v})
                    im.samples.push_back(std::uint16_t(sampleBytes == 2 ? c * 257 : c));
            }
            alpha.push_back(a);
        }
        const Bytes file = maya::file(im, maya::tiling(8, 4, true)).bytes;
        cases.push_back({"Maya RGBA " + std::to_string(8 * sampleBytes) + "-bit, packed runs", file,
                         IDP_ALPHA_PREMULTIPLIED, alpha});
    }

    // RGFX: A, R, G, B bytes, plain and zlib; Rgb16's bit 15; 16-bit and float alpha; inverted.
    namespace rg = handworked::rgfx;
    const Bytes argb32 = {0x00, 1, 2, 3, 0x7F, 4, 5, 6, 0xFF, 7, 8, 9};
    for (bool z : {false, true})
        cases.push_back({std::string("RGFX ARGB") + (z ? " zlib" : ""),
                         rg::file(3, 1, rg::kRgb32 | rg::kHasAlpha, z, argb32),
                         IDP_ALPHA_STRAIGHT,
                         {{0x00, 0x7F, 0xFF}}});
    cases.push_back({"RGFX ARGB, HasInvAlpha",
                     rg::file(3, 1, rg::kRgb32 | 0x80000000u, false, argb32),
                     IDP_ALPHA_STRAIGHT,
                     {{0xFF, 0x80, 0x00}}});
    cases.push_back({"RGFX Rgb16 bit 15",
                     rg::file(2, 1, rg::kRgb16 | rg::kHasAlpha, false, {0x80, 0x1F, 0x7C, 0x00}),
                     IDP_ALPHA_STRAIGHT,
                     {{255, 0}}});
    cases.push_back(
        {"RGFX Rgb64",
         rg::file(2, 1, rg::kRgb64 | rg::kHasAlpha, false,
                  iff::cat({iff::be16(0x8000), Bytes(6, 0), iff::be16(0x0080), Bytes(6, 0)})),
         IDP_ALPHA_STRAIGHT,
         {{128, 0}}});
    cases.push_back(
        {"RGFX Rgb128 floats",
         rg::file(3, 1, rg::kRgb128 | rg::kHasAlpha, true,
                  iff::cat({handworked::be32f(0.5f), Bytes(12, 0), handworked::be32f(2.0f),
                            Bytes(12, 0), handworked::be32f(-1.0f), Bytes(12, 0)})),
         IDP_ALPHA_STRAIGHT,
         {{128, 255, 0}}});

    // Without alpha: no mask, no key, RGB elements, RGB tiles, no alpha flag, RGBN's genlock,
    // and alpha planes or a mask plane that ACBM and VDAT sources do not hold.
    cases.push_back({"ILBM without masking",
                     ilbm(iff::bmhd(9, 2, 2),
                          iff::planarRows(9, 2, 2, std::vector<std::uint32_t>(18, 1)), false),
                     IDP_ALPHA_NONE,
                     {}});
    cases.push_back(
        {"masking 2 on 24 planes",
         ilbm(bmhdKeyed(1, 1, 24, 2, 0, 0), iff::deepRows(1, 1, 3, 8, {0, 0, 0}), false, {}),
         IDP_ALPHA_NONE,
         {}});
    cases.push_back(
        {"DEEP RGB", deepForm(1, 1, 0, truecolour::rgb8(), {1, 2, 3}), IDP_ALPHA_NONE, {}});
    const maya::Image rgb = maya::image(3, 2, 3, 1, 3);
    cases.push_back({"Maya RGB", maya::file(rgb, maya::tiling(2, 2)).bytes, IDP_ALPHA_NONE, {}});
    cases.push_back({"RGFX ARGB without an alpha flag",
                     rg::file(3, 1, rg::kRgb32, false, argb32),
                     IDP_ALPHA_NONE,
                     {}});
    const std::vector<Bytes> thirtyTwo =
        iff::deepRows(3, 1, 4, 8, {10, 20, 30, 0x80, 1, 2, 3, 0xFF, 4, 5, 6, 0x01});
    cases.push_back({"ACBM of 32 planes",
                     iff::form("ACBM", {iff::bmhd(3, 1, 32),
                                        iff::chunk("ABIT", iff::contiguousPlanes(thirtyTwo, 2))}),
                     IDP_ALPHA_NONE,
                     {}});
    const std::vector<Bytes> masked = iff::planarRows(3, 1, 2, {1, 2, 3}, {1, 0, 1});
    cases.push_back({"VDAT with a mask plane",
                     iff::form("ILBM", {iff::bmhd(3, 1, 2, 1, 2), iff::cmap(kFour),
                                        iff::verticalRunsBody(masked, 3, 3)}),
                     IDP_ALPHA_NONE,
                     {}});
    // ACBM and VDAT hold the planes the colours read: enough for a transparent colour.
    const std::vector<Bytes> indexed = iff::planarRows(3, 1, 2, {1, 2, 3});
    cases.push_back({"ACBM transparent colour 3",
                     iff::form("ACBM", {bmhdKeyed(3, 1, 2, 2, 0, 3), iff::cmap(kFour),
                                        iff::chunk("ABIT", iff::contiguousPlanes(indexed, 2))}),
                     IDP_ALPHA_STRAIGHT,
                     {{255, 255, 0}}});
    cases.push_back({"VDAT transparent colour 1",
                     iff::form("ILBM", {bmhdKeyed(3, 1, 2, 2, 2, 1), iff::cmap(kFour),
                                        iff::verticalRunsBody(indexed, 3, 2)}),
                     IDP_ALPHA_STRAIGHT,
                     {{0, 255, 255}}});
    return cases;
}

// A row-by-row decode, with or without asking each row's alpha (twice, to show that asking
// moves nothing on).
struct Stepped {
    IdpResult start = IDP_ERR_FAIL;
    std::vector<IdpResult> steps;
    std::vector<Bytes> rows;
    std::vector<Bytes> alpha;
    std::vector<IdpResult> alphaAnswers;
};

Stepped stepAll(const Bytes& file, bool askAlpha, NativeHost::Delivery delivery) {
    Stepped out;
    NativeHost host(file, delivery);
    ImageHandle handle = nullptr;
    if (IDP_OpenImage(&host.source, &handle) != IDP_OK)
        return out;
    DecodeStartInfo info{};
    out.start = IDP_PageDecodeStart(handle, 0, &info);
    const std::size_t stride =
        (std::size_t(info.bitsPerPixel) * std::size_t(info.width) + 31) / 32 * 4;
    for (std::int32_t y = 0; out.start == IDP_OK && y < info.height; ++y) {
        RowBand band{};
        out.steps.push_back(IDP_PageDecodeStep(handle, &band));
        if (out.steps.back() != IDP_OK)
            break;
        out.rows.emplace_back(band.rowPixels, band.rowPixels + stride);
        if (!askAlpha)
            continue;
        const std::size_t calls = host.calls.size();
        // A guard byte past the row: nothing is written beyond `width` bytes.
        Bytes alpha(std::size_t(info.width) + 1, 0xA5), again(alpha.size(), 0x5A);
        out.alphaAnswers.push_back(IDP_GetRowAlpha(handle, alpha.data(), info.width));
        EXPECT_EQ(IDP_GetRowAlpha(handle, again.data(), info.width), out.alphaAnswers.back());
        EXPECT_EQ(alpha.back(), 0xA5) << "row " << y;
        EXPECT_EQ(host.calls.size(), calls) << "asked the host for bytes, row " << y;
        alpha.pop_back();
        again.pop_back();
        if (out.alphaAnswers.back() == IDP_OK)
            EXPECT_EQ(alpha, again) << "row " << y;
        out.alpha.push_back(alpha);
    }
    IDP_CloseImage(handle);
    return out;
}

std::vector<AlphaCase> allCases() {
    std::vector<AlphaCase> cases = maskAndKeyCases();
    for (AlphaCase& c : trueColourCases())
        cases.push_back(std::move(c));
    return cases;
}

TEST(Alpha, KindAndRowsOfEachPicture) {
    for (const AlphaCase& c : allCases()) {
        SCOPED_TRACE(c.name);
        NativeHost host(c.file, NativeHost::Delivery::Exact);
        ImageHandle handle = nullptr;
        ASSERT_EQ(IDP_OpenImage(&host.source, &handle), IDP_OK);
        const std::uint32_t granted = host.granted;
        std::int32_t kind = -1;
        EXPECT_EQ(IDP_GetAlphaKind(handle, &kind), IDP_OK);
        EXPECT_EQ(kind, c.kind);
        EXPECT_EQ(host.granted, granted) << "the kind needed bytes past the description";
        IDP_CloseImage(handle);

        for (NativeHost::Delivery delivery :
             {NativeHost::Delivery::WholeFile, NativeHost::Delivery::Exact}) {
            const Stepped with = stepAll(c.file, true, delivery);
            ASSERT_EQ(with.start, IDP_OK);
            ASSERT_EQ(with.rows.size(),
                      c.kind == IDP_ALPHA_NONE ? with.rows.size() : c.alpha.size());
            for (std::size_t y = 0; y < with.alpha.size(); ++y) {
                if (c.kind == IDP_ALPHA_NONE) {
                    EXPECT_EQ(with.alphaAnswers[y], IDP_ERR_UNSUPPORTED);
                    continue;
                }
                EXPECT_EQ(with.alphaAnswers[y], IDP_OK) << "row " << y;
                EXPECT_EQ(with.alpha[y], c.alpha[y]) << "row " << y;
            }
            // The rows and answers are the same bytes without the alpha calls.
            const Stepped without = stepAll(c.file, false, delivery);
            EXPECT_EQ(with.steps, without.steps);
            EXPECT_EQ(with.rows, without.rows);
        }
    }
}

// What a row's alpha needs: a decode under way whose last step gave a row, room for the width,
// and pointers; a picture without alpha answers so whatever the order.
TEST(Alpha, CallOrder) {
    const Bytes file = maskAndKeyCases()[0].file; // 9 x 2, a mask plane
    NativeHost host(file);
    ImageHandle handle = nullptr;
    ASSERT_EQ(IDP_OpenImage(&host.source, &handle), IDP_OK);
    std::uint8_t alpha[16];
    std::int32_t kind = 0;
    EXPECT_EQ(IDP_GetAlphaKind(nullptr, &kind), IDP_ERR_FAIL);
    EXPECT_EQ(IDP_GetAlphaKind(handle, nullptr), IDP_ERR_FAIL);
    EXPECT_EQ(IDP_GetRowAlpha(handle, alpha, 9), IDP_ERR_FAIL) << "before a start";
    DecodeStartInfo info{};
    ASSERT_EQ(IDP_PageDecodeStart(handle, 0, &info), IDP_OK);
    EXPECT_EQ(IDP_GetRowAlpha(handle, alpha, 9), IDP_ERR_FAIL) << "before a step";
    RowBand band{};
    ASSERT_EQ(IDP_PageDecodeStep(handle, &band), IDP_OK);
    EXPECT_EQ(IDP_GetRowAlpha(handle, alpha, 8), IDP_ERR_FAIL) << "room for 8 of 9";
    EXPECT_EQ(IDP_GetRowAlpha(handle, nullptr, 9), IDP_ERR_FAIL);
    EXPECT_EQ(IDP_GetRowAlpha(nullptr, alpha, 9), IDP_ERR_FAIL);
    EXPECT_EQ(IDP_GetRowAlpha(handle, alpha, 16), IDP_OK);
    ASSERT_EQ(IDP_PageDecodeStep(handle, &band), IDP_OK);
    EXPECT_EQ(IDP_GetRowAlpha(handle, alpha, 9), IDP_OK);
    EXPECT_EQ(Bytes(alpha, alpha + 9), (Bytes{0, 255, 255, 255, 255, 0, 0, 0, 255}));
    EXPECT_EQ(IDP_PageDecodeStep(handle, &band), IDP_ERR_FAIL) << "past the last row";
    EXPECT_EQ(IDP_GetRowAlpha(handle, alpha, 9), IDP_ERR_FAIL) << "after a failed step";
    // A new decode starts with no row again; a whole-page decode leaves none.
    ASSERT_EQ(IDP_PageDecodeStart(handle, 0, &info), IDP_OK);
    EXPECT_EQ(IDP_GetRowAlpha(handle, alpha, 9), IDP_ERR_FAIL);
    ASSERT_EQ(IDP_PageDecodeStep(handle, &band), IDP_OK);
    DecodeParams params{};
    PageBitmap bitmap{};
    ASSERT_EQ(IDP_PageDecode(handle, &params, &bitmap), IDP_OK);
    GlobalFree(bitmap.dibHandle);
    EXPECT_EQ(IDP_GetRowAlpha(handle, alpha, 9), IDP_ERR_FAIL) << "after a whole-page decode";
    IDP_CloseImage(handle);

    // A picture cut inside its second row: the failed step stays failed, and so does its alpha.
    const Bytes cut(file.begin(), file.end() - 3);
    NativeHost shortHost(cut, NativeHost::Delivery::Exact);
    ASSERT_EQ(IDP_OpenImage(&shortHost.source, &handle), IDP_OK);
    ASSERT_EQ(IDP_PageDecodeStart(handle, 0, &info), IDP_OK);
    ASSERT_EQ(IDP_PageDecodeStep(handle, &band), IDP_OK);
    EXPECT_EQ(IDP_GetRowAlpha(handle, alpha, 9), IDP_OK);
    EXPECT_NE(IDP_PageDecodeStep(handle, &band), IDP_OK);
    EXPECT_EQ(IDP_GetRowAlpha(handle, alpha, 9), IDP_ERR_FAIL);
    EXPECT_NE(IDP_PageDecodeStep(handle, &band), IDP_OK);
    EXPECT_EQ(IDP_GetRowAlpha(handle, alpha, 9), IDP_ERR_FAIL);
    IDP_CloseImage(handle);

    // Without alpha: unsupported before a start, and after a step.
    const Bytes opaque = iff::form(
        "DEEP", {iff::dgbl(1, 1, 0), iff::dpel(truecolour::rgb8()), iff::chunk("DBOD", {1, 2, 3})});
    NativeHost opaqueHost(opaque);
    ASSERT_EQ(IDP_OpenImage(&opaqueHost.source, &handle), IDP_OK);
    EXPECT_EQ(IDP_GetRowAlpha(handle, alpha, 1), IDP_ERR_UNSUPPORTED);
    ASSERT_EQ(IDP_PageDecodeStart(handle, 0, &info), IDP_OK);
    ASSERT_EQ(IDP_PageDecodeStep(handle, &band), IDP_OK);
    EXPECT_EQ(IDP_GetRowAlpha(handle, alpha, 1), IDP_ERR_UNSUPPORTED);
    IDP_CloseImage(handle);
}

} // namespace
