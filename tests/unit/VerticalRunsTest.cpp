// Compression 2: VDAT commands and their damage, the walk over the BODY's sub-chunks, what the
// first row asks the host for, and what a picture its file cannot hold costs.
#include <gtest/gtest.h>

#include <string>

#include "support/IffBuilder.h"
#include "unit/StepDecode.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/allocator_interface.h>
#define QUORVANE_COUNTS_ALLOCATIONS 1
#endif
#endif

namespace {

using namespace iff;

// A 1-plane picture 32 pixels wide and 2 high: two word columns, so its 1-bit DIB rows hold
// the plane's words as they were placed: row 0 is words 0 and 2, row 1 words 1 and 3.
Bytes onePlane(const Bytes& vdatData) {
    return form("ILBM", {bmhd(32, 2, 1, 0, 2), cmap({{0, 0, 0}, {255, 255, 255}}),
                         chunk("BODY", chunk("VDAT", vdatData))});
}

Bytes words(std::initializer_list<unsigned> values) {
    Bytes out;
    for (unsigned v : values)
        append(out, be16(v));
    return out;
}

// A VDAT's data: the count (commands + 2), the commands, then the words.
Bytes vdatData(const Bytes& commands, const Bytes& wordBytes) {
    return cat({be16(unsigned(commands.size() + 2)), commands, wordBytes});
}

constexpr unsigned A = 0x1234, B = 0xABCD, C = 0x5AA5, D = 0x0F0F;

struct CommandCase {
    const char* name;
    Bytes data;
    IdpResult answer;
    std::vector<unsigned> plane = {}; // words 0-3 in column order, when the answer is IDP_OK
};

TEST(VerticalRuns, CommandsFillColumnAfterColumn) {
    const CommandCase cases[] = {
        {"literal words", vdatData({0xFC}, words({A, B, C, D})), IDP_OK, {A, B, C, D}},
        {"a repeat runs on into the next column",
         vdatData({3, 0xFF}, words({A, B})),
         IDP_OK,
         {A, A, A, B}},
        {"counted literal", vdatData({0}, words({4, A, B, C, D})), IDP_OK, {A, B, C, D}},
        {"counted repeat", vdatData({1}, words({4, C})), IDP_OK, {C, C, C, C}},
        {"a repeat is cut at the plane's end",
         vdatData({100, 0x05}, words({D})),
         IDP_OK,
         {D, D, D, D}},
        {"a literal is cut at the plane's end",
         vdatData({0xF8}, words({A, B, C, D})),
         IDP_OK,
         {A, B, C, D}},
        {"commands after a full plane are not read",
         vdatData({2, 2, 0, 0}, words({A, B})),
         IDP_OK,
         {A, A, B, B}},
        {"a counted repeat of none still takes its word",
         vdatData({1, 4}, words({0, B, C})),
         IDP_OK,
         {C, C, C, C}},
        {"odd count: words start right after the commands",
         cat({be16(3), Bytes{4}, words({B})}),
         IDP_OK,
         {B, B, B, B}},
        {"a lone byte after the words is no word", cat({vdatData({0xFC}, words({A, B, C})), {1}}),
         IDP_ERR_BAD_DATA},
        {"the words run out", vdatData({0xFC}, words({A, B})), IDP_ERR_BAD_DATA},
        {"the commands run out", vdatData({2}, words({A})), IDP_ERR_BAD_DATA},
        {"a counted command without its count", vdatData({0}, {}), IDP_ERR_BAD_DATA},
        {"a repeat without its word", vdatData({4}, {}), IDP_ERR_BAD_DATA},
        {"count 1", cat({be16(1), words({A, A})}), IDP_ERR_BAD_DATA},
        {"count past the chunk", cat({be16(9), Bytes{4, 0, 0}}), IDP_ERR_BAD_DATA},
        {"a chunk of one byte", Bytes{0}, IDP_ERR_BAD_DATA},
        {"an empty chunk", Bytes{}, IDP_ERR_BAD_DATA},
    };
    for (const CommandCase& c : cases) {
        SCOPED_TRACE(c.name);
        const steps::Decoded got = steps::decode(onePlane(c.data), 4, NativeHost::Delivery::Exact);
        ASSERT_EQ(got.open, IDP_OK);
        EXPECT_EQ(got.answer(), c.answer);
        if (c.answer != IDP_OK) {
            EXPECT_TRUE(got.rows.empty()) << "no row before the whole plane";
            continue;
        }
        ASSERT_EQ(got.rows.size(), 2u);
        const auto& w = c.plane;
        EXPECT_EQ(got.rows[0], words({w[0], w[2]}));
        EXPECT_EQ(got.rows[1], words({w[1], w[3]}));
    }
}

// Two planes of one word each, 16 x 1: pixel x is 2 * bit(plane 1) + bit(plane 0).
Bytes twoPlanes(const Bytes& bodyData, unsigned masking = 0) {
    return form("ILBM", {bmhd(16, 1, 2, masking, 2), chunk("BODY", bodyData)});
}

const Bytes kPlane0 = chunk("VDAT", vdatData({1, 0}, words({1, 0xFF00}))); // even length
const Bytes kPlane1 = chunk("VDAT", vdatData({0xFF}, words({0xF0F0})));    // odd count
const Bytes kOddPlane0 = chunk("VDAT", cat({vdatData({1, 0}, words({1, 0xFF00})), {7}}));
const Bytes kPixels = {3, 3, 3, 3, 1, 1, 1, 1, 2, 2, 2, 2, 0, 0, 0, 0};

TEST(VerticalRuns, BodyIsWalkedAsSubChunks) {
    const struct {
        const char* name;
        Bytes file;
        IdpResult answer;
    } cases[] = {
        {"one VDAT a plane", twoPlanes(cat({kPlane0, kPlane1})), IDP_OK},
        {"the pad byte after an odd VDAT", twoPlanes(cat({kOddPlane0, kPlane1})), IDP_OK},
        {"another sub-chunk is skipped",
         twoPlanes(cat({kPlane0, chunk("XXXX", Bytes(3, 0xFF)), kPlane1})), IDP_OK},
        {"a mask plane's VDAT is not read",
         twoPlanes(cat({kPlane0, kPlane1, chunk("VDAT", Bytes{0, 0})}), 1), IDP_OK},
        {"a mask plane without its VDAT", twoPlanes(cat({kPlane0, kPlane1}), 1), IDP_OK},
        {"the BODY ends before a plane", twoPlanes(kPlane0), IDP_ERR_BAD_DATA},
        {"a sub-chunk header cut by the BODY's end", twoPlanes(cat({kPlane0, Bytes(6, 0)})),
         IDP_ERR_BAD_DATA},
        {"a VDAT passes the BODY's end",
         twoPlanes(cat({kPlane0, rawChunk("VDAT", 200, Bytes(6, 0)), Bytes(200, 0)})),
         IDP_ERR_BAD_DATA},
        {"the file ends inside the BODY",
         form("ILBM", {bmhd(16, 1, 2, 0, 2), rawChunk("BODY", 400, cat({kPlane0, kPlane1}))}),
         IDP_ERR_READ},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const steps::Decoded got = steps::decode(c.file, 16, NativeHost::Delivery::Exact);
        EXPECT_EQ(got.answer(), c.answer);
        if (c.answer == IDP_OK)
            EXPECT_EQ(got.rows, std::vector<Bytes>{kPixels});
    }
}

// The first row asks for each colour plane's VDAT header and data in turn, and for nothing
// after the last one; the rows after it ask for nothing.
TEST(VerticalRuns, FirstRowAsksForEachPlaneAndNoMore) {
    const Bytes file = twoPlanes(cat({kOddPlane0, kPlane1, chunk("VDAT", Bytes(9, 0))}), 1);
    const std::uint32_t body =
        std::uint32_t(file.size() - (kOddPlane0.size() + kPlane1.size() + 18));
    NativeHost host(file, NativeHost::Delivery::Exact);
    const steps::Decoded got = steps::decode(host, 16);
    ASSERT_EQ(got.last, IDP_OK);
    std::vector<std::uint32_t> ends;
    for (std::size_t i = got.startCalls; i < host.calls.size(); ++i)
        ends.push_back(host.calls[i].end);
    const std::uint32_t plane1 = body + std::uint32_t(kOddPlane0.size());
    EXPECT_EQ(ends, (std::vector<std::uint32_t>{body + 8, plane1 - 1, plane1 + 8,
                                                plane1 + std::uint32_t(kPlane1.size()) - 1}));
}

// Runs down columns of 300 rows and across them: the first row takes the whole BODY, the
// others come from the bitmap without asking the host again.
TEST(VerticalRuns, TallPictureRowsComeFromOneExpansion) {
    const int width = 40, height = 300;
    std::vector<std::uint32_t> values(std::size_t(width * height));
    Random random(3);
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = i % 7 == 0 ? random.next() & 15 : 5;
    const std::vector<Bytes> stored = planarRows(width, height, 4, values);
    std::vector<Rgb> colours;
    for (int i = 0; i < 16; ++i)
        colours.push_back({std::uint8_t(i), std::uint8_t(2 * i), std::uint8_t(3 * i)});
    const Bytes file = form("ILBM", {bmhd(width, height, 4, 0, 2), cmap(colours),
                                     verticalRunsBody(stored, width, 4, {true, true, false})});
    const steps::Decoded got = steps::decode(file, 40, NativeHost::Delivery::Exact);
    ASSERT_EQ(got.last, IDP_OK);
    ASSERT_EQ(got.rows.size(), std::size_t(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            ASSERT_EQ(got.rows[std::size_t(y)][std::size_t(x)], values[std::size_t(y * width + x)])
                << x << "," << y;
    EXPECT_EQ(got.granted.front(), file.size());
    EXPECT_EQ(got.granted.back(), file.size());
}

// A plane written run by run, with the words it places in column order beside it.
struct PlaneRuns {
    Bytes commands, data;
    std::vector<unsigned> placed;

    void repeat(unsigned n, unsigned word, bool counted = false) {
        command(counted ? 1 : int(n), counted, n);
        append(data, be16(word));
        placed.insert(placed.end(), n, word);
    }
    void literal(unsigned n, unsigned first, bool counted = false) {
        command(counted ? 0 : -int(n), counted, n);
        for (unsigned k = 0; k < n; ++k) {
            append(data, be16((first + 7 * k) & 0xFFFF));
            placed.push_back((first + 7 * k) & 0xFFFF);
        }
    }
    // Counted commands that place nothing: a literal of none, a repeat of none with its word.
    void nothing() {
        command(0, true, 0);
        command(1, true, 0);
        append(data, be16(0xDEAD));
    }
    Bytes vdat() const { return chunk("VDAT", vdatData(commands, data)); }

  private:
    void command(int code, bool counted, unsigned n) {
        commands.push_back(std::uint8_t(code));
        if (counted)
            append(data, be16(n));
    }
};

// Each column goes on from where the row before left it: runs longer than several rows cross
// column heads and the rows taken together, commands placing nothing fall inside columns and
// on their heads, and the widest picture has a column for every 16 of its 65535 pixels.
TEST(VerticalRuns, ColumnsGoOnWhereTheyStopped) {
    struct Case {
        const char* name;
        int width, height;
        std::vector<PlaneRuns> planes;
    };
    std::vector<Case> cases;
    {
        PlaneRuns whole;
        whole.repeat(3 * 37, 0x8001, true);
        cases.push_back({"one repeat fills every column", 48, 37, {whole}});
    }
    {
        PlaneRuns literal;
        literal.literal(3 * 37, 0x1357, true);
        cases.push_back({"one literal fills every column", 48, 37, {literal}});
    }
    {
        PlaneRuns mixed;
        mixed.repeat(40, 0xAAAA);
        mixed.nothing();
        mixed.literal(30, 0x0102);
        mixed.nothing();
        mixed.repeat(3, 0x0FF0);
        mixed.nothing();
        mixed.literal(1, 0x4242);
        mixed.nothing(); // at the head of the last column
        mixed.literal(20, 0x7777, true);
        mixed.repeat(100, 0x5555); // cut at the plane's end
        PlaneRuns second;
        second.literal(74, 0x2000, true);
        second.nothing();
        second.repeat(37, 0xF00F, true);
        cases.push_back({"runs crossing heads, commands placing nothing", 48, 37, {mixed, second}});
    }
    {
        PlaneRuns wide;
        wide.literal(65535, 0x0001, true);
        wide.repeat(4096 * 20 - 65535, 0xC3C3, true);
        cases.push_back({"65535 wide", 65535, 20, {wide}});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const unsigned planes = unsigned(c.planes.size());
        Bytes body;
        for (const PlaneRuns& plane : c.planes)
            append(body, plane.vdat());
        std::vector<Rgb> colours = {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}};
        colours.resize(std::size_t(1) << planes);
        const Bytes file = form("ILBM", {bmhd(unsigned(c.width), unsigned(c.height), planes, 0, 2),
                                         cmap(colours), chunk("BODY", body)});
        const std::size_t height = std::size_t(c.height);
        for (const PlaneRuns& plane : c.planes)
            ASSERT_GE(plane.placed.size(), std::size_t(c.width + 15) / 16 * height);
        const std::size_t pixelBytes = planes == 1 ? (std::size_t(c.width) + 7) / 8 : c.width;
        const steps::Decoded got = steps::decode(file, pixelBytes, NativeHost::Delivery::Exact);
        ASSERT_EQ(got.last, IDP_OK);
        ASSERT_EQ(got.rows.size(), height);
        for (std::size_t y = 0; y < height; ++y) {
            // A 1-bit row holds the plane's bytes as they are, the pad pixels included.
            Bytes expected(pixelBytes, 0);
            for (std::size_t x = 0; x < (planes == 1 ? 8 * pixelBytes : pixelBytes); ++x)
                for (unsigned p = 0; p < planes; ++p) {
                    const unsigned word = c.planes[p].placed[x / 16 * height + y];
                    const unsigned bit = (word >> (15 - x % 16)) & 1u;
                    if (planes == 1)
                        expected[x / 8] = std::uint8_t(expected[x / 8] | bit << (7 - x % 8));
                    else
                        expected[x] = std::uint8_t(expected[x] | bit << p);
                }
            ASSERT_EQ(got.rows[y], expected) << "row " << y;
        }
    }
}

std::size_t allocatedBytes() {
#ifdef QUORVANE_COUNTS_ALLOCATIONS
    return __sanitizer_get_current_allocated_bytes();
#else
    return 0;
#endif
}

struct Watch {
    std::size_t before = 0;
    std::size_t during = 0;
    static std::int32_t IDP_STDCALL onRow(void* user, std::int32_t done, std::int32_t) {
        auto& self = *static_cast<Watch*>(user);
        if (done == 1)
            self.during = allocatedBytes() - self.before;
        return 1;
    }
};

// Claims that the file cannot back: a BODY too short to fill the planes is refused by the plan,
// before anything is allocated; a BODY that passes the end of the file gets the page's block
// and nothing more, and its first row answers the short file.
TEST(VerticalRuns, ClaimsTheFileCannotHold) {
#ifndef QUORVANE_COUNTS_ALLOCATIONS
    GTEST_SKIP() << "needs the sanitizer allocator's counts";
#else
    const Bytes tiny = chunk("VDAT", vdatData({1}, words({65535, 0})));
    const struct {
        const char* name;
        Bytes file;
        IdpResult answer;
        std::size_t mostAllocated;
    } cases[] = {
        {"BODY too short for 65535 x 2000",
         form("ILBM", {bmhd(65535, 2000, 1, 0, 2), chunk("BODY", tiny)}), IDP_ERR_BAD_DATA, 0},
        {"bitmap past 2^31 bytes",
         form("ILBM", {bmhd(65535, 65535, 8, 0, 2), rawChunk("BODY", 0xFFFFFF00u, tiny)}),
         IDP_ERR_BAD_DATA, 0},
        {"BODY past the file's end",
         form("ILBM", {bmhd(65535, 2000, 1, 0, 2), rawChunk("BODY", 0x00100000u, tiny)}),
         IDP_ERR_READ, std::size_t(8192) * 2000 + 4096},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NativeHost host(c.file);
        ImageHandle handle = nullptr;
        ASSERT_EQ(IDP_OpenImage(&host.source, &handle), IDP_OK);
        Watch watch;
        watch.before = allocatedBytes();
        DecodeParams params{};
        params.progress = &Watch::onRow;
        params.progressUser = &watch;
        PageBitmap bitmap{};
        EXPECT_EQ(IDP_PageDecode(handle, &params, &bitmap), c.answer);
        EXPECT_LE(watch.during, c.mostAllocated) << "more than the page's block";
        if (bitmap.dibHandle != nullptr)
            GlobalFree(bitmap.dibHandle);
        IDP_CloseImage(handle);
    }
#endif
}

} // namespace
