// Maya IFF pictures: tiles of every size and order, raw and run-length, 8 and 16 bits, RGB and
// RGBA, through both decode paths with the whole file and with exact grants; damaged tiles;
// the run-length packets of one byte plane.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "handle/IffDecoder.h"
#include "kinds/maya/TileKernels.h"
#include "quorvane/Exports.h"
#include "support/MayaBuilder.h"
#include "support/NativeHost.h"
#include "unit/Reasons.h"

namespace {

using iff::Bytes;
using maya::Rect;

std::size_t strideOf(int width) { return (std::size_t(width) * 3 + 3) / 4 * 4; }

struct Decoded {
    IdpResult open = IDP_ERR_FAIL;
    IdpResult page = IDP_ERR_FAIL;
    std::vector<Bytes> pageRows; // top first, whatever the answer
    IdpResult steps = IDP_ERR_FAIL;
    std::vector<Bytes> stepRows; // the rows the steps produced before one failed
    std::string reason;          // of the failed step, or of the page when the steps succeed
    std::size_t requests = 0;
    std::uint32_t granted = 0;
};

// Opens the file, decodes the whole page, then steps through the rows.
Decoded decode(const Bytes& file, NativeHost::Delivery delivery = NativeHost::Delivery::WholeFile,
               std::uint32_t refusePast = 0) {
    Decoded out;
    NativeHost host(file, delivery, refusePast);
    ImageHandle handle = nullptr;
    out.open = IDP_OpenImage(&host.source, &handle);
    if (handle == nullptr)
        return out;
    PageInfo info{};
    IDP_GetPageInfo(handle, 0, &info);
    const std::size_t stride = strideOf(info.width);

    DecodeParams params{};
    PageBitmap bitmap{};
    out.page = IDP_PageDecode(handle, &params, &bitmap);
    if (bitmap.dibHandle != nullptr) {
        const auto* pixels = static_cast<const std::uint8_t*>(bitmap.dibHandle) + 40;
        for (int row = 0; row < info.height; ++row) {
            const std::uint8_t* at = pixels + std::size_t(info.height - 1 - row) * stride;
            out.pageRows.emplace_back(at, at + stride);
        }
        GlobalFree(bitmap.dibHandle);
    }

    DecodeStartInfo start{};
    out.steps = IDP_PageDecodeStart(handle, 0, &start);
    for (int row = 0; out.steps == IDP_OK && row < start.height; ++row) {
        RowBand band{};
        out.steps = IDP_PageDecodeStep(handle, &band);
        if (out.steps == IDP_OK)
            out.stepRows.emplace_back(band.rowPixels, band.rowPixels + stride);
    }
    out.reason = failureReason(handle);
    out.requests = host.calls.size();
    out.granted = host.granted;
    IDP_CloseImage(handle);
    return out;
}

struct LayoutCase {
    const char* name;
    int width, height, channels, sampleBytes;
    maya::Layout layout;
};

const LayoutCase kLayouts[] = {
    {"1x1 RGB8 raw", 1, 1, 3, 1, maya::tiling(64, 64, false)},
    {"1x1 RGBA16 run-length", 1, 1, 4, 2, maya::tiling(64, 64, true)},
    {"67x45 RGB8, 64x64 tiles", 67, 45, 3, 1, maya::tiling(64, 64, true)},
    {"67x45 RGBA16 raw, 16x8 tiles from the top", 67, 45, 4, 2,
     maya::tiling(16, 8, false, maya::Order::Reversed)},
    {"130x70 RGBA8, tiles scattered, Z", 130, 70, 4, 1,
     maya::tiling(64, 64, true, maya::Order::Scattered, true)},
    {"33x17 RGB16, 7x5 tiles scattered", 33, 17, 3, 2,
     maya::tiling(7, 5, true, maya::Order::Scattered)},
    {"20x12 RGB8, one tile, an author", 20, 12, 3, 1,
     maya::tiling(20, 12, true, maya::Order::Maya, false, "Ann")},
    {"9x40 RGBA8, one-row tiles", 9, 40, 4, 1, maya::tiling(9, 1, true, maya::Order::Reversed)},
    {"37x6 RGBA8 raw, 13x6 tiles", 37, 6, 4, 1, maya::tiling(13, 6, false)},
    {"40x9 RGB16 raw, one-column tiles", 40, 9, 3, 2,
     maya::tiling(1, 9, false, maya::Order::Scattered)},
    {"5x3 RGB8 raw, an author of 9 letters", 5, 3, 3, 1,
     maya::tiling(64, 64, false, maya::Order::Maya, false, "Ann Smith")},
};

TEST(MayaTiles, EveryLayoutDecodesToItsSamples) {
    std::uint32_t seed = 1;
    for (const LayoutCase& c : kLayouts) {
        SCOPED_TRACE(c.name);
        const maya::Image im = maya::image(c.width, c.height, c.channels, c.sampleBytes, seed++);
        const Bytes file = maya::file(im, c.layout).bytes;
        const std::vector<Bytes> want = maya::dibRows(im);
        for (const auto delivery : {NativeHost::Delivery::WholeFile, NativeHost::Delivery::Exact}) {
            const Decoded got = decode(file, delivery);
            ASSERT_EQ(got.open, IDP_OK);
            EXPECT_EQ(got.page, IDP_OK);
            EXPECT_EQ(got.pageRows, want);
            EXPECT_EQ(got.steps, IDP_OK);
            EXPECT_EQ(got.stepRows, want);
        }
    }
}

TEST(MayaTiles, DescribedByTheTbhdAndDecodedAsTrueColour) {
    const maya::Image im = maya::image(10, 3, 4, 2, 7);
    NativeHost host(maya::file(im, maya::tiling(4, 2)).bytes);
    ImageHandle handle = nullptr;
    ASSERT_EQ(IDP_OpenImage(&host.source, &handle), IDP_OK);
    PageInfo page{};
    ASSERT_EQ(IDP_GetPageInfo(handle, 0, &page), IDP_OK);
    EXPECT_EQ(page.colorKind, 0);
    EXPECT_EQ(page.width, 10);
    EXPECT_EQ(page.height, 3);
    EXPECT_EQ(page.bitsPerSample, 8);
    EXPECT_EQ(page.samplesPerPixel, 3);
    DecodeStartInfo start{};
    ASSERT_EQ(IDP_PageDecodeStart(handle, 0, &start), IDP_OK);
    EXPECT_EQ(start.bitsPerPixel, 24);
    EXPECT_EQ(start.paletteCount, 0);
    const auto* decoder = static_cast<const IffDecoder*>(handle);
    EXPECT_EQ(decoder->decodePlan().stride, 32);
    EXPECT_EQ(decoder->decodePlan().blockBytes, 40 + 3 * 32);
    IDP_CloseImage(handle);
}

// A 4 x 4 RGB8 picture of two tiles, each all one colour, built by hand.
Bytes solid(const Rect& r, std::uint8_t blue, std::uint8_t green, std::uint8_t red) {
    Bytes pixels;
    for (int i = 0; i < r.width() * r.height(); ++i)
        iff::append(pixels, Bytes{blue, green, red});
    return maya::rgba(r, pixels);
}

Bytes picture(std::uint32_t width, std::uint32_t height, unsigned count,
              const std::vector<Bytes>& tiles, std::uint32_t flags = maya::kRgb,
              std::uint32_t compression = 0) {
    return maya::group("CIMG", {maya::tbhd(width, height, flags, 1, count, compression),
                                maya::group("TBMP", tiles)});
}

// Rows of a picture whose pixels are given per display row as "rgb" triples of one byte.
std::vector<Bytes> rowsOf(int width, const std::vector<std::vector<Bytes>>& pixels) {
    std::vector<Bytes> rows;
    for (const auto& row : pixels) {
        Bytes out(strideOf(width), 0);
        for (std::size_t x = 0; x < row.size(); ++x)
            for (std::size_t c = 0; c < 3; ++c)
                out[3 * x + c] = row[x][2 - c];
        rows.push_back(out);
    }
    return rows;
}

TEST(MayaTiles, MissingPartsStayBlackAndLaterTilesWin) {
    const Bytes k{0, 0, 0}, a{10, 20, 30}, b{40, 50, 60};
    // The bottom two rows are tile a; the top left is missing; b, later, covers a's right half
    // and the top right.
    const Bytes file =
        picture(4, 4, 2, {solid({0, 0, 3, 1}, 30, 20, 10), solid({2, 0, 3, 3}, 60, 50, 40)});
    const Decoded got = decode(file);
    const auto want = rowsOf(4, {{k, k, b, b}, {k, k, b, b}, {a, a, b, b}, {a, a, b, b}});
    EXPECT_EQ(got.page, IDP_OK);
    EXPECT_EQ(got.pageRows, want);
    EXPECT_EQ(got.stepRows, want);
}

// Tiles of unequal heights that the bands cut: the tallest sets the band height and its
// bottom row the bands' grid; the others straddle two bands.
TEST(MayaTiles, TilesThatStraddleBands) {
    const Bytes a{1, 1, 1}, b{2, 2, 2}, c{3, 3, 3}, d{4, 4, 4};
    const Bytes file = picture(4, 7, 4,
                               {solid({0, 1, 0, 4}, 1, 1, 1), solid({1, 0, 1, 2}, 2, 2, 2),
                                solid({2, 3, 2, 6}, 3, 3, 3), solid({3, 2, 3, 5}, 4, 4, 4)});
    const Bytes k{0, 0, 0};
    const auto want = rowsOf(4, {{k, k, c, k},
                                 {k, k, c, d},
                                 {a, k, c, d},
                                 {a, k, c, d},
                                 {a, b, k, d},
                                 {a, b, k, k},
                                 {k, b, k, k}});
    const Decoded got = decode(file, NativeHost::Delivery::Exact);
    EXPECT_EQ(got.page, IDP_OK);
    EXPECT_EQ(got.pageRows, want);
    EXPECT_EQ(got.stepRows, want);
}

// The TBHD and tile group around hand-made tile chunks of a 4 x 2 RGB8 picture, run-length.
Bytes runTile(const Bytes& planes, const Rect& r = {0, 0, 3, 1}) {
    return picture(4, 2, 1, {maya::rgba(r, planes)}, maya::kRgb, 1);
}

struct FaultCase {
    const char* name;
    Bytes file;
    IdpResult answer;        // of both paths
    const char* reason = ""; // checked where given
};

TEST(MayaTiles, DamagedTilesAnswerCodes) {
    const Bytes plane = maya::runs(Bytes(8, 0x33));
    const Bytes fine = iff::cat({plane, plane, plane});
    const Rect whole{0, 0, 3, 1};
    const Bytes raw = maya::rawPixels(maya::image(4, 2, 3, 1, 3), whole);
    const Bytes oneTile = maya::rgba(whole, raw);
    // A raw tile whose size claims 3 bytes more than its group (and the file) hold.
    const Bytes overrun = picture(
        4, 2, 1, {iff::rawChunk("RGBA", 8 + 24 + 3, iff::cat({maya::rectangle(whole), raw}))});
    const FaultCase cases[] = {
        {"run-length tiles", runTile(fine), IDP_OK},
        {"QRL tiles, known and not read", picture(4, 2, 1, {oneTile}, maya::kRgb, 2),
         IDP_ERR_UNSUPPORTED, "Maya QRL compression is not read"},
        {"QR4 tiles, known and not read", picture(4, 2, 1, {oneTile}, maya::kRgb, 3),
         IDP_ERR_UNSUPPORTED, "Maya QR4 compression is not read"},
        {"rectangle right of the picture", runTile(fine, {1, 0, 4, 1}), IDP_ERR_BAD_DATA,
         "the tile at offset 64 does not lie inside the picture"},
        {"rectangle above the picture", runTile(fine, {0, 1, 3, 2}), IDP_ERR_BAD_DATA},
        {"rectangle the wrong way round", runTile(fine, {3, 0, 0, 1}), IDP_ERR_BAD_DATA},
        {"rectangle cut short",
         picture(4, 2, 1, {iff::rawChunk("RGBA", 6, maya::rectangle(whole))}), IDP_ERR_BAD_DATA},
        {"repeat past the plane", runTile(iff::cat({Bytes{0x88, 1}, plane, plane})),
         IDP_ERR_BAD_DATA},
        {"literal past the plane", runTile(iff::cat({Bytes{0x08}, Bytes(9, 1), plane, plane})),
         IDP_ERR_BAD_DATA},
        {"literal past the tile", runTile(iff::cat({plane, plane, Bytes{0x07, 1, 2}})),
         IDP_ERR_BAD_DATA},
        {"planes missing", runTile(iff::cat({plane, plane})), IDP_ERR_BAD_DATA,
         "the runs of the tile at offset 64 do not fit it"},
        {"short tile in an uncompressed picture", picture(4, 2, 1, {maya::rgba(whole, fine)}),
         IDP_ERR_BAD_DATA},
        {"raw tile declared past its group, its pixels inside", overrun, IDP_OK},
        {"raw tile whose pixels pass its group",
         picture(4, 2, 1,
                 {iff::rawChunk("RGBA", 8 + 24, iff::cat({maya::rectangle(whole), Bytes(20, 1)}))}),
         IDP_ERR_BAD_DATA},
        {"a group too short for its first tile",
         maya::group("CIMG", {maya::tbhd(4, 2, maya::kRgb, 1, 0, 0),
                              iff::cat({iff::id("FOR4"), iff::be32(4), iff::id("TBMP"), oneTile})}),
         IDP_ERR_BAD_DATA},
        {"a tile more than the TBHD counts", picture(4, 2, 1, {oneTile, oneTile}),
         IDP_ERR_BAD_DATA},
        {"a tile fewer than the TBHD counts", picture(4, 2, 2, {oneTile}), IDP_ERR_BAD_DATA,
         "TBHD gives 2 tiles, and the file holds 1"},
        {"Z only", picture(4, 2, 1, {oneTile}, maya::kZBuffer), IDP_ERR_UNSUPPORTED,
         "Maya tiles with channel flags 4 are not read"},
        {"no channels", picture(4, 2, 1, {oneTile}, 0), IDP_ERR_UNSUPPORTED},
        {"alpha without colour", picture(4, 2, 1, {oneTile}, maya::kAlpha), IDP_ERR_UNSUPPORTED},
        {"the black flag", picture(4, 2, 1, {oneTile}, maya::kRgb | 0x10), IDP_ERR_UNSUPPORTED},
        {"RGB and Z", picture(4, 2, 1, {oneTile}, maya::kRgb | maya::kZBuffer), IDP_OK},
        {"width of 2^31", picture(0x80000000u, 2, 1, {oneTile}), IDP_ERR_BAD_DATA},
        {"65536 rows", picture(4, 65536, 1, {oneTile}), IDP_OK},
        {"65537 rows, more than tiles can reach", picture(4, 65537, 1, {oneTile}),
         IDP_ERR_BAD_DATA},
        {"bitmap past 2^31 bytes", picture(30000, 30000, 1, {oneTile}), IDP_ERR_BAD_DATA},
        {"a bitmap header of another size after the TBHD",
         maya::group("CIMG", {maya::tbhd(4, 2, maya::kRgb, 1, 1, 0), iff::bmhd(5, 2, 24),
                              maya::group("TBMP", {oneTile})}),
         IDP_ERR_UNSUPPORTED},
        {"an indexed bitmap header after the TBHD",
         maya::group("CIMG", {maya::tbhd(4, 2, maya::kRgb, 1, 1, 0), iff::bmhd(4, 2, 8),
                              maya::group("TBMP", {oneTile})}),
         IDP_ERR_UNSUPPORTED},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto delivery : {NativeHost::Delivery::WholeFile, NativeHost::Delivery::Exact}) {
            const Decoded got = decode(c.file, delivery);
            ASSERT_EQ(got.open, IDP_OK);
            EXPECT_EQ(got.page, c.answer);
            EXPECT_EQ(got.steps, c.answer);
            if (*c.reason != '\0')
                EXPECT_EQ(got.reason, c.reason);
        }
    }
    // The overrunning tile still gives its pixels.
    EXPECT_EQ(decode(overrun, NativeHost::Delivery::Exact).pageRows,
              maya::dibRows(maya::image(4, 2, 3, 1, 3)));
}

// Writers store the tile count in 16 bits: 65537 tiles (of one pixel, each over the one
// before) are counted as 1.
TEST(MayaTiles, TileCountModulo65536) {
    std::vector<Bytes> tiles;
    for (std::uint32_t i = 0; i < 65537; ++i)
        tiles.push_back(solid({0, 0, 0, 0}, std::uint8_t(i), std::uint8_t(i >> 8), 7));
    const Decoded got = decode(picture(1, 1, 1, tiles));
    EXPECT_EQ(got.page, IDP_OK);
    EXPECT_EQ(got.pageRows, std::vector<Bytes>{Bytes({0, 0, 7, 0})});
    EXPECT_EQ(decode(picture(1, 1, 0, tiles)).page, IDP_ERR_BAD_DATA);
}

// A file that ends inside its tiles, or a host that stops delivering, answers a read failure;
// the chunks after the last tile's pixels (a Z buffer here) are never asked for.
TEST(MayaTiles, TilesCutShortAndChunksNotNeeded) {
    const maya::Image im = maya::image(30, 20, 3, 1, 11);
    const maya::File f = maya::file(im, maya::tiling(16, 8, true, maya::Order::Maya, true));
    const Bytes cut(f.bytes.begin(), f.bytes.begin() + long(f.needed - 1));
    EXPECT_EQ(decode(cut).page, IDP_ERR_READ);
    EXPECT_EQ(decode(cut).steps, IDP_ERR_READ);
    EXPECT_EQ(decode(f.bytes, NativeHost::Delivery::RefusePast, std::uint32_t(f.needed - 1)).page,
              IDP_ERR_READ);

    // The last tile is 14 x 4 pixels; only the header of its ZBUF is read.
    const std::uint32_t zData = std::uint32_t(f.bytes.size() - (8 + 14 * 4 * 4));
    const Decoded got = decode(f.bytes, NativeHost::Delivery::RefusePast, zData);
    EXPECT_EQ(got.page, IDP_OK);
    EXPECT_EQ(got.pageRows, maya::dibRows(im));
    EXPECT_EQ(got.steps, IDP_OK);
    EXPECT_LE(got.granted, zData);
}

struct RunCase {
    const char* name;
    Bytes stream;
    std::vector<std::uint32_t> planes; // bytes of each plane
    bool ok;
    Bytes expanded; // the planes one after another (while they lasted)
};

TEST(TilePlaneRuns, ExpandsEachPlaneAndStopsAtItsEnd) {
    const RunCase cases[] = {
        {"repeat and literal", {0x82, 7, 0x01, 8, 9}, {5}, true, {7, 7, 7, 8, 9}},
        {"0x80 repeats once", {0x80, 7, 0x00, 9}, {2}, true, {7, 9}},
        {"128 of one byte", {0xFF, 5}, {128}, true, Bytes(128, 5)},
        {"planes one after another", {0x81, 1, 0x80, 2, 0x00, 3}, {2, 2}, true, {1, 1, 2, 3}},
        {"repeat past its plane", {0x82, 1}, {2}, false, {}},
        {"literal past its plane", {0x02, 1, 2, 3}, {2}, false, {}},
        {"repeat without its byte", {0x82}, {3}, false, {}},
        {"literal cut short", {0x03, 1, 2}, {4}, false, {}},
        {"no packet left", {0x81, 4}, {2, 1}, false, {4, 4}},
    };
    for (const RunCase& c : cases) {
        SCOPED_TRACE(c.name);
        TilePlaneRuns runs(c.stream.data(), c.stream.size());
        Bytes out;
        bool ok = true;
        for (std::uint32_t bytes : c.planes) {
            runs.startPlane(bytes);
            Bytes plane(bytes, 0xEE);
            // In two parts, so that a packet is cut between them.
            const std::uint32_t half = bytes / 2;
            ok = runs.expand(plane.data(), half) && runs.expand(plane.data() + half, bytes - half);
            if (!ok)
                break;
            iff::append(out, plane);
        }
        EXPECT_EQ(ok, c.ok);
        EXPECT_EQ(out, c.expanded);
    }
}

TEST(TilePlaneRuns, PassesOverBytesWithoutWriting) {
    const Bytes stream{0x83, 1, 0x02, 2, 3, 4};
    TilePlaneRuns runs(stream.data(), stream.size());
    runs.startPlane(7);
    Bytes out(2, 0xEE);
    EXPECT_TRUE(runs.expand(nullptr, 3));
    EXPECT_TRUE(runs.expand(out.data(), 2));
    EXPECT_EQ(out, (Bytes{1, 2}));
    EXPECT_TRUE(runs.expand(nullptr, 2));
    EXPECT_FALSE(runs.expand(nullptr, 1));
}

// Random planes of every kind of packet, expanded in pieces of every size (some passed over)
// from a stream that ends with its last packet, then cut at each length: whole packets go the
// unchecked way while the longest still fits, the rest the careful way, and both agree with
// the packets read one by one. Reads past the stream would be caught by the sanitizer.
TEST(TilePlaneRuns, FastAndCarefulPacketsAgreeToTheStreamsEnd) {
    iff::Random random(3);
    for (int round = 0; round < 24; ++round) {
        const std::uint32_t planeBytes = 1 + random.next() % 900;
        const int planes = 1 + int(random.next() % 3);
        Bytes stream, expanded;
        for (int plane = 0; plane < planes; ++plane)
            for (std::uint32_t left = planeBytes; left > 0;) {
                // Mostly short packets, some of the longest.
                const std::uint32_t longest = left < 128 ? left : 128;
                const std::uint32_t count = random.next() % 4 == 0
                                                ? longest
                                                : 1 + random.next() % (longest < 9 ? longest : 9);
                if (random.next() % 2 == 0) {
                    const std::uint8_t fill = std::uint8_t(random.next());
                    iff::append(stream, {std::uint8_t(0x80 | (count - 1)), fill});
                    expanded.insert(expanded.end(), count, fill);
                } else {
                    stream.push_back(std::uint8_t(count - 1));
                    for (std::uint32_t k = 0; k < count; ++k) {
                        stream.push_back(std::uint8_t(random.next()));
                        expanded.push_back(stream.back());
                    }
                }
                left -= count;
            }
        for (std::size_t cut = stream.size(); cut + 300 >= stream.size() && cut > 0; --cut) {
            SCOPED_TRACE("round " + std::to_string(round) + ", stream cut to " +
                         std::to_string(cut) + " of " + std::to_string(stream.size()));
            // A copy of exactly the bytes the stream keeps.
            const std::unique_ptr<std::uint8_t[]> held(new std::uint8_t[cut]);
            std::memcpy(held.get(), stream.data(), cut);
            TilePlaneRuns runs(held.get(), cut);
            Bytes out;
            bool ok = true;
            for (int plane = 0; plane < planes && ok; ++plane) {
                runs.startPlane(planeBytes);
                Bytes bytes(planeBytes, 0xEE);
                for (std::uint32_t at = 0; at < planeBytes && ok;) {
                    const std::uint32_t piece =
                        std::min<std::uint32_t>(planeBytes - at, 1 + random.next() % 400);
                    const bool pass = random.next() % 5 == 0;
                    ok = runs.expand(pass ? nullptr : bytes.data() + at, piece);
                    if (ok && pass)
                        std::memcpy(bytes.data() + at, expanded.data() + plane * planeBytes + at,
                                    piece);
                    at += piece;
                }
                if (ok)
                    iff::append(out, bytes);
            }
            EXPECT_EQ(ok, cut == stream.size());
            EXPECT_EQ(out, Bytes(expanded.begin(), expanded.begin() + std::ptrdiff_t(out.size())));
            if (ok)
                EXPECT_EQ(out.size(), expanded.size());
        }
    }
}

// Asking for more than the plane holds fails at the plane's end, also where the packets would
// otherwise go the unchecked way.
TEST(TilePlaneRuns, NoPacketPastThePlaneHoweverMuchIsAsked) {
    Bytes stream;
    for (int i = 0; i < 4; ++i)
        iff::append(stream, {0xFF, std::uint8_t(i)});
    stream.resize(stream.size() + 200, 0);
    Bytes out(600);
    TilePlaneRuns runs(stream.data(), stream.size());
    runs.startPlane(300);
    EXPECT_FALSE(runs.expand(out.data(), 512));
}

// Three planes of every length to 40 into BGR, between guard bytes: the 16-pixel blocks and
// the pixels after them, and no byte written past the row's end.
TEST(TileKernels, InterleavedPlanesStayInTheirRow) {
    for (std::size_t count = 0; count <= 40; ++count) {
        SCOPED_TRACE(count);
        Bytes planes(3 * count);
        for (std::size_t i = 0; i < planes.size(); ++i)
            planes[i] = std::uint8_t(7 * i + 1);
        const std::uint8_t* from[3] = {planes.data(), planes.data() + count,
                                       planes.data() + 2 * count};
        Bytes out(3 * count + 8, 0xEE);
        interleavePlanes8(from, count, out.data());
        for (std::size_t i = 0; i < count; ++i)
            ASSERT_EQ(
                Bytes(out.begin() + std::ptrdiff_t(3 * i), out.begin() + std::ptrdiff_t(3 * i + 3)),
                (Bytes{from[0][i], from[1][i], from[2][i]}))
                << "pixel " << i;
        EXPECT_EQ(Bytes(out.end() - 8, out.end()), Bytes(8, 0xEE));
    }
}

} // namespace
