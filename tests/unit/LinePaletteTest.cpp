// Per-line palettes: which chunk the walk picks and how it describes the picture, the rows of
// every kind by both paths, values worked out by hand from the chunk layouts, damaged chunks,
// and Extra-Half-Brite with a full colour map.
#include <gtest/gtest.h>

#include <cstring>

#include "decode/DecodePlan.h"
#include "handle/IffDecoder.h"
#include "kinds/KindTable.h"
#include "quorvane/Exports.h"
#include "support/LinePalettePictures.h"
#include "support/NativeHost.h"

namespace {

using namespace iff;
using linepal::Chunk;

std::uint32_t le32(const std::uint8_t* p) {
    return std::uint32_t(p[0] | p[1] << 8 | p[2] << 16) | std::uint32_t(p[3]) << 24;
}

struct Opened {
    explicit Opened(NativeHost& host) {
        answer = IDP_OpenImage(&host.source, &handle);
        decoder = static_cast<IffDecoder*>(handle);
    }
    ~Opened() { IDP_CloseImage(handle); }
    Opened(const Opened&) = delete;
    Opened& operator=(const Opened&) = delete;
    ImageHandle handle = nullptr;
    IffDecoder* decoder = nullptr;
    IdpResult answer;
};

struct Decoded {
    IdpResult answer = IDP_ERR_FAIL;
    std::int32_t bitCount = 0, colours = -1;
    std::vector<Bytes> rows; // top first, as the host reads them
};

// The whole page, its rows read bottom-up after the colour table.
Decoded decodePage(ImageHandle handle) {
    DecodeParams params{};
    PageBitmap bitmap{};
    Decoded out;
    out.answer = IDP_PageDecode(handle, &params, &bitmap);
    if (bitmap.dibHandle == nullptr)
        return out;
    const auto* dib = static_cast<const std::uint8_t*>(GlobalLock(bitmap.dibHandle));
    const auto width = std::int32_t(le32(dib + 4)), height = std::int32_t(le32(dib + 8));
    out.bitCount = dib[14];
    out.colours = std::int32_t(le32(dib + 32));
    const std::size_t stride = (std::size_t(out.bitCount) * std::size_t(width) + 31) / 32 * 4;
    const std::uint8_t* pixels = dib + 40 + 4 * std::size_t(out.colours);
    for (std::int32_t y = 0; y < height; ++y) {
        const std::uint8_t* row = pixels + std::size_t(height - 1 - y) * stride;
        out.rows.emplace_back(row, row + stride);
    }
    GlobalUnlock(bitmap.dibHandle);
    GlobalFree(bitmap.dibHandle);
    return out;
}

// Row by row; stops at the first step that fails, whose answer it keeps.
Decoded decodeSteps(ImageHandle handle) {
    DecodeStartInfo info{};
    Decoded out;
    out.answer = IDP_PageDecodeStart(handle, 0, &info);
    if (out.answer != IDP_OK)
        return out;
    out.bitCount = info.bitsPerPixel;
    out.colours = info.paletteCount;
    const std::size_t stride =
        (std::size_t(info.bitsPerPixel) * std::size_t(info.width) + 31) / 32 * 4;
    for (std::int32_t y = 0; y < info.height; ++y) {
        RowBand band{};
        out.answer = IDP_PageDecodeStep(handle, &band);
        if (out.answer != IDP_OK)
            break;
        out.rows.emplace_back(band.rowPixels, band.rowPixels + stride);
    }
    IDP_PageDecodeStop(handle);
    return out;
}

// Both paths, with the whole file there and with each byte granted only when asked for.
void expectRows(const Bytes& file, const std::vector<Bytes>& rows) {
    for (const auto delivery : {NativeHost::Delivery::WholeFile, NativeHost::Delivery::Exact}) {
        NativeHost host(file, delivery);
        Opened image(host);
        ASSERT_EQ(image.answer, IDP_OK);
        for (const Decoded& d : {decodePage(image.handle), decodeSteps(image.handle)}) {
            EXPECT_EQ(d.answer, IDP_OK);
            EXPECT_EQ(d.bitCount, 24);
            EXPECT_EQ(d.colours, 0);
            EXPECT_EQ(d.rows, rows);
        }
    }
}

std::vector<Rgb> greys(int n) {
    std::vector<Rgb> c;
    for (int i = 0; i < n; ++i)
        c.push_back({std::uint8_t(i), std::uint8_t(i), std::uint8_t(i)});
    return c;
}

TEST(LinePalette, EveryKindByBothPaths) {
    for (const linepal::Picture& p : linepal::pictures()) {
        SCOPED_TRACE(p.name);
        expectRows(p.file, linepal::dibRows(p));
    }
}

struct DescriptionCase {
    const char* name;
    Bytes file;
    LinePaletteKind used;
    std::int32_t colorKind, bits, samples;
};

TEST(LinePalette, TheWalkPicksOneChunkAndDescribesColour) {
    const Bytes body = chunk("BODY", Bytes(64, 0x33));
    const Bytes shamChunk = sham({Words(16, 0x0F00)});
    const Bytes pchgChunk = pchg(0, 1, {{0, {{1, 0x0F0}}}}, false, false);
    const Bytes ctblChunk = ctbl({Words(16, 0x00F)});
    const auto ilbm = [&](int planes, std::uint32_t mode, std::initializer_list<Bytes> chunks) {
        Bytes content = cat({bmhd(8, 2, unsigned(planes)), cmap(greys(16))});
        if (mode != 0)
            append(content, camg(mode));
        for (const Bytes& c : chunks)
            append(content, c);
        append(content, body);
        return form("ILBM", {content});
    };
    Bytes pchgUnknown = pchgChunk;
    pchgUnknown[9] = 2; // compression 2
    Bytes pchgBothRecords = pchgChunk;
    pchgBothRecords[11] = 3;
    const DescriptionCase cases[] = {
        {"SHAM, 5 planes", ilbm(5, 0, {shamChunk}), LinePaletteKind::Sham, IDP_COLOR_RGB, 8, 3},
        {"SHAM, HAM6", ilbm(6, kCamgHam, {shamChunk}), LinePaletteKind::Sham, IDP_COLOR_RGB, 4, 3},
        {"CTBL, 1 plane", ilbm(1, 0, {ctblChunk}), LinePaletteKind::Ctbl, IDP_COLOR_RGB, 8, 3},
        {"CTBL, SHAM, PCHG: PCHG first", ilbm(4, 0, {ctblChunk, shamChunk, pchgChunk}),
         LinePaletteKind::Pchg, IDP_COLOR_RGB, 8, 3},
        {"BEAM, RAST, SHAM: RAST first",
         ilbm(4, 0, {beam({Words(16, 1), Words(16, 2)}), shamChunk, rast({Words(16), Words(16)})}),
         LinePaletteKind::Rast, IDP_COLOR_RGB, 8, 3},
        {"PCHG of compression 2: the SHAM", ilbm(4, 0, {pchgUnknown, shamChunk}),
         LinePaletteKind::Sham, IDP_COLOR_RGB, 8, 3},
        {"PCHG of both record forms", ilbm(4, 0, {pchgBothRecords}), LinePaletteKind::None,
         IDP_COLOR_INDEXED, 4, 1},
        {"PCHG of 19 bytes", ilbm(4, 0, {chunk("PCHG", Bytes(19, 0))}), LinePaletteKind::None,
         IDP_COLOR_INDEXED, 4, 1},
        {"SHAM without a whole palette", ilbm(4, 0, {chunk("SHAM", Bytes(33, 0))}),
         LinePaletteKind::None, IDP_COLOR_INDEXED, 4, 1},
        {"CTBL without a whole palette", ilbm(4, 0, {chunk("CTBL", Bytes(31, 0))}),
         LinePaletteKind::None, IDP_COLOR_INDEXED, 4, 1},
        {"BEAM not a whole record a row", ilbm(4, 0, {chunk("BEAM", Bytes(33, 0))}),
         LinePaletteKind::None, IDP_COLOR_INDEXED, 4, 1},
        {"RAST of 2 bytes a row", ilbm(4, 0, {chunk("RAST", Bytes(4, 0))}), LinePaletteKind::None,
         IDP_COLOR_INDEXED, 4, 1},
        {"24 planes keep their colour", ilbm(24, 0, {shamChunk}), LinePaletteKind::None,
         IDP_COLOR_RGB, 8, 3},
        {"SHAM after the BODY is not seen",
         cat({form("ILBM", {bmhd(8, 2, 4), cmap(greys(16)), camg(0), body}), shamChunk}),
         LinePaletteKind::None, IDP_COLOR_INDEXED, 4, 1},
        {"SHAM before the BMHD", form("ILBM", {shamChunk, bmhd(8, 2, 3), body}),
         LinePaletteKind::Sham, IDP_COLOR_RGB, 8, 3},
        {"chunky with a PCHG", form("PBM ", {bmhd(8, 2, 8), pchgChunk, body}),
         LinePaletteKind::Pchg, IDP_COLOR_RGB, 8, 3},
    };
    for (const DescriptionCase& c : cases) {
        SCOPED_TRACE(c.name);
        NativeHost host(c.file);
        Opened image(host);
        ASSERT_EQ(image.answer, IDP_OK);
        const PictureHeader& header = image.decoder->description();
        EXPECT_EQ(header.linePalettes.used, c.used);
        PageInfo page{};
        ASSERT_EQ(IDP_GetPageInfo(image.handle, 0, &page), IDP_OK);
        EXPECT_EQ(page.colorKind, c.colorKind);
        EXPECT_EQ(page.bitsPerSample, c.bits);
        EXPECT_EQ(page.samplesPerPixel, c.samples);
        if (c.used == LinePaletteKind::None || c.bits == 4)
            continue;
        DecodePlan plan;
        ASSERT_EQ(planDecode(header, plan).code(), IDP_OK);
        EXPECT_EQ(plan.output.bitsPerSample * plan.output.samplesPerPixel, 24);
        EXPECT_EQ(plan.paletteCount, 0);
        EXPECT_EQ(plan.stride, 24);
    }
}

// Blue, green, red rows from 0xRRGGBB pixels.
std::vector<Bytes> bgrRows(int width, const std::vector<std::uint32_t>& pixels) {
    std::vector<Bytes> rows;
    const std::size_t stride = (std::size_t(width) * 3 + 3) / 4 * 4;
    for (std::size_t y = 0; y < pixels.size() / std::size_t(width); ++y) {
        Bytes row(stride, 0);
        for (std::size_t x = 0; x < std::size_t(width); ++x) {
            const std::uint32_t c = pixels[y * std::size_t(width) + x];
            row[3 * x] = std::uint8_t(c);
            row[3 * x + 1] = std::uint8_t(c >> 8);
            row[3 * x + 2] = std::uint8_t(c >> 16);
        }
        rows.push_back(row);
    }
    return rows;
}

// `count` colour words: `first`, then black.
Words palette(std::initializer_list<std::uint16_t> first, std::size_t count = 16) {
    Words w(first);
    w.resize(count, 0);
    return w;
}

// Small pictures whose colours follow from the layouts by hand, as each case says.
TEST(LinePalette, ValuesWorkedOutByHand) {
    const std::vector<Rgb> map = {
        {0x10, 0x20, 0x30}, {0x40, 0x50, 0x60}, {0x70, 0x80, 0x90}, {0xA0, 0xB0, 0xC0}};
    // Values 0, 1, 2, 3 in every row of a 2-plane picture 4 wide.
    const std::vector<std::uint32_t> ramp = {0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3};
    const Bytes body = iff::body(planarRows(4, 3, 2, ramp), false);
    const Bytes header = bmhd(4, 3, 2);
    const struct {
        const char* name;
        Bytes palettes;
        std::vector<std::uint32_t> pixels;
    } cases[] = {
        // Row y takes palette y, each nibble times 17, and rows past the last keep it.
        {"CTBL",
         ctbl({palette({0x000, 0xF00, 0x0F0, 0x00F}), palette({0x111, 0x222, 0x333, 0x444})}),
         {0x000000, 0xFF0000, 0x00FF00, 0x0000FF, 0x111111, 0x222222, 0x333333, 0x444444, 0x111111,
          0x222222, 0x333333, 0x444444}},
        // A version word, then palettes; 2 palettes for 3 rows is one a pair of rows.
        {"SHAM of a palette a pair of rows",
         sham({palette({0x100, 0x200, 0x300, 0x400}), palette({0x010, 0x020, 0x030, 0x040})}),
         {0x110000, 0x220000, 0x330000, 0x440000, 0x110000, 0x220000, 0x330000, 0x440000, 0x001100,
          0x002200, 0x003300, 0x004400}},
        // A word, then Atari STE words whose nibbles carry their low bit on top: 0xF81 is
        // red 7 << 1 | 1 = 15, green 0 << 1 | 1 = 1, blue 1 << 1 | 0 = 2. Three colours a
        // record: register 3 keeps the map.
        {"RAST",
         rast({{0xF81, 0x000, 0x777}, {0x888, 0x111, 0xFFF}, {0x0F0, 0x00F, 0xF00}}),
         {0xFF1122, 0x000000, 0xEEEEEE, 0xA0B0C0, 0x111111, 0x222222, 0xFFFFFF, 0xA0B0C0, 0x00FF00,
          0x0000FF, 0xFF0000, 0xA0B0C0}},
        // Two colours a row, no header word: registers 2 and 3 keep the map.
        {"BEAM",
         beam({{0xF00, 0x0F0}, {0x00F, 0xFFF}, {0x123, 0x456}}),
         {0xFF0000, 0x00FF00, 0x708090, 0xA0B0C0, 0x0000FF, 0xFFFFFF, 0x708090, 0xA0B0C0, 0x112233,
          0x445566, 0x708090, 0xA0B0C0}},
        // 300 colours a row: the registers past 255 are passed over.
        {"BEAM of 300 colours a row",
         beam({palette({0xF00, 0x0F0}, 300), palette({0x00F, 0xFFF}, 300),
               palette({0x123, 0x456}, 300)}),
         {0xFF0000, 0x00FF00, 0x000000, 0x000000, 0x0000FF, 0xFFFFFF, 0x000000, 0x000000, 0x112233,
          0x445566, 0x000000, 0x000000}},
        // 32-bit records (register, alpha, red, blue, green), StartLine -1: line -1 sets
        // register 0 before row 0, line 1 register 2; register 300 is passed over.
        {"PCHG 32-bit, StartLine -1",
         pchg(-1, 3, {{0, {{0, 0x010203}}}, {2, {{2, 0xAABBCC}, {300, 0xFFFFFF}}}}, true, false),
         {0x010203, 0x405060, 0x708090, 0xA0B0C0, 0x010203, 0x405060, 0xAABBCC, 0xA0B0C0, 0x010203,
          0x405060, 0xAABBCC, 0xA0B0C0}},
        // 12-bit records, Huffman-coded, StartLine -2 (netpbm places these lines 2 rows low):
        // line -2 sets register 1, line -1 register 2, line 1 register 1 again; changes add up.
        {"PCHG 12-bit Huffman, StartLine -2",
         pchg(-2, 4, {{0, {{1, 0xF00}}}, {1, {{2, 0x0F0}}}, {3, {{1, 0x00F}}}}, false, true),
         {0x102030, 0xFF0000, 0x00FF00, 0xA0B0C0, 0x102030, 0x0000FF, 0x00FF00, 0xA0B0C0, 0x102030,
          0x0000FF, 0x00FF00, 0xA0B0C0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectRows(form("ILBM", {header, cmap(map), c.palettes, body}), bgrRows(4, c.pixels));
    }
}

// Extra-Half-Brite: values 32 to 63 of a 6-plane picture show entries 0 to 31 at half
// brightness, whatever a larger colour map holds there; maps of 32 entries or fewer, and other
// plane counts, keep the halves appended after the map.
TEST(HalfBrite, AFullColourMapShowsTheHalvesOfItsFirst32) {
    const struct {
        const char* name;
        int planes;
        int entries;
        std::int32_t tableEntries;
        int halvesFrom; // first table entry that is a half, of entry (i - halvesFrom)
    } cases[] = {
        {"64 entries", 6, 64, 64, 32},   {"40 entries", 6, 40, 64, 32},
        {"256 entries", 6, 256, 64, 32}, {"32 entries", 6, 32, 64, 32},
        {"20 entries", 6, 20, 40, 20},   {"5 planes, 64 entries", 5, 64, 128, 64},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Rgb> map;
        for (int i = 0; i < c.entries; ++i)
            map.push_back({std::uint8_t(255 - i), std::uint8_t(i), std::uint8_t(2 * i + 1)});
        const std::vector<std::uint32_t> values = {1, 33, 63, 31};
        NativeHost host(
            form("ILBM", {bmhd(4, 1, unsigned(c.planes)), cmap(map), camg(kCamgHalfBrite),
                          body(planarRows(4, 1, c.planes, values), false)}));
        Opened image(host);
        DecodeParams params{};
        PageBitmap bitmap{};
        ASSERT_EQ(IDP_PageDecode(image.handle, &params, &bitmap), IDP_OK);
        const auto* dib = static_cast<const std::uint8_t*>(GlobalLock(bitmap.dibHandle));
        ASSERT_EQ(std::int32_t(le32(dib + 32)), c.tableEntries);
        for (int i = 0; i < c.tableEntries; ++i) {
            const bool isHalf = i >= c.halvesFrom;
            const Rgb& from = map[std::size_t(isHalf ? i - c.halvesFrom : i)];
            const std::uint8_t* entry = dib + 40 + 4 * i;
            const Bytes want = isHalf ? Bytes{std::uint8_t(from.b >> 1), std::uint8_t(from.g >> 1),
                                              std::uint8_t(from.r >> 1), 0}
                                      : Bytes{from.b, from.g, from.r, 0};
            ASSERT_EQ(Bytes(entry, entry + 4), want) << "entry " << i;
        }
        const std::uint8_t* row = dib + 40 + 4 * std::size_t(c.tableEntries);
        const auto top = std::uint8_t((1 << c.planes) - 1);
        EXPECT_EQ(Bytes(row, row + 4),
                  (Bytes{1, std::uint8_t(33 & top), std::uint8_t(63 & top), 31}));
        GlobalUnlock(bitmap.dibHandle);
        GlobalFree(bitmap.dibHandle);
    }
}

// With a per-line palette the halves follow the registers they halve, as the hardware derives
// them: PCHG sets register 1 to 0x204060 at row 1, so value 33 shows 0x102030 from row 1 on,
// and register 33 itself, which it also sets, never shows.
TEST(HalfBrite, HalvesFollowTheRowsRegisters) {
    std::vector<Rgb> map(64, Rgb{0x80, 0x80, 0x80});
    map[1] = {0xFE, 0x02, 0x40};
    const std::vector<std::uint32_t> values = {1, 33, 1, 33};
    const Bytes file =
        form("ILBM", {bmhd(2, 2, 6), cmap(map), camg(kCamgHalfBrite),
                      pchg(1, 1, {{0, {{1, 0x204060}, {33, 0xFFFFFF}}}}, true, false),
                      body(planarRows(2, 2, 6, values), false)});
    expectRows(file, bgrRows(2, {0xFE0240, 0x7F0120, 0x204060, 0x102030}));
}

struct Damage {
    const char* name;
    Bytes chunk;
    IdpResult answer;
    int rowsBefore = 0; // rows that decode before the answer
};

// Chunks that claim more than they hold answer IDP_ERR_BAD_DATA at the row that needs the
// missing part; what a picture never reaches is not asked for. Every read stays inside the
// chunk: the host keeps all bytes it has not granted poisoned.
TEST(LinePalette, DamagedChunksAnswerBadDataAtTheRowThatNeedsThem) {
    const Bytes one = pchg(0, 3, {{1, {{1, 0xF00}}}}, false, false); // line 1: register 1
    const auto patched = [](Bytes c, std::size_t at, Bytes with) {
        std::copy(with.begin(), with.end(), c.begin() + long(8 + at));
        return c;
    };
    const auto resized = [](const Bytes& c, std::size_t size) {
        return chunk("PCHG",
                     Bytes(c.begin() + 8, c.begin() + 8 + long(std::min(size, c.size() - 8))));
    };
    const Bytes huffmanLines = pchg(0, 3, {{1, {{1, 0xF00}}}, {2, {{2, 0x0F0}}}}, false, true);
    const Bytes header = pchgHeader(true, false, 0, 3, {});
    const Damage cases[] = {
        {"a mask of 200 lines past the chunk", patched(one, 6, be16(200)), IDP_ERR_BAD_DATA},
        {"12-bit counts past the chunk", patched(one, 24, Bytes{5, 0}), IDP_ERR_BAD_DATA, 1},
        {"32-bit count past the chunk",
         patched(pchg(0, 3, {{2, {{1, 0xF00}}}}, true, false), 24, be16(1000)), IDP_ERR_BAD_DATA,
         2},
        {"a record cut short", resized(one, 26), IDP_ERR_BAD_DATA, 1},
        {"a tree that points before its first word",
         chunk("PCHG", cat({header, be32(2), be32(64), be16(0xFFFE), Bytes{0xFF}})),
         IDP_ERR_BAD_DATA},
        {"a 0 past the tree's first word",
         chunk("PCHG", cat({header, be32(2), be32(64), be16(0x0041), Bytes{0x00}})),
         IDP_ERR_BAD_DATA},
        {"a tree larger than the chunk", patched(huffmanLines, 20, be32(4000)), IDP_ERR_BAD_DATA},
        {"a code that ends inside the mask of 100 lines",
         patched(chunk("PCHG", cat({header, be32(2), be32(64), be16(0x0041), Bytes{0xFF}})), 6,
                 be16(100)),
         IDP_ERR_BAD_DATA},
        {"a code that decodes to less than the records", patched(huffmanLines, 24, be32(9)),
         IDP_ERR_BAD_DATA, 2},
        {"a line past the picture without its record",
         resized(pchg(0, 96, {{1, {{1, 0xF00}}}, {50, {{2, 0x0F0}}}}, false, false), 36), IDP_OK,
         3},
        {"a StartLine past the picture", patched(one, 4, be16(3)), IDP_OK, 3},
    };
    const std::vector<std::uint32_t> values = {0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3};
    for (const Damage& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes file = form("ILBM", {bmhd(4, 3, 2), cmap(greys(4)), c.chunk,
                                         body(planarRows(4, 3, 2, values), false)});
        NativeHost host(file, NativeHost::Delivery::Exact);
        Opened image(host);
        ASSERT_EQ(image.answer, IDP_OK);
        ASSERT_EQ(image.decoder->description().linePalettes.used, LinePaletteKind::Pchg);
        EXPECT_EQ(decodePage(image.handle).answer, c.answer);
        EXPECT_EQ(image.decoder->rowsDone(), c.rowsBefore);
        const Decoded steps = decodeSteps(image.handle);
        EXPECT_EQ(steps.answer, c.answer);
        EXPECT_EQ(int(steps.rows.size()), c.rowsBefore);
    }
}

} // namespace
