// Decoding a true-colour picture through the exports over a native host, both ways: the rows of
// the packed bitmap and of each step, the answers, and how far the host had granted the file
// after each step.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "quorvane/Exports.h"
#include "support/NativeHost.h"
#include "support/TrueColourPictures.h"

namespace truecolour {

struct Decoded {
    IdpResult open = IDP_ERR_FAIL;
    IdpResult page = IDP_ERR_FAIL;
    std::vector<Bytes> pageRows; // top row first; rows a failed decode did not reach stay zero
    IdpResult start = IDP_ERR_FAIL;
    std::vector<IdpResult> steps; // up to the first that fails
    std::vector<Bytes> stepRows;
    std::vector<std::uint32_t> grantedAfterStep;
};

inline std::uint32_t le32(const std::uint8_t* p) {
    return std::uint32_t(p[0] | p[1] << 8 | p[2] << 16) | std::uint32_t(p[3]) << 24;
}

inline void decodePage(ImageHandle handle, Decoded& out) {
    DecodeParams params{};
    PageBitmap bitmap{};
    out.page = IDP_PageDecode(handle, &params, &bitmap);
    if (bitmap.dibHandle == nullptr)
        return;
    const auto* dib = static_cast<const std::uint8_t*>(GlobalLock(bitmap.dibHandle));
    EXPECT_EQ(le32(dib), 40u);
    EXPECT_EQ(dib[14], 24);
    EXPECT_EQ(le32(dib + 32), 0u) << "a true-colour bitmap has no colour table";
    const std::int32_t width = std::int32_t(le32(dib + 4));
    const std::int32_t height = std::int32_t(le32(dib + 8));
    const std::size_t stride = (std::size_t(width) * 3 + 3) / 4 * 4;
    for (std::int32_t y = 0; y < height; ++y) {
        const std::uint8_t* row = dib + 40 + std::size_t(height - 1 - y) * stride;
        out.pageRows.emplace_back(row, row + stride);
    }
    GlobalUnlock(bitmap.dibHandle);
    GlobalFree(bitmap.dibHandle);
}

inline void decodeSteps(ImageHandle handle, const NativeHost& host, Decoded& out) {
    DecodeStartInfo info{};
    out.start = IDP_PageDecodeStart(handle, 0, &info);
    if (out.start != IDP_OK)
        return;
    EXPECT_EQ(info.bitsPerPixel, 24);
    EXPECT_EQ(info.paletteCount, 0);
    const std::size_t stride = (std::size_t(info.width) * 3 + 3) / 4 * 4;
    for (std::int32_t y = 0; y < info.height; ++y) {
        RowBand band{};
        const IdpResult answer = IDP_PageDecodeStep(handle, &band);
        out.steps.push_back(answer);
        out.grantedAfterStep.push_back(host.granted);
        if (answer != IDP_OK)
            break;
        out.stepRows.emplace_back(band.rowPixels, band.rowPixels + stride);
    }
    EXPECT_EQ(IDP_PageDecodeStop(handle), IDP_OK);
}

// Opens the file and decodes it row by row first (so that the host's grants show what each
// step asked for), then as a whole page.
inline Decoded decode(const Bytes& file,
                      NativeHost::Delivery delivery = NativeHost::Delivery::Exact,
                      std::uint32_t refuseLimit = 0) {
    Decoded out;
    NativeHost host(file, delivery, refuseLimit);
    ImageHandle handle = nullptr;
    out.open = IDP_OpenImage(&host.source, &handle);
    if (handle == nullptr)
        return out;
    decodeSteps(handle, host, out);
    decodePage(handle, out);
    IDP_CloseImage(handle);
    return out;
}

// The picture decodes to its rows both ways, and with a host that grants exactly what it is
// asked for, each step has asked for its row's bytes and no more.
inline void expectDecodes(const Picture& p, NativeHost::Delivery delivery) {
    SCOPED_TRACE(p.name);
    const Decoded d = decode(p.file, delivery);
    ASSERT_EQ(d.open, IDP_OK);
    ASSERT_EQ(d.start, IDP_OK);
    const std::vector<Bytes> rows = dibRows(p);
    EXPECT_EQ(d.page, p.height == 0 ? IDP_ERR_FAIL : IDP_OK);
    EXPECT_EQ(d.pageRows, rows);
    EXPECT_EQ(d.steps, std::vector<IdpResult>(std::size_t(p.height), IDP_OK));
    EXPECT_EQ(d.stepRows, rows);
    if (delivery == NativeHost::Delivery::Exact) {
        EXPECT_EQ(d.grantedAfterStep, p.rowEnds);
    }
}

// The file arriving only up to each byte of its pixel data in turn: the rows whose bytes have
// all arrived decode as from the whole file, wherever a run or record is cut, and the next row
// answers a read error, both ways.
inline void expectStopsWhereFileStops(const Picture& p) {
    SCOPED_TRACE(p.name);
    const std::vector<Bytes> rows = dibRows(p);
    for (std::uint32_t limit = p.dataStart; limit < p.rowEnds.back(); ++limit) {
        SCOPED_TRACE(limit);
        std::size_t whole = 0;
        while (whole < p.rowEnds.size() && p.rowEnds[whole] <= limit)
            ++whole;
        const Decoded d = decode(p.file, NativeHost::Delivery::RefusePast, limit);
        ASSERT_EQ(d.open, IDP_OK);
        ASSERT_EQ(d.start, IDP_OK);
        std::vector<IdpResult> steps(whole, IDP_OK);
        steps.push_back(IDP_ERR_READ);
        EXPECT_EQ(d.steps, steps);
        EXPECT_EQ(d.stepRows, std::vector<Bytes>(rows.begin(), rows.begin() + long(whole)));
        EXPECT_EQ(d.page, IDP_ERR_READ);
        ASSERT_EQ(d.pageRows.size(), rows.size());
        EXPECT_EQ(std::vector<Bytes>(d.pageRows.begin(), d.pageRows.begin() + long(whole)),
                  std::vector<Bytes>(rows.begin(), rows.begin() + long(whole)));
    }
}

} // namespace truecolour
