// Pictures inside CATs, LISTs and animations, PROP defaults, pictures without CAMG, CMYK colour
// maps and RAST after the pixel data: the colours each shows, worked out by hand, the same as a
// whole page and row by row, from the whole file and arriving a byte at a time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quorvane/Exports.h"
#include "support/GroupPictures.h"
#include "support/LinePaletteBuilder.h"
#include "support/NativeHost.h"

namespace {

using namespace iff;
using groups::around;
using Colours = std::vector<std::uint32_t>; // 0xRRGGBB, top row first

constexpr int kWidth = 5, kHeight = 2, kPlanes = 2;
const Colours kMap = {0x102030, 0x405060, 0x708090, 0xA0B0C0};
const Colours kOther = {0x000080, 0xFFFF00, 0x00FF00, 0xFF0000};

Bytes map(const Colours& colours) {
    std::vector<Rgb> rgb;
    for (std::uint32_t c : colours)
        rgb.push_back({std::uint8_t(c >> 16), std::uint8_t(c >> 8), std::uint8_t(c)});
    return cmap(rgb);
}

// What the ramp picture shows through a colour table.
Colours through(const Colours& table) {
    Colours shown;
    for (std::uint32_t v : groups::ramp(kWidth, kHeight, kPlanes))
        shown.push_back(table[v]);
    return shown;
}

const Bytes kBmhd = bmhd(kWidth, kHeight, kPlanes);
const Bytes kBody = groups::rampBody(kWidth, kHeight, kPlanes);
const Bytes kPicture = form("ILBM", {kBmhd, map(kMap), kBody});

std::uint32_t le32(const std::uint8_t* p) {
    return std::uint32_t(p[0] | p[1] << 8 | p[2] << 16) | std::uint32_t(p[3]) << 24;
}

// One DIB row as colours: 24-bit BGR, or indices into a table of BGRx entries.
void appendRow(const std::uint8_t* row, int width, int bits, const std::uint8_t* table, int entries,
               Colours& out) {
    for (int x = 0; x < width; ++x) {
        if (bits == 24) {
            out.push_back(std::uint32_t(row[3 * x + 2]) << 16 | std::uint32_t(row[3 * x + 1]) << 8 |
                          row[3 * x]);
            continue;
        }
        const int index = bits == 8 ? row[x] : (row[x / 8] >> (7 - x % 8)) & 1;
        ASSERT_LT(index, entries);
        const std::uint8_t* e = table + 4 * index;
        out.push_back(std::uint32_t(e[2]) << 16 | std::uint32_t(e[1]) << 8 | e[0]);
    }
}

struct Shown {
    IdpResult open = IDP_ERR_FAIL;
    IdpResult decode = IDP_ERR_FAIL;
    Colours colours;
    bool requestsInOrder = true; // each request ends past the one before
};

void checkOrder(const NativeHost& host, Shown& out) {
    for (std::size_t i = 1; i < host.calls.size(); ++i)
        if (host.calls[i].end <= host.calls[i - 1].end)
            out.requestsInOrder = false;
}

Shown wholePage(const Bytes& file, NativeHost::Delivery delivery) {
    Shown out;
    NativeHost host(file, delivery);
    ImageHandle handle = nullptr;
    out.open = IDP_OpenImage(&host.source, &handle);
    if (out.open != IDP_OK)
        return out;
    DecodeParams params{};
    PageBitmap bitmap{};
    out.decode = IDP_PageDecode(handle, &params, &bitmap);
    if (bitmap.dibHandle != nullptr) {
        const auto* dib = static_cast<const std::uint8_t*>(GlobalLock(bitmap.dibHandle));
        const int width = int(le32(dib + 4)), height = int(le32(dib + 8)), bits = dib[14];
        const int entries = int(le32(dib + 32));
        const std::size_t stride = (std::size_t(width) * std::size_t(bits) + 31) / 32 * 4;
        const std::uint8_t* rows = dib + 40 + 4 * entries;
        for (int y = 0; y < height; ++y)
            appendRow(rows + std::size_t(height - 1 - y) * stride, width, bits, dib + 40, entries,
                      out.colours);
        GlobalUnlock(bitmap.dibHandle);
        GlobalFree(bitmap.dibHandle);
    }
    IDP_CloseImage(handle);
    checkOrder(host, out);
    return out;
}

Shown rowByRow(const Bytes& file, NativeHost::Delivery delivery) {
    Shown out;
    NativeHost host(file, delivery);
    ImageHandle handle = nullptr;
    out.open = IDP_OpenImage(&host.source, &handle);
    if (out.open != IDP_OK)
        return out;
    DecodeStartInfo info{};
    out.decode = IDP_PageDecodeStart(handle, 0, &info);
    for (int y = 0; out.decode == IDP_OK && y < info.height; ++y) {
        RowBand band{};
        out.decode = IDP_PageDecodeStep(handle, &band);
        if (out.decode == IDP_OK)
            appendRow(band.rowPixels, info.width, info.bitsPerPixel, info.palette,
                      info.paletteCount, out.colours);
    }
    IDP_CloseImage(handle);
    checkOrder(host, out);
    return out;
}

// Every way of decoding gives the same colours, asking the host for its bytes in order.
void expectShows(const std::string& name, const Bytes& file, const Colours& expected) {
    SCOPED_TRACE(name);
    for (const auto delivery : {NativeHost::Delivery::WholeFile, NativeHost::Delivery::Exact}) {
        SCOPED_TRACE(delivery == NativeHost::Delivery::Exact ? "exact" : "whole file");
        for (const Shown& shown : {wholePage(file, delivery), rowByRow(file, delivery)}) {
            ASSERT_EQ(shown.open, IDP_OK);
            EXPECT_EQ(shown.decode, IDP_OK);
            EXPECT_EQ(shown.colours, expected);
            EXPECT_TRUE(shown.requestsInOrder);
        }
    }
}

void expectRefused(const std::string& name, const Bytes& file) {
    SCOPED_TRACE(name);
    for (const auto delivery : {NativeHost::Delivery::WholeFile, NativeHost::Delivery::Exact})
        EXPECT_EQ(wholePage(file, delivery).open, IDP_ERR_UNKNOWN_FORMAT);
}

struct Case {
    std::string name;
    Bytes file;
    Colours shows; // empty: the open refuses the file
};

void expectCases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        if (c.shows.empty())
            expectRefused(c.name, c.file);
        else
            expectShows(c.name, c.file, c.shows);
    }
}

TEST(Animation, OpensAsItsFirstFrame) {
    using groups::anhd;
    using groups::deltaFrame;
    const Bytes frame = form("ILBM", {kBmhd, map(kMap), anhd(0), kBody});
    const Bytes anim = form("ANIM", {frame, deltaFrame(), deltaFrame()});
    Bytes pbmRows;
    const std::vector<std::uint32_t> values = groups::ramp(kWidth, kHeight, kPlanes);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x)
            pbmRows.push_back(std::uint8_t(values[std::size_t(y * kWidth + x)]));
        pbmRows.push_back(0); // rows of an even length
    }
    const Bytes pbmFrames = form(
        "ANIM", {form("PBM ", {bmhd(kWidth, kHeight, 8), map(kMap), chunk("BODY", pbmRows)}),
                 deltaFrame()});
    const Bytes noBody =
        form("ANIM", {form("ILBM", {kBmhd, map(kMap), anhd(0), chunk("DLTA", Bytes(64, 0))}),
                      form("ILBM", {anhd(1), kBody})});
    expectCases({
        {"ANIM", anim, through(kMap)},
        {"ANIM with ByteRun1 rows",
         form("ANIM", {form("ILBM", {bmhd(kWidth, kHeight, kPlanes, 0, 1), map(kMap),
                                     groups::rampBody(kWidth, kHeight, kPlanes, true)}),
                       deltaFrame()}),
         through(kMap)},
        {"ANIM in a CAT", group("CAT ", "ANIM", {anim}), through(kMap)},
        {"ANIM in a LIST", group("LIST", "ANIM", {anim}), through(kMap)},
        {"ANIM inside an ANIM", form("ANIM", {anim, deltaFrame()}), through(kMap)},
        {"an annotation of odd size before the first frame",
         around("FORM", "ANIM", {groups::oddAnno(), frame, deltaFrame()}), through(kMap)},
        {"the annotation's pad byte lost",
         around("FORM", "ANIM", {groups::oddAnno(false), frame, deltaFrame()}),
         {}},
        {"PBM frames", pbmFrames, through(kMap)},
        {"a first frame that is a delta from a blank picture", noBody,
         Colours(std::size_t(kWidth * kHeight), kMap[0])},
        {"an empty ANIM", form("ANIM", {}), {}},
    });
}

// The frames after the first are passed over: no request reaches into them.
TEST(Animation, LaterFramesAreNotRead) {
    const Bytes frame = form("ILBM", {kBmhd, map(kMap), kBody});
    const Bytes anim = form("ANIM", {frame, groups::deltaFrame()});
    NativeHost host(anim, NativeHost::Delivery::Exact);
    ImageHandle handle = nullptr;
    ASSERT_EQ(IDP_OpenImage(&host.source, &handle), IDP_OK);
    DecodeParams params{};
    PageBitmap bitmap{};
    EXPECT_EQ(IDP_PageDecode(handle, &params, &bitmap), IDP_OK);
    GlobalFree(bitmap.dibHandle);
    IDP_CloseImage(handle);
    EXPECT_EQ(host.granted, 12 + frame.size());
}

// A member of an odd size before the picture is passed over with its pad byte; without it the
// next member's header is a byte off, and the file is refused.
TEST(GroupMembers, AnOddMemberAndItsPadByte) {
    using groups::oddMember;
    expectCases({
        {"in a CAT", around("CAT ", "    ", {oddMember(), kPicture}), through(kMap)},
        {"in a LIST", around("LIST", "    ", {oddMember(), kPicture}), through(kMap)},
        {"in an ANIM", around("FORM", "ANIM", {oddMember(), kPicture}), through(kMap)},
        {"pad lost in a CAT", around("CAT ", "    ", {oddMember(false), kPicture}), {}},
        {"pad lost in a LIST", around("LIST", "    ", {oddMember(false), kPicture}), {}},
        {"pad lost in an ANIM", around("FORM", "ANIM", {oddMember(false), kPicture}), {}},
    });
}

// The first four registers of a per-line palette, as words and as the colours they show.
const Words kPropWords = {0x111, 0x222, 0x333, 0x444};
const Words kOwnWords = {0x00F, 0xFF0, 0x0F0, 0xF00};
const Colours kOwnColours = {0x0000FF, 0xFFFF00, 0x00FF00, 0xFF0000};

// A palette of sixteen registers for every row, the first four given.
std::vector<Words> everyRow(Words first) {
    first.resize(16, 0);
    return std::vector<Words>(std::size_t(kHeight), first);
}

// A PCHG that sets the first four registers at line 0.
Bytes pchgOf(const Words& colours) {
    std::vector<PchgChange> changes;
    for (unsigned r = 0; r < colours.size(); ++r)
        changes.push_back({r, colours[r]});
    return pchg(0, kHeight, {{0, changes}}, false, false);
}

// A LIST whose PROP gives the map and one per-line palette and whose FORM has its own.
Bytes ownLinePalette(Bytes (*chunkOf)(const Words&)) {
    return group("LIST", "ILBM",
                 {group("PROP", "ILBM", {kBmhd, map(kMap), chunkOf(kPropWords)}),
                  form("ILBM", {chunkOf(kOwnWords), kBody})});
}

TEST(ListProps, DefaultsByScope) {
    const Bytes prop = group("PROP", "ILBM", {kBmhd, map(kMap)});
    const Bytes bodyOnly = form("ILBM", {kBody});
    const Bytes ownMap = form("ILBM", {map(kOther), kBody});
    // A PROP whose last chunk claims more than the PROP holds: that chunk is not read.
    const Bytes cutProp = around("PROP", "ILBM", {map(kMap), rawChunk("BMHD", 40, Bytes(20, 0))});
    expectCases({
        {"BMHD and CMAP from the PROP", group("LIST", "ILBM", {prop, bodyOnly}), through(kMap)},
        {"the FORM's own CMAP wins", group("LIST", "ILBM", {prop, ownMap}), through(kOther)},
        {"a PROP after the FORM is not used",
         group("LIST", "ILBM", {form("ILBM", {kBmhd, kBody}), prop}),
         through({0, 0x555555, 0xAAAAAA, 0xFFFFFF})},
        {"an inner LIST's PROP overrides the outer one",
         group("LIST", "ILBM",
               {prop, group("LIST", "ILBM", {group("PROP", "ILBM", {map(kOther)}), bodyOnly})}),
         through(kOther)},
        {"an outer PROP reaches into a CAT",
         group("LIST", "ILBM", {prop, group("CAT ", "ILBM", {bodyOnly})}), through(kMap)},
        {"a PROP of another type is not used",
         group("LIST", "ILBM",
               {prop, group("LIST", "ILBM", {group("PROP", "PBM ", {map(kOther)}), bodyOnly})}),
         through(kMap)},
        {"a later PROP of the type replaces the first",
         group("LIST", "ILBM", {prop, group("PROP", "ILBM", {map(kOther)}), bodyOnly}),
         {}}, // the second PROP holds no BMHD
        {"a PROP too short for its type is ignored",
         around("LIST", "ILBM",
                {rawChunk("PROP", 2, {'I', 'L'}), form("ILBM", {kBmhd, map(kMap), kBody})}),
         through(kMap)},
        {"a chunk past its PROP's end is not read",
         group("LIST", "ILBM", {cutProp, form("ILBM", {kBmhd, kBody})}), through(kMap)},
        {"a PROP in a CAT is not used", group("CAT ", "ILBM", {prop, bodyOnly}), {}},
        {"no BMHD anywhere",
         group("LIST", "ILBM", {group("PROP", "ILBM", {map(kMap)}), bodyOnly}),
         {}},
        {"the FORM's own CTBL wins",
         ownLinePalette([](const Words& w) { return ctbl(everyRow(w)); }), through(kOwnColours)},
        {"the FORM's own SHAM wins",
         ownLinePalette([](const Words& w) { return sham(everyRow(w)); }), through(kOwnColours)},
        {"the FORM's own PCHG wins", ownLinePalette(pchgOf), through(kOwnColours)},
    });
}

// The worked example of two pictures sharing a PROP, byte for byte: the first shows the PROP's
// black and white.
TEST(ListProps, TheSharedPropExample) {
    const Bytes file = {
        'L',  'I',  'S', 'T', 0, 0, 0, 0x74, 'I',  'L', 'B',  'M', //
        'P',  'R',  'O', 'P', 0, 0, 0, 0x2E, 'I',  'L', 'B',  'M', //
        'B',  'M',  'H', 'D', 0, 0, 0, 0x14,                       //
        0,    8,    0,   1,   0, 0, 0, 0,    1,    0,   0,    0,    0,    0,
        0x0A, 0x0B, 0,   8,   0, 1,                                             //
        'C',  'M',  'A', 'P', 0, 0, 0, 6,    0,    0,   0,    0xFF, 0xFF, 0xFF, //
        'F',  'O',  'R', 'M', 0, 0, 0, 0x0E, 'I',  'L', 'B',  'M',              //
        'B',  'O',  'D', 'Y', 0, 0, 0, 2,    0xA5, 0,                           //
        'F',  'O',  'R', 'M', 0, 0, 0, 0x1C, 'I',  'L', 'B',  'M',              //
        'C',  'M',  'A', 'P', 0, 0, 0, 6,    0,    0,   0x80, 0xFF, 0xFF, 0,    //
        'B',  'O',  'D', 'Y', 0, 0, 0, 2,    0x0F, 0,                           //
    };
    ASSERT_EQ(file.size(), 124u);
    const std::uint32_t w = 0xFFFFFF;
    expectShows("LIST", file, {w, 0, w, 0, 0, w, 0, w});
}

constexpr std::uint32_t kHires = 0x8000;

// 32 colours: entries 32 to 63 are the halves of 0 to 31.
Bytes ehbMap() {
    Colours colours;
    for (std::uint32_t i = 0; i < 32; ++i)
        colours.push_back(i * 0x060402u + 0x204060u);
    return map(colours);
}

TEST(NoCamg, ExtraHalfBriteAndHamFromPlanesAndMap) {
    const Bytes ehbBody = body(planarRows(3, 1, 6, {1, 33, 63}), false);
    const std::uint32_t c1 = 1 * 0x060402u + 0x204060u, c31 = 31 * 0x060402u + 0x204060u;
    const Colours ehb = {c1, (c1 >> 1) & 0x7F7F7F, (c31 >> 1) & 0x7F7F7F};
    // HAM6: colour 1, then blue, red and green changed in turn, each in its top four bits.
    const Bytes hamBody = body(planarRows(4, 1, 6, {0x01, 0x1F, 0x2A, 0x33}), false);
    const Colours ham = {0x405060, 0x4050F0, 0xA050F0, 0xA030F0};
    expectCases({
        {"6 planes, 32 colours: EHB", form("ILBM", {bmhd(3, 1, 6), ehbMap(), ehbBody}), ehb},
        {"a CAMG of 0 is none", form("ILBM", {bmhd(3, 1, 6), ehbMap(), camg(0), ehbBody}), ehb},
        {"6 planes, 16 colours: HAM6",
         form("ILBM", {bmhd(4, 1, 6), map({0x102030, 0x405060, 0x708090, 0xA0B0C0}), hamBody}),
         ham},
        {"an ACBM too",
         form("ACBM",
              {bmhd(4, 1, 6), map({0x102030, 0x405060}),
               chunk("ABIT", contiguousPlanes(planarRows(4, 1, 6, {0x01, 0x1F, 0x2A, 0x33}), 2))}),
         ham},
    });
}

// Where the planes and map say nothing, or a CAMG says something, the picture stays indexed.
TEST(NoCamg, OtherPicturesStayIndexed) {
    struct Indexed {
        const char* name;
        Bytes file;
        std::int32_t bitsPerSample, paletteCount;
    };
    Colours many(64, 0x112233);
    const Indexed cases[] = {
        {"6 planes, 64 colours", form("ILBM", {bmhd(3, 1, 6), map(many), kBody}), 6, 64},
        {"a nonzero CAMG is never second-guessed",
         form("ILBM", {bmhd(3, 1, 6), ehbMap(), camg(kHires), kBody}), 6, 32},
        {"5 planes, 16 colours", form("ILBM", {bmhd(3, 1, 5), map(Colours(16, 1)), kBody}), 5, 16},
        {"8 planes, 64 colours", form("ILBM", {bmhd(3, 1, 8), map(many), kBody}), 8, 64},
        {"6 planes without a map", form("ILBM", {bmhd(3, 1, 6), kBody}), 6, 64},
        {"a chunky picture", form("PBM ", {bmhd(3, 1, 6), ehbMap(), kBody}), 6, 32},
    };
    for (const Indexed& c : cases) {
        SCOPED_TRACE(c.name);
        NativeHost host(c.file);
        ImageHandle handle = nullptr;
        ASSERT_EQ(IDP_OpenImage(&host.source, &handle), IDP_OK);
        PageInfo page{};
        ASSERT_EQ(IDP_GetPageInfo(handle, 0, &page), IDP_OK);
        EXPECT_EQ(page.colorKind, IDP_COLOR_INDEXED);
        EXPECT_EQ(page.bitsPerSample, c.bitsPerSample);
        DecodeStartInfo info{};
        ASSERT_EQ(IDP_PageDecodeStart(handle, 0, &info), IDP_OK);
        EXPECT_EQ(info.paletteCount, c.paletteCount);
        IDP_CloseImage(handle);
    }
}

TEST(CmykMaps, GiveTheColoursWithoutACmap) {
    using groups::cmyk;
    const std::vector<std::uint32_t> inks = {0x000000FF, 0x0002B208, 0x7F0002B2, 0x00000000};
    // (1 - ink)(1 - black), rounded through 16 bits as Qt converts.
    const Colours light = {0x000000, 0xF7F54B, 0x274D4C, 0xFFFFFF};
    expectCases({
        {"CMYK only", form("ILBM", {kBmhd, cmyk(inks), kBody}), through(light)},
        {"CMAP after it wins", form("ILBM", {kBmhd, cmyk(inks), map(kMap), kBody}), through(kMap)},
        {"CMAP before it wins", form("ILBM", {kBmhd, map(kMap), cmyk(inks), kBody}), through(kMap)},
        {"trailing bytes short of an entry",
         form("ILBM", {kBmhd,
                       chunk("CMYK", cat({be32(0x000000FF), be32(0x0002B208), be32(0x7F0002B2),
                                          be32(0), Bytes{1, 2, 3}})),
                       kBody}),
         through(light)},
        {"from a PROP",
         group("LIST", "ILBM", {group("PROP", "ILBM", {kBmhd, cmyk(inks)}), form("ILBM", {kBody})}),
         through(light)},
        {"an empty CMYK is none", form("ILBM", {kBmhd, chunk("CMYK", {}), kBody}),
         through({0, 0x555555, 0xAAAAAA, 0xFFFFFF})},
        {"more than 256 entries", form("ILBM", {kBmhd, chunk("CMYK", Bytes(1028, 0)), kBody}), {}},
    });
}

// Atari ST pictures with their RAST after the BODY, inside the FORM or after it, show what the
// same RAST shows before the BODY. STE words keep each value's low bit on top: 7 is 238, 8 is 17.
TEST(LateRast, FoundAfterThePixelData) {
    using groups::rast;
    const Bytes rows = rast({{0x700, 0x0F0}, {0x008, 0x111}});
    const Colours row0 = {0xEE0000, 0x00FF00, kMap[2], kMap[3]};
    const Colours row1 = {0x000011, 0x222222, kMap[2], kMap[3]};
    Colours shown;
    for (std::size_t i = 0; i < 2 * kWidth; ++i)
        shown.push_back((i < kWidth ? row0 : row1)[groups::ramp(kWidth, kHeight, kPlanes)[i]]);
    const Bytes early = form("ILBM", {kBmhd, map(kMap), rows, kBody});
    Bytes oddRows(kBody.begin() + 8, kBody.end());
    oddRows.push_back(0); // a byte past the rows, so the BODY has a pad byte
    const Bytes oddBody = chunk("BODY", oddRows);
    Bytes cutAfterBody = kPicture;
    cutAfterBody[7] = std::uint8_t(cutAfterBody[7] + 64); // room for a RAST the file lacks
    Bytes cutInChunk = cat({kPicture, rawChunk("ANNO", 100, Bytes(12, 'a'))});
    cutInChunk[7] = std::uint8_t(cutInChunk[7] + 124); // the ANNO and a chunk after it
    expectCases({
        {"before the BODY", early, shown},
        {"after the BODY", form("ILBM", {kBmhd, map(kMap), kBody, rows}), shown},
        {"after another chunk", form("ILBM", {kBmhd, map(kMap), kBody, groups::oddAnno(), rows}),
         shown},
        {"after the FORM", cat({kPicture, rows}), shown},
        {"after an odd BODY's pad byte", form("ILBM", {kBmhd, map(kMap), oddBody, rows}), shown},
        {"after an odd FORM's pad byte",
         cat({around("FORM", "ILBM", {kBmhd, map(kMap), kBody, groups::oddAnno(false)}),
              {0},
              rows}),
         shown},
        {"a file cut after the BODY, its FORM promising more", cutAfterBody, through(kMap)},
        {"a file cut inside a chunk after the BODY", cutInChunk, through(kMap)},
        {"after the BODY, ByteRun1",
         form("ILBM", {bmhd(kWidth, kHeight, kPlanes, 0, 1), map(kMap),
                       groups::rampBody(kWidth, kHeight, kPlanes, true), rows}),
         shown},
        {"no RAST after the BODY: the map's colours",
         form("ILBM", {kBmhd, map(kMap), kBody, chunk("ANNO", Bytes(20, 'a'))}), through(kMap)},
        {"a RAST not of a record a row is not used",
         form("ILBM", {kBmhd, map(kMap), kBody, chunk("RAST", Bytes(13, 0))}), through(kMap)},
        {"after a FORM inside a CAT it is not looked for", group("CAT ", "ILBM", {kPicture, rows}),
         through(kMap)},
        {"with a CAMG it is not looked for", form("ILBM", {kBmhd, map(kMap), camg(0), kBody, rows}),
         through(kMap)},
    });
}

// A RAST after the BODY is read only once the BODY has arrived; the file cut inside the RAST
// answers a read error at the first row, and where the file ends before any chunk could follow
// the rows keep the map.
TEST(LateRast, WaitsForTheBytesItNeeds) {
    const Bytes rows = groups::rast({{0x700, 0x0F0}, {0x008, 0x111}});
    const Bytes file = form("ILBM", {kBmhd, map(kMap), kBody, rows});
    NativeHost host(file, NativeHost::Delivery::RefusePast, std::uint32_t(file.size() - 2));
    ImageHandle handle = nullptr;
    ASSERT_EQ(IDP_OpenImage(&host.source, &handle), IDP_OK);
    const std::uint32_t afterOpen = host.granted;
    EXPECT_LE(afterOpen, file.size() - rows.size() - kBody.size() + 8) << "the open read ahead";
    DecodeStartInfo info{};
    ASSERT_EQ(IDP_PageDecodeStart(handle, 0, &info), IDP_OK);
    EXPECT_EQ(info.bitsPerPixel, 24);
    RowBand band{};
    EXPECT_EQ(IDP_PageDecodeStep(handle, &band), IDP_ERR_READ);
    IDP_CloseImage(handle);
}

// The shared pictures (the fuzz seeds among them) decode, and alike every way.
TEST(GroupPictures, DecodeAlikeEveryWay) {
    for (const groups::Named& p : groups::pictures()) {
        const Shown first = wholePage(p.file, NativeHost::Delivery::WholeFile);
        ASSERT_EQ(first.open, IDP_OK) << p.name;
        ASSERT_EQ(first.decode, IDP_OK) << p.name;
        expectShows(p.name, p.file, first.colours);
    }
}

} // namespace
