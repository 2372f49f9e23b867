// RGFX, CD-i IMAG, HAM5/HAM7 and CAT groups through the exports: every picture of the hand-worked
// catalogue by both decode paths, whole and arriving; the refusals and damaged files of each
// kind; what each kind asks the host for.
#include <gtest/gtest.h>

#include <string>

#include "quorvane/Exports.h"
#include "support/HandWorkedPictures.h"
#include "support/NativeHost.h"

namespace {

using handworked::Picture;
using iff::Bytes;

std::uint32_t le32(const std::uint8_t* p) {
    return std::uint32_t(p[0] | p[1] << 8 | p[2] << 16) | std::uint32_t(p[3]) << 24;
}

struct Opened {
    explicit Opened(NativeHost& host) { answer = IDP_OpenImage(&host.source, &handle); }
    ~Opened() { IDP_CloseImage(handle); }
    Opened(const Opened&) = delete;
    Opened& operator=(const Opened&) = delete;
    ImageHandle handle = nullptr;
    IdpResult answer;
};

struct Page {
    IdpResult answer = IDP_ERR_FAIL;
    Bytes block;
};

Page decodePage(ImageHandle handle) {
    DecodeParams params{};
    PageBitmap bitmap{};
    Page page;
    page.answer = IDP_PageDecode(handle, &params, &bitmap);
    if (bitmap.dibHandle != nullptr) {
        const auto* base = static_cast<const std::uint8_t*>(bitmap.dibHandle);
        const std::size_t colours = le32(base + 32);
        const std::size_t stride = (std::size_t(base[14]) * le32(base + 4) + 31) / 32 * 4;
        page.block.assign(base, base + 40 + 4 * colours + stride * le32(base + 8));
        GlobalFree(bitmap.dibHandle);
    }
    return page;
}

struct Rows {
    IdpResult start = IDP_ERR_FAIL;
    DecodeStartInfo info{};
    std::vector<IdpResult> answers;
    std::vector<Bytes> rows;
    std::vector<std::uint32_t> grantedAfter;
};

Rows decodeRows(ImageHandle handle, const NativeHost* host = nullptr) {
    Rows out;
    out.start = IDP_PageDecodeStart(handle, 0, &out.info);
    if (out.start != IDP_OK)
        return out;
    const std::size_t stride =
        (std::size_t(out.info.bitsPerPixel) * std::size_t(out.info.width) + 31) / 32 * 4;
    for (std::int32_t r = 0; r < out.info.height; ++r) {
        RowBand band{};
        out.answers.push_back(IDP_PageDecodeStep(handle, &band));
        if (out.answers.back() != IDP_OK)
            break;
        out.rows.emplace_back(band.rowPixels, band.rowPixels + stride);
        if (host != nullptr)
            out.grantedAfter.push_back(host->granted);
    }
    return out;
}

void expectPicture(const Picture& p, NativeHost::Delivery delivery) {
    NativeHost host(p.file, delivery);
    Opened opened(host);
    ASSERT_EQ(opened.answer, IDP_OK);
    PageInfo info{};
    ASSERT_EQ(IDP_GetPageInfo(opened.handle, 0, &info), IDP_OK);
    EXPECT_EQ(info.colorKind, p.colorKind);
    EXPECT_EQ(info.width, p.width);
    EXPECT_EQ(info.height, p.height);
    EXPECT_EQ(info.bitsPerSample, p.bitsPerSample);
    EXPECT_EQ(info.samplesPerPixel, p.samplesPerPixel);

    for (int pass = 0; pass < 2; ++pass) { // a second decode gives the same page
        const Page page = decodePage(opened.handle);
        ASSERT_EQ(page.answer, IDP_OK);
        const std::uint8_t* dib = page.block.data();
        EXPECT_EQ(dib[14], p.bitCount);
        ASSERT_EQ(le32(dib + 32), p.palette.size() / 4);
        EXPECT_EQ(Bytes(dib + 40, dib + 40 + p.palette.size()), p.palette) << "colour table";
        const std::uint8_t* pixels = dib + 40 + p.palette.size();
        const std::size_t stride = std::size_t(handworked::stride(p));
        for (int y = 0; y < p.height; ++y) {
            const std::uint8_t* row = pixels + std::size_t(p.height - 1 - y) * stride;
            EXPECT_EQ(Bytes(row, row + stride), handworked::dibRow(p, y)) << "page row " << y;
        }
    }

    const Rows rows = decodeRows(opened.handle);
    ASSERT_EQ(rows.start, IDP_OK);
    EXPECT_EQ(rows.info.bitsPerPixel, p.bitCount);
    ASSERT_EQ(rows.info.paletteCount, std::int32_t(p.palette.size() / 4));
    EXPECT_EQ(Bytes(rows.info.palette, rows.info.palette + p.palette.size()), p.palette);
    ASSERT_EQ(rows.rows.size(), std::size_t(p.height));
    for (int y = 0; y < p.height; ++y)
        EXPECT_EQ(rows.rows[std::size_t(y)], handworked::dibRow(p, y)) << "step row " << y;
}

class FamilyCatalogue : public testing::TestWithParam<NativeHost::Delivery> {};

TEST_P(FamilyCatalogue, EveryPictureDecodesToItsDocumentedPixels) {
    for (const Picture& p : handworked::all()) {
        SCOPED_TRACE(p.name);
        expectPicture(p, GetParam());
    }
}

INSTANTIATE_TEST_SUITE_P(Delivery, FamilyCatalogue,
                         testing::Values(NativeHost::Delivery::WholeFile,
                                         NativeHost::Delivery::Exact));

const Picture& byName(const std::vector<Picture>& all, const std::string& name) {
    for (const Picture& p : all)
        if (p.name == name)
            return p;
    ADD_FAILURE() << "no picture " << name;
    return all.front();
}

// The hand-worked HAM rows, byte by byte, with the catalogue's colour maps read back from the
// files (so that the checks do not go through the catalogue's own HAM rule).
TEST(OddHam, HandWorkedRows) {
    const auto colour = [](const Picture& p, int index) {
        std::size_t at = 12;
        while (std::memcmp(&p.file[at], "CMAP", 4) != 0) {
            const std::uint8_t* size = &p.file[at + 4];
            at += 8 + std::size_t(size[0] << 24 | size[1] << 16 | size[2] << 8 | size[3]);
            at += at & 1;
        }
        const std::uint8_t* rgb = &p.file[at + 8 + 3 * std::size_t(index)];
        return Bytes{rgb[2], rgb[1], rgb[0]};
    };
    const std::vector<Picture> all = handworked::oddHamPictures();
    const Picture& ham5 = byName(all, "ham5 by hand");
    // Load 1; set blue to 15 x 17 = 255; set blue to 17; load 3.
    const Bytes c1 = colour(ham5, 1);
    EXPECT_EQ(ham5.pixels[0],
              iff::cat({c1, Bytes{255, c1[1], c1[2]}, Bytes{17, c1[1], c1[2]}, colour(ham5, 3)}));
    const Picture& ham7 = byName(all, "ham7 by hand");
    // Load 31; red 31 -> 255; green 16 x 255 / 31 = 131.6 -> 131; blue 1 -> 8; load 9.
    const Bytes c31 = colour(ham7, 31);
    EXPECT_EQ(ham7.pixels[0], iff::cat({c31, Bytes{c31[0], c31[1], 255}, Bytes{c31[0], 131, 255},
                                        Bytes{8, 131, 255}, colour(ham7, 9)}));
    // Blue 8 from black; a load past the 8-entry map is black; red 0.
    EXPECT_EQ(byName(all, "ham7 short map").pixels[0], (Bytes{8, 0, 0, 0, 0, 0, 0, 0, 0}));
    for (const Picture& p : all)
        expectPicture(p, NativeHost::Delivery::Exact);
}

struct Damaged {
    const char* name;
    Bytes file;
    IdpResult open;
    IdpResult decode = IDP_OK; // of PageDecode, when the open succeeds
};

void expectAnswers(const Damaged& c) {
    SCOPED_TRACE(c.name);
    for (const auto delivery : {NativeHost::Delivery::WholeFile, NativeHost::Delivery::Exact}) {
        NativeHost host(c.file, delivery);
        Opened opened(host);
        ASSERT_EQ(opened.answer, c.open);
        if (opened.answer != IDP_OK)
            continue;
        EXPECT_EQ(decodePage(opened.handle).answer, c.decode);
        const Rows rows = decodeRows(opened.handle);
        const IdpResult stepped = rows.start != IDP_OK   ? rows.start
                                  : rows.answers.empty() ? IDP_OK
                                                         : rows.answers.back();
        EXPECT_EQ(stepped, c.decode) << "row by row";
    }
}

namespace rg = handworked::rgfx;

// An RGFX Rgb24 picture of 2 x 2 whose RBOD is `body` (given whole).
Bytes rgfxWithBody(std::uint32_t type, std::uint32_t compression, const Bytes& body,
                   std::uint32_t width = 2, std::uint32_t height = 2) {
    return iff::form("RGFX", {rg::rghd(width, height, type, compression), body});
}

TEST(Rgfx, RefusedAndDamagedFiles) {
    const Bytes pixels(12, 0x40);
    const Bytes stream = handworked::zlibStream(pixels);
    const Bytes sized = iff::cat({iff::be32(12), stream});
    Bytes corrupt = sized;
    corrupt[4] = 0x79; // not a deflate header
    Bytes shortStream = iff::cat({iff::be32(12), handworked::zlibStream(Bytes(9, 0x40))});
    const Bytes rghdShort = iff::chunk("RGHD", Bytes(51, 0));
    const Damaged cases[] = {
        {"XPK", rgfxWithBody(rg::kRgb24, 1, iff::chunk("RBOD", iff::id("XPKF"))), IDP_OK,
         IDP_ERR_UNSUPPORTED},
        {"compression 3", rgfxWithBody(rg::kRgb24, 3, iff::chunk("RBOD", pixels)), IDP_OK,
         IDP_ERR_UNSUPPORTED},
        {"Planar8", rgfxWithBody(0, 0, iff::chunk("RBOD", pixels)), IDP_OK, IDP_ERR_UNSUPPORTED},
        {"unknown pixel type", rgfxWithBody(0x400, 0, iff::chunk("RBOD", pixels)),
         IDP_ERR_UNKNOWN_FORMAT},
        {"RGHD of 51 bytes", iff::form("RGFX", {rghdShort, iff::chunk("RBOD", pixels)}),
         IDP_ERR_UNKNOWN_FORMAT},
        // An RGFX group reads only its own chunks: a BMHD there describes nothing.
        {"no RGHD, a BMHD", iff::form("RGFX", {iff::bmhd(2, 2, 8), iff::chunk("RBOD", pixels)}),
         IDP_ERR_UNKNOWN_FORMAT},
        {"RGHD in an ILBM is not read",
         iff::form("ILBM", {rg::rghd(2, 2, 2, 0), iff::chunk("BODY", {})}), IDP_ERR_UNKNOWN_FORMAT},
        {"width of 2^31", rgfxWithBody(rg::kRgb24, 0, iff::chunk("RBOD", pixels), 0x80000000u),
         IDP_OK, IDP_ERR_BAD_DATA},
        {"rows of more than 2^31 bytes",
         rgfxWithBody(rg::kRgb128, 0, iff::chunk("RBOD", pixels), 0x10000000u, 1), IDP_OK,
         IDP_ERR_BAD_DATA},
        {"no pixels in 2^28 rows",
         rgfxWithBody(rg::kRgb24, 2, iff::chunk("RBOD", sized), 0, 1u << 28), IDP_OK,
         IDP_ERR_BAD_DATA},
        {"no pixels in 65535 rows", rgfxWithBody(rg::kRgb24, 0, iff::chunk("RBOD", {}), 0, 65535),
         IDP_OK, IDP_OK},
        {"plain RBOD a row short", rgfxWithBody(rg::kRgb24, 0, iff::chunk("RBOD", Bytes(6, 1))),
         IDP_OK, IDP_ERR_BAD_DATA},
        {"plain RBOD cut by the file's end",
         iff::cat({iff::form("RGFX", {rg::rghd(2, 2, rg::kRgb24, 0)}),
                   iff::rawChunk("RBOD", 12, Bytes(8))}),
         IDP_OK, IDP_ERR_READ},
        {"zlib", rgfxWithBody(rg::kRgb24, 2, iff::chunk("RBOD", sized)), IDP_OK, IDP_OK},
        {"zlib stream corrupt", rgfxWithBody(rg::kRgb24, 2, iff::chunk("RBOD", corrupt)), IDP_OK,
         IDP_ERR_BAD_DATA},
        {"zlib stream ends before the picture",
         rgfxWithBody(rg::kRgb24, 2, iff::chunk("RBOD", shortStream)), IDP_OK, IDP_ERR_BAD_DATA},
        {"zlib stream passes the RBOD's end",
         iff::form("RGFX", {rg::rghd(2, 2, rg::kRgb24, 2),
                            iff::rawChunk("RBOD", 6, sized), // the size word and zlib's header
                            iff::chunk("ANNO", {})}),
         IDP_OK, IDP_ERR_BAD_DATA},
        {"zlib stream cut by the file's end",
         iff::cat({iff::form("RGFX", {rg::rghd(2, 2, rg::kRgb24, 2)}),
                   iff::rawChunk("RBOD", std::uint32_t(sized.size()),
                                 Bytes(sized.begin(), sized.end() - 6))}),
         IDP_OK, IDP_ERR_READ},
        {"RBOD shorter than the size word", rgfxWithBody(rg::kRgb24, 2, iff::chunk("RBOD", {0, 0})),
         IDP_OK, IDP_ERR_BAD_DATA},
        {"a display mode means nothing to RGFX",
         iff::form("RGFX",
                   {rg::rghd(2, 2, rg::kRgb24, 0), iff::camg(0x880), iff::chunk("RBOD", pixels)}),
         IDP_OK, IDP_OK},
    };
    for (const Damaged& c : cases)
        expectAnswers(c);
}

// A stream that inflates to 32 MiB for a picture of 4 x 4: the decode takes the 48 bytes it
// needs and reads only the start of the stream.
TEST(Rgfx, InflatesNoMoreThanThePicture) {
    const Bytes huge(std::size_t(32) << 20, 0);
    const Bytes file = rgfxWithBody(
        rg::kRgb24, 2, iff::chunk("RBOD", iff::cat({iff::be32(48), handworked::zlibStream(huge)})),
        4, 4);
    NativeHost host(file, NativeHost::Delivery::Exact);
    Opened opened(host);
    ASSERT_EQ(opened.answer, IDP_OK);
    const Rows rows = decodeRows(opened.handle, &host);
    ASSERT_EQ(rows.rows.size(), 4u);
    for (const Bytes& row : rows.rows)
        EXPECT_EQ(row, Bytes(12, 0));
    EXPECT_LT(host.granted, 200u + 100u) << "of a file of " << file.size() << " bytes";
    EXPECT_EQ(decodePage(opened.handle).answer, IDP_OK);
}

// Row by row, a compressed picture asks for the stream as its rows need it: the first row of a
// picture whose stream spans several deflate blocks is had long before the last byte.
TEST(Rgfx, CompressedRowsNeedOnlyTheStreamSoFar) {
    iff::Random random(5);
    Bytes stored(64 * 3 * 32);
    for (std::uint8_t& b : stored)
        b = std::uint8_t(random.next() % 7); // compressible, not trivially
    const Bytes file =
        rgfxWithBody(rg::kRgb24, 2,
                     iff::chunk("RBOD", iff::cat({iff::be32(std::uint32_t(stored.size())),
                                                  handworked::zlibStream(stored, 1)})),
                     64, 32);
    NativeHost host(file, NativeHost::Delivery::Exact);
    Opened opened(host);
    ASSERT_EQ(opened.answer, IDP_OK);
    const Rows rows = decodeRows(opened.handle, &host);
    ASSERT_EQ(rows.rows.size(), 32u);
    EXPECT_LT(rows.grantedAfter.front(), file.size() / 2);
    for (std::size_t r = 1; r < rows.grantedAfter.size(); ++r)
        EXPECT_GE(rows.grantedAfter[r], rows.grantedAfter[r - 1]);
    EXPECT_LE(rows.grantedAfter.back(), file.size());
    for (std::size_t r = 0; r < 32; ++r)
        EXPECT_EQ(Bytes(rows.rows[r].begin(), rows.rows[r].begin() + 6),
                  (Bytes{stored[192 * r + 2], stored[192 * r + 1], stored[192 * r],
                         stored[192 * r + 5], stored[192 * r + 4], stored[192 * r + 3]}));
}

// A stream damaged part-way (its checksum too), or one that ends before the picture, fails at the
// same row and with the same answer however the host grants it: zlib decodes ahead when it has the
// input, and a fault it finds past a whole row belongs to the next row. Also when the RBOD claims
// more bytes than the file holds.
TEST(Rgfx, DamagedStreamFailsAlikeForEveryHost) {
    iff::Random random(9);
    Bytes stored(20 * 3 * 8);
    for (std::uint8_t& b : stored)
        b = std::uint8_t(random.next() % 5);
    // Whole, and holding 5 of the 8 rows only.
    for (const Bytes& stream :
         {handworked::zlibStream(stored),
          handworked::zlibStream(Bytes(stored.begin(), stored.begin() + 300))})
        for (std::size_t damaged = 8; damaged <= stream.size(); damaged += 3) {
            Bytes broken = stream;
            if (damaged < stream.size()) // and once undamaged
                broken[damaged] ^= 0x5A;
            const Bytes data = iff::cat({iff::be32(std::uint32_t(stored.size())), broken});
            const Bytes files[] = {
                rgfxWithBody(rg::kRgb24, 2, iff::chunk("RBOD", data), 20, 8),
                rgfxWithBody(rg::kRgb24, 2,
                             iff::rawChunk("RBOD", std::uint32_t(data.size() + 100), data), 20, 8),
            };
            for (const Bytes& file : files) {
                SCOPED_TRACE(std::to_string(stream.size()) + " bytes damaged at " +
                             std::to_string(damaged) +
                             (&file == &files[0] ? "" : ", RBOD too long"));
                std::vector<std::pair<std::size_t, IdpResult>> outcomes;
                for (const auto delivery :
                     {NativeHost::Delivery::WholeFile, NativeHost::Delivery::Exact}) {
                    NativeHost host(file, delivery);
                    Opened opened(host);
                    ASSERT_EQ(opened.answer, IDP_OK);
                    const Rows rows = decodeRows(opened.handle);
                    outcomes.emplace_back(rows.rows.size(), rows.answers.back());
                }
                EXPECT_EQ(outcomes[0], outcomes[1]);
            }
        }
}

namespace cd = handworked::cdi;

Bytes imag(const Bytes& ihdr, const Bytes& idat, std::initializer_list<Bytes> after = {}) {
    Bytes content = iff::cat({iff::id("IMAG"), ihdr, iff::chunk("IDAT", idat)});
    for (const Bytes& b : after)
        iff::append(content, b);
    return iff::cat({iff::id("FORM"), iff::be32(std::uint32_t(content.size())), content});
}

TEST(CdiImage, RefusedAndDamagedFiles) {
    const Bytes rows(16, 1);
    const Damaged cases[] = {
        {"palette only (model 10)", imag(cd::ihdr(2, 4, 2, 10, 8), rows), IDP_ERR_UNKNOWN_FORMAT},
        {"model 0", imag(cd::ihdr(2, 4, 2, 0, 8), rows), IDP_ERR_UNKNOWN_FORMAT},
        {"RGB555", imag(cd::ihdr(2, 4, 2, 2, 16), rows), IDP_OK, IDP_ERR_UNSUPPORTED},
        {"RGB888", imag(cd::ihdr(2, 8, 2, 1, 8), rows), IDP_OK, IDP_ERR_UNSUPPORTED},
        {"CLUT3", imag(cd::ihdr(2, 4, 2, 7, 4), rows), IDP_OK, IDP_ERR_UNSUPPORTED},
        {"RL3", imag(cd::ihdr(2, 4, 2, 9, 8), rows), IDP_OK, IDP_ERR_UNSUPPORTED},
        {"CLUT8 of depth 4", imag(cd::ihdr(2, 4, 2, 4, 4), rows), IDP_OK, IDP_ERR_UNSUPPORTED},
        {"IHDR of 9 bytes", imag(iff::chunk("IHDR", Bytes(9, 0)), rows), IDP_ERR_UNKNOWN_FORMAT},
        {"CLUT8 with an IHDR of 10 bytes",
         imag(iff::chunk("IHDR", {0, 2, 0, 4, 0, 2, 0, 4, 0, 8}), rows), IDP_OK, IDP_OK},
        {"DYUV with an IHDR of 10 bytes",
         imag(iff::chunk("IHDR", {0, 2, 0, 4, 0, 2, 0, 3, 0, 8}), rows), IDP_ERR_UNKNOWN_FORMAT},
        {"IHDR in an ILBM is not read",
         iff::form("ILBM", {cd::ihdr(2, 4, 2, 4, 8), iff::chunk("BODY", rows)}),
         IDP_ERR_UNKNOWN_FORMAT},
        {"IDAT a row short", imag(cd::ihdr(2, 4, 3, 4, 8), Bytes(9, 0)), IDP_OK, IDP_ERR_BAD_DATA},
        {"last row without its padding", imag(cd::ihdr(2, 4, 3, 4, 8), Bytes(10, 0)), IDP_OK,
         IDP_OK},
        {"RL7 runs past IDAT", imag(cd::ihdr(4, 0, 2, 8, 8), {0x81, 0x00, 0x82}), IDP_OK,
         IDP_ERR_BAD_DATA},
        {"IDAT cut by the file's end",
         iff::cat(
             {iff::form("IMAG", {cd::ihdr(2, 4, 2, 4, 8)}), iff::rawChunk("IDAT", 8, Bytes(5))}),
         IDP_OK, IDP_ERR_READ},
        {"a display mode means nothing to IMAG",
         iff::form("IMAG", {cd::ihdr(2, 4, 2, 5, 8), iff::camg(0x80), cd::plte(0, {{1, 2, 3}}),
                            iff::chunk("IDAT", rows)}),
         IDP_OK, IDP_OK},
    };
    for (const Damaged& c : cases)
        expectAnswers(c);
    const Damaged shortPlte{
        "PLTE of 3 bytes",
        iff::form("IMAG", {cd::ihdr(2, 4, 2, 4, 8), iff::chunk("PLTE", {0, 0, 1}),
                           iff::chunk("IDAT", rows)}),
        IDP_ERR_UNKNOWN_FORMAT};
    expectAnswers(shortPlte);
}

// PLTE entries go to `first` on; entries the chunk lacks, or past the 256th, are dropped.
TEST(CdiImage, PaletteEntriesFromTheirFirstIndex) {
    Bytes plte = iff::cat({iff::be16(250), iff::be16(10)});
    for (int i = 0; i < 10; ++i)
        iff::append(plte, Bytes{std::uint8_t(i), 0, 0});
    Bytes shortPlte = iff::cat({iff::be16(1), iff::be16(4), Bytes{9, 9, 9, 8, 8, 8}});
    for (const auto& [data, expected] :
         {std::pair{plte, std::vector<std::pair<int, int>>{{249, 0}, {250, 0}, {255, 5}}},
          std::pair{shortPlte, std::vector<std::pair<int, int>>{{0, 0}, {1, 9}, {2, 8}, {3, 0}}}}) {
        Bytes file = iff::form("IMAG", {cd::ihdr(1, 4, 1, 4, 8), iff::chunk("PLTE", data),
                                        iff::chunk("IDAT", Bytes(4, 0))});
        NativeHost withPlte(file);
        Opened opened(withPlte);
        ASSERT_EQ(opened.answer, IDP_OK);
        const Rows rows = decodeRows(opened.handle);
        ASSERT_EQ(rows.info.paletteCount, 256);
        for (const auto& [index, red] : expected)
            EXPECT_EQ(rows.info.palette[4 * index + 2], red) << "entry " << index;
    }
}

// The colour table holds every entry a PLTE sets, also past the 16 a CLUT4 pixel reaches: the
// page's block has room for them all.
TEST(CdiImage, ColourTableHoldsTheWholePalette) {
    for (const unsigned first : {0u, 20u, 200u}) {
        SCOPED_TRACE(first);
        const std::vector<iff::Rgb> colours(40, {7, 8, 9});
        const Bytes file = iff::form("IMAG", {cd::ihdr(1, 0, 1, 6, 4), cd::plte(first, colours),
                                              iff::chunk("IDAT", {0x10, 0, 0, 0})});
        NativeHost host(file);
        Opened opened(host);
        ASSERT_EQ(opened.answer, IDP_OK);
        const Page page = decodePage(opened.handle);
        ASSERT_EQ(page.answer, IDP_OK);
        const std::uint32_t entries = first + 40 > 16 ? first + 40 : 16;
        EXPECT_EQ(le32(page.block.data() + 32), entries);
        EXPECT_EQ(page.block[40 + 4 * first], 9); // blue of the first PLTE entry
        EXPECT_EQ(page.block[40 + 4 * entries], 1) << "the pixel after the table";
    }
}

// A YUVS after IDAT is looked for only by a kind-1 picture, and only once its pixel data is in:
// a host that cannot deliver past IDAT stops such a picture, not one of kind 0.
TEST(CdiImage, StartValuesAfterThePixelData) {
    for (const int kind : {0, 1}) {
        SCOPED_TRACE(kind);
        const Bytes file = imag(cd::ihdr(2, 2, 2, 3, 8, unsigned(kind)), Bytes(4, 0),
                                {iff::chunk("YUVS", {1, 2, 3, 4, 5, 6})});
        const std::uint32_t idatEnd = std::uint32_t(file.size() - 14);
        NativeHost host(file, NativeHost::Delivery::RefusePast, idatEnd);
        Opened opened(host);
        ASSERT_EQ(opened.answer, IDP_OK);
        const Rows rows = decodeRows(opened.handle);
        ASSERT_EQ(rows.start, IDP_OK);
        EXPECT_EQ(rows.answers.front(), kind == 0 ? IDP_OK : IDP_ERR_READ);
        EXPECT_LE(host.granted, idatEnd);
    }
}

// The colour conversion in thousandths, divided and rounded as the formula says, for every
// Y, U and V: a picture whose rows each start at one (U, V) pair, or the pair after it, and
// step Y through all 256 values for each. Rows start from their YUVS entries.
TEST(CdiImage, DeltaYuvColoursExactForEveryInput) {
    const auto rounded = [](std::int64_t numerator, std::int64_t denominator) {
        const std::int64_t half = numerator + denominator / 2;
        return half < 0 ? 0 : half / denominator > 255 ? 255 : int(half / denominator);
    };
    constexpr int kWidth = 512, kHeight = 32768;
    // Y from 255: each pixel adds 1. The 129th pair adds 1 to V as well.
    Bytes line(kWidth, 0x01);
    line[2 * 128 + 1] = 0x11;
    Bytes idat, yuvs;
    idat.reserve(std::size_t(kWidth) * kHeight);
    for (int row = 0; row < kHeight; ++row) {
        iff::append(yuvs, {255, std::uint8_t(row >> 7), std::uint8_t(2 * (row & 127))});
        idat.insert(idat.end(), line.begin(), line.end());
    }
    const Bytes file =
        imag(cd::ihdr(kWidth, kWidth, kHeight, 3, 8, 1), idat, {iff::chunk("YUVS", yuvs)});
    NativeHost host(file);
    Opened opened(host);
    ASSERT_EQ(opened.answer, IDP_OK);
    const Page page = decodePage(opened.handle);
    ASSERT_EQ(page.answer, IDP_OK);
    const std::size_t stride = 3 * kWidth;
    ASSERT_EQ(page.block.size(), 40 + stride * kHeight);
    int wrong = 0;
    for (int row = 0; row < kHeight && wrong < 10; ++row) {
        const std::uint8_t* got = page.block.data() + 40 + std::size_t(kHeight - 1 - row) * stride;
        for (int x = 0; x < kWidth; ++x, got += 3) {
            const int y = x & 255, u = row >> 7, v = 2 * (row & 127) + (x >> 8);
            const std::int64_t blue = 1000 * y + 1733 * (u - 128);
            const std::int64_t red = 1000 * y + 1371 * (v - 128);
            const std::int64_t green = 1000000 * y - 299 * red - 114 * blue;
            const int expected[3] = {rounded(blue, 1000), rounded(green, 587000),
                                     rounded(red, 1000)};
            if (got[0] != expected[0] || got[1] != expected[1] || got[2] != expected[2]) {
                ADD_FAILURE() << "Y " << y << " U " << u << " V " << v << ": " << int(got[0]) << " "
                              << int(got[1]) << " " << int(got[2]) << " for " << expected[0] << " "
                              << expected[1] << " " << expected[2];
                ++wrong;
            }
        }
    }
}

// RL7 codes decode alike wherever the host's valid bytes end: in a code, between its colour
// and its length, or with a row's end. The host grants in pieces of 1 to 12 bytes past what
// each request asks; rows of up to 16 pixels before each run (so a run code falls on every
// byte of a 16-byte piece), short and long runs, runs cut by the row's end and runs to the
// row's end (length 0).
TEST(CdiImage, RunLengthRowsWhereverTheValidBytesEnd) {
    constexpr int kWidth = 60, kHeight = 160; // rows without padding
    iff::Random random(21);
    Bytes idat;
    std::vector<Bytes> expected;
    for (int row = 0; row < kHeight; ++row) {
        Bytes pixels;
        while (int(pixels.size()) < kWidth) {
            for (int k = int(random.next() % 17); k > 0 && int(pixels.size()) < kWidth; --k) {
                idat.push_back(std::uint8_t(random.next() % 128));
                pixels.push_back(idat.back());
            }
            const int left = kWidth - int(pixels.size());
            if (left == 0)
                break;
            const std::uint8_t colour = std::uint8_t(random.next() % 128);
            // Lengths 1 to 19, 0 (the rest of the row) or past the row's end.
            const std::uint32_t pick = random.next() % 8;
            const int length = pick == 7 ? 0 : pick == 6 ? left + 5 : int(random.next() % 19) + 1;
            iff::append(idat, {std::uint8_t(0x80 | colour), std::uint8_t(length)});
            const int run = length == 0 || length > left ? left : length;
            pixels.insert(pixels.end(), std::size_t(run), colour);
        }
        expected.push_back(pixels);
    }
    std::vector<iff::Rgb> ramp;
    for (int i = 0; i < 128; ++i)
        ramp.push_back({std::uint8_t(i), 0, 0});
    const Bytes file = iff::form(
        "IMAG", {cd::ihdr(kWidth, 0, kHeight, 8, 8), cd::plte(0, ramp), iff::chunk("IDAT", idat)});
    static std::uint32_t piece;
    for (piece = 1; piece <= 12; ++piece) {
        SCOPED_TRACE("pieces of " + std::to_string(piece));
        NativeHost host(file, NativeHost::Delivery::Exact);
        host.source.needBytes = [](void* user, std::uint32_t end, std::uint32_t* available) {
            const std::uint32_t size = static_cast<NativeHost*>(user)->size;
            const std::uint32_t more = end + piece > size ? size : end + piece;
            return NativeHost::needBytes(user, more, available);
        };
        Opened opened(host);
        ASSERT_EQ(opened.answer, IDP_OK);
        const Rows rows = decodeRows(opened.handle);
        ASSERT_EQ(rows.rows.size(), std::size_t(kHeight));
        for (int y = 0; y < kHeight; ++y)
            EXPECT_EQ(Bytes(rows.rows[std::size_t(y)].begin(),
                            rows.rows[std::size_t(y)].begin() + kWidth),
                      expected[std::size_t(y)])
                << "row " << y;
        const Page page = decodePage(opened.handle);
        ASSERT_EQ(page.answer, IDP_OK);
        const std::size_t stride = (kWidth + 3) / 4 * 4;
        const std::uint8_t* pixels = page.block.data() + 40 + 4 * 128;
        for (int y = 0; y < kHeight; ++y) {
            const std::uint8_t* at = pixels + std::size_t(kHeight - 1 - y) * stride;
            EXPECT_EQ(Bytes(at, at + kWidth), expected[std::size_t(y)]) << "page row " << y;
        }
    }
}

// CAT groups: which member is the picture, and what is refused.
TEST(CatGroup, TheFirstReadableMemberOrNone) {
    const Picture member = handworked::oddHamPictures()[0];
    const Bytes sound = iff::form("8SVX", {iff::chunk("BODY", Bytes(3, 1))});
    Bytes deep = member.file;
    for (int depth = 0; depth < 8; ++depth)
        deep = iff::cat(
            {iff::id("CAT "), iff::be32(std::uint32_t(deep.size() + 4)), iff::id("    "), deep});
    const Bytes tooDeep = iff::cat(
        {iff::id("CAT "), iff::be32(std::uint32_t(deep.size() + 4)), iff::id("    "), deep});
    Bytes pastEnd = iff::group("CAT ", "    ", {sound, member.file});
    const Bytes size = iff::be32(std::uint32_t(4 + sound.size()));
    std::copy(size.begin(), size.end(), pastEnd.begin() + 4);
    const Damaged cases[] = {
        {"8 CATs deep", deep, IDP_OK, IDP_OK},
        {"9 CATs deep", tooDeep, IDP_ERR_UNKNOWN_FORMAT},
        {"only a sound", iff::group("CAT ", "8SVX", {sound}), IDP_ERR_UNKNOWN_FORMAT},
        {"empty", iff::group("CAT ", "ILBM", {}), IDP_ERR_UNKNOWN_FORMAT},
        {"the picture starts at the CAT's end", pastEnd, IDP_ERR_UNKNOWN_FORMAT},
        {"a LIST is looked into like a CAT", iff::group("LIST", "ILBM", {member.file}), IDP_OK,
         IDP_OK},
        {"a picture inside a LIST member is found",
         iff::group("CAT ", "    ", {iff::group("LIST", "ILBM", {member.file})}), IDP_OK, IDP_OK},
        {"a member's size runs past the file",
         iff::cat({iff::id("CAT "), iff::be32(40), iff::id("    "),
                   iff::rawChunk("FORM", 0xFFFFFFF0u, iff::id("8SVX"))}),
         IDP_ERR_UNKNOWN_FORMAT},
    };
    for (const Damaged& c : cases)
        expectAnswers(c);
}

// Members before the picture cost their headers only.
TEST(CatGroup, SkippedMembersAreNotRead) {
    const Picture member = handworked::oddHamPictures()[0];
    const Bytes sound = iff::form("8SVX", {iff::chunk("BODY", Bytes(5000, 1))});
    const Bytes file = iff::group("CAT ", "    ", {sound, member.file});
    NativeHost host(file, NativeHost::Delivery::Exact);
    Opened opened(host);
    ASSERT_EQ(opened.answer, IDP_OK);
    ASSERT_GE(host.calls.size(), 3u);
    EXPECT_EQ(host.calls[0].end, 4u);
    EXPECT_EQ(host.calls[1].end, 12u);      // the CAT's header
    EXPECT_EQ(host.calls[2].end, 12u + 12); // the sound's header; then the picture's
    EXPECT_EQ(host.calls[3].end, 12u + sound.size() + 12);
}

} // namespace
