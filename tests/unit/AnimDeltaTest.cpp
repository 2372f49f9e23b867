// Each DLTA operation on a small frame: the bytes each delta changes, worked out by hand from the
// operation's layout, and that nothing outside the frame's planes is read or written when a
// delta's offsets, counts and pointers lie.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "kinds/anim/DeltaOps.h"
#include "support/IffBuilder.h"

namespace {

using iff::be16;
using iff::be32;
using iff::Bytes;
using iff::cat;

// A frame of `planes` planes, each row RB bytes, with a guard band before and after that no
// delta may touch.
struct TestFrame {
    TestFrame(int width, int height, int planes, std::uint8_t fill = 0) {
        // A plane row is rounded up to whole 16-bit words: 8 pixels take 2 bytes, 17 take 4 and 48
        // take 6.
        const int rowBytes = (width + 15) / 16 * 2;
        // The guard value 0xEE differs from the fills used here, 0 and 0xFF, so a stray write of
        // either shows in the bands.
        storage.assign(std::size_t(kGuard * 2 + rowBytes * planes * height), 0xEE);
        std::fill(storage.begin() + kGuard, storage.end() - kGuard, fill);
        // The bitmap points into this object's own vector, so a TestFrame must not be copied, nor
        // its storage resized, while the frame is in use.
        frame.bits = storage.data() + kGuard;
        frame.width = width;
        frame.height = height;
        frame.planes = planes;
        frame.planeRowBytes = rowBytes;
        frame.rowStride = rowBytes * planes;
    }
    std::uint8_t at(int plane, int row, int byte) const { return frame.planeRow(plane, row)[byte]; }
    // Walks both bands in one loop, i bytes in from the front and i bytes in from the back.
    bool guardsIntact() const {
        for (int i = 0; i < kGuard; ++i)
            if (storage[std::size_t(i)] != 0xEE ||
                storage[storage.size() - 1 - std::size_t(i)] != 0xEE)
                return false;
        return true;
    }
    static constexpr int kGuard = 64;
    std::vector<std::uint8_t> storage;
    FrameBitmap frame;
};

// One byte the delta must leave behind, given by its place within a plane and its final value,
// after any XOR.
struct Change {
    int plane, row, byte;
    std::uint8_t value;
};

using Apply = std::function<void(const FrameBitmap&, DeltaSpan)>;

// Filled by aggregate initialisation, so the order of the fields matters. The fill stands last so
// that a case on a zeroed frame can leave it out.
struct Case {
    std::string name;
    int width, height, planes;
    Apply apply;
    Bytes delta;
    std::vector<Change> changes; // every other byte keeps `fill`
    std::uint8_t fill = 0;
};

// A pointer table of `slots` big-endian pointers, `table` of them given, then the data.
Bytes withTable(int slots, const std::vector<std::uint32_t>& table, const Bytes& data) {
    // The pointers count bytes from the start of the table, so the data begins at 4 * slots: 64
    // for 16 slots, 32 for 8 and 4 for 1. Slots with no given pointer become 0.
    Bytes out;
    for (int i = 0; i < slots; ++i)
        iff::append(out, be32(i < int(table.size()) ? table[std::size_t(i)] : 0));
    iff::append(out, data);
    return out;
}

// Runs one delta on a fresh frame, then compares every byte of every plane, not just the listed
// ones, so a write to a wrong place inside the frame fails as well.
void expectCase(const Case& c) {
    SCOPED_TRACE(c.name);
    TestFrame test(c.width, c.height, c.planes, c.fill);
    // The delta in a buffer of its own size, so that a read past it is reported.
    std::vector<std::uint8_t> delta(c.delta.begin(), c.delta.end());
    // An empty delta is handed over as a null pointer with size 0.
    c.apply(test.frame, {delta.empty() ? nullptr : delta.data(), std::uint32_t(delta.size())});
    EXPECT_TRUE(test.guardsIntact());
    for (int p = 0; p < c.planes; ++p)
        for (int y = 0; y < c.height; ++y)
            for (int b = 0; b < test.frame.planeRowBytes; ++b) {
                std::uint8_t expected = c.fill;
                // The search does not stop at the first match, so if a case lists a position twice
                // the later value counts. A change outside the frame is never compared with
                // anything.
                for (const Change& ch : c.changes)
                    if (ch.plane == p && ch.row == y && ch.byte == b)
                        expected = ch.value;
                // EXPECT rather than ASSERT, so that one run reports all the wrong bytes of a
                // case.
                EXPECT_EQ(test.at(p, y, b), expected)
                    << "plane " << p << " row " << y << " byte " << b;
            }
}

void expectCases(const std::vector<Case>& cases) {
    for (const Case& c : cases)
        expectCase(c);
}

const Apply kOp5 = [](const FrameBitmap& f, DeltaSpan d) { applyByteVerticalDelta(f, d, false); };
const Apply kOp5Xor = [](const FrameBitmap& f, DeltaSpan d) { applyByteVerticalDelta(f, d, true); };

// Each column starts with its count of operations. A byte with the top bit clear skips that many
// rows, 0x00 is followed by a run length and its value, and a byte with the top bit set is
// followed by that many literals. In column0 the skip leads to row 1, the run fills rows 1 and 2,
// and CD lands in row 3.
TEST(ByteVerticalDelta, ColumnsOfSkipsRunsAndLiterals) {
    // 17 pixels: four byte columns, the last two of them padding.
    const Bytes column0 = {3, 0x01, 0x00, 2, 0xAB, 0x81, 0xCD}; // skip 1, AB twice, CD
    // A column without changes still needs its count byte of 0, because the columns follow one
    // another without pointers of their own.
    const Bytes emptyColumns = {0, 0, 0};
    // In the damaged cases, what was read before the fault stays: 0x84 promises four literals, two
    // are there, and rows 0 and 1 get them. Rows past the bottom are dropped but their bytes are
    // still consumed, so the next column starts in the right place. Of the three bad pointers 200
    // lies beyond the 67 bytes, 8 lies inside the table and 0 means none. The XOR case starts from
    // 0xFF, so 0F gives F0 and F0 gives 0F.
    expectCases({
        {"skip, same, uniq",
         17,
         5,
         2,
         kOp5,
         withTable(16, {64}, cat({column0, emptyColumns})),
         {{0, 1, 0, 0xAB}, {0, 2, 0, 0xAB}, {0, 3, 0, 0xCD}}},
        {"second plane only, in the last padded column",
         17,
         5,
         2,
         kOp5,
         withTable(16, {0, 64}, Bytes{0, 0, 0, 1, 0x82, 1, 2}),
         {{1, 0, 3, 1}, {1, 1, 3, 2}}},
        {"runs past the bottom are dropped",
         8,
         3,
         1,
         kOp5,
         withTable(16, {64}, Bytes{2, 0x02, 0x00, 9, 0x77, 0}),
         {{0, 2, 0, 0x77}}},
        {"a trailing skip past the bottom",
         8,
         2,
         1,
         kOp5,
         withTable(16, {64}, Bytes{2, 0x81, 0x10, 0x7F, 1, 0x81, 0x20}),
         {{0, 0, 0, 0x10}, {0, 0, 1, 0x20}}},
        {"counts of 0 write nothing",
         8,
         2,
         1,
         kOp5,
         withTable(16, {64}, Bytes{2, 0x00, 0, 0x55, 0x80, 0}),
         {}},
        {"data cut short stops the plane",
         8,
         4,
         1,
         kOp5,
         withTable(16, {64}, Bytes{1, 0x84, 1, 2}),
         {{0, 0, 0, 1}, {0, 1, 0, 2}}},
        {"pointers past the end, into the table, or 0 mean no data",
         8,
         2,
         3,
         kOp5,
         withTable(16, {200, 8, 0}, Bytes{1, 0x81, 9}),
         {}},
        {"a table cut short", 8, 2, 2, kOp5, Bytes{0, 0, 0}, {}},
        {"XOR for brushes",
         8,
         2,
         1,
         kOp5Xor,
         withTable(16, {64}, Bytes{1, 0x82, 0x0F, 0xF0, 0}),
         {{0, 0, 0, 0xF0}, {0, 1, 0, 0x0F}},
         0xFF},
    });
}

// Here the operations stay bytes while the values sit in a second list. Slot 0 of the table points
// to the operations and slot 8 to the data of the same plane.
TEST(SplitVerticalDelta, OpsApartFromTheirData) {
    const Apply shortItems = [](const FrameBitmap& f, DeltaSpan d) {
        applySplitVerticalDelta(f, d, false);
    };
    const Apply longItems = [](const FrameBitmap& f, DeltaSpan d) {
        applySplitVerticalDelta(f, d, true);
    };
    // 48 pixels: 6 bytes a row, three word columns, or one long column and a half column.
    const Bytes ops = {2, 0x00, 2, 0x81, 1, 0x81, 0};
    // A run takes one item from this list however long it is, a literal one item a row. Hence 1122
    // fills rows 0 and 1, 3344 goes to row 2, and 5566 opens the second column.
    const Bytes words = cat({be16(0x1122), be16(0x3344), be16(0x5566)});
    const Bytes longs = cat({be32(0x11223344), be32(0x55667788), be32(0x99AABBCC)});
    // One byte of padding brings the operations to 8 bytes, which puts the data at 64 + 8 = 72,
    // the value in slot 8.
    const Bytes opsFirst = cat({ops, Bytes(1, 0)});
    // In the long case the half column consumes a whole 32-bit item, 55667788, and stores only
    // 5566. In the last case 0x83 asks for three words but the list holds one, so row 0 is written
    // and the rest is left alone.
    expectCases({
        {"short: a run of two, then one literal",
         48,
         3,
         1,
         shortItems,
         withTable(16, {64, 0, 0, 0, 0, 0, 0, 0, 72}, cat({opsFirst, words})),
         {{0, 0, 0, 0x11},
          {0, 0, 1, 0x22},
          {0, 1, 0, 0x11},
          {0, 1, 1, 0x22},
          {0, 2, 0, 0x33},
          {0, 2, 1, 0x44},
          {0, 0, 2, 0x55},
          {0, 0, 3, 0x66}}},
        {"long: the half column takes each item's upper word",
         48,
         3,
         1,
         longItems,
         withTable(16, {64, 0, 0, 0, 0, 0, 0, 0, 72},
                   cat({Bytes{1, 0x81, 1, 0x81, 0, 0, 0, 0}, longs})),
         {{0, 0, 0, 0x11},
          {0, 0, 1, 0x22},
          {0, 0, 2, 0x33},
          {0, 0, 3, 0x44},
          {0, 0, 4, 0x55},
          {0, 0, 5, 0x66}}},
        {"a delta of 64 bytes changes nothing", 48, 3, 1, shortItems, Bytes(64, 0), {}},
        {"data list cut short",
         48,
         3,
         1,
         shortItems,
         withTable(16, {64, 0, 0, 0, 0, 0, 0, 0, 72},
                   cat({Bytes{1, 0x83, 0, 0, 0, 0, 0, 0}, be16(0xABCD)})),
         {{0, 0, 0, 0xAB}, {0, 0, 1, 0xCD}}},
    });
}

// Operations and values share one list, and counts, skips and run lengths are as wide as the
// items, so the literal flag moves to the top bit of the wider field: 0x8001 is one literal in the
// short form.
TEST(InlineVerticalDelta, FieldsOfTheItemsWidth) {
    const Apply shortItems = [](const FrameBitmap& f, DeltaSpan d) {
        applyInlineVerticalDelta(f, d, false);
    };
    const Apply longItems = [](const FrameBitmap& f, DeltaSpan d) {
        applyInlineVerticalDelta(f, d, true);
    };
    // Column 0: skip 1, then SAME 2 of 0xA1B2; column 1: UNIQ 1 item.
    const Bytes shortData = cat(
        {be16(2), be16(1), be16(0), be16(2), be16(0xA1B2), be16(1), be16(0x8001), be16(0xC3D4)});
    // 48 pixels long: one long column then the half column, read with long ops and word data.
    const Bytes longData =
        cat({be32(1), be32(0x80000001), be32(0x01020304), be32(1), be32(0x8001), be16(0x0506)});
    // In the long form a full column flags a literal with 0x80000001, but the half column uses
    // 0x8001 in a 32-bit field followed by a 16-bit value. The literal with a count far beyond its
    // four bytes of data writes nothing at all, unlike the byte-wide delta above, which stores the
    // literals it has. The run of 0x7FFF on two rows must end at the bottom edge.
    expectCases({
        {"short",
         32,
         4,
         1,
         shortItems,
         withTable(16, {64}, shortData),
         {{0, 1, 0, 0xA1},
          {0, 1, 1, 0xB2},
          {0, 2, 0, 0xA1},
          {0, 2, 1, 0xB2},
          {0, 0, 2, 0xC3},
          {0, 0, 3, 0xD4}}},
        {"a last literal ending at the delta's end is whole",
         32,
         4,
         1,
         shortItems,
         withTable(16, {64}, cat({be16(0), be16(1), be16(0x8001), be16(0x7788)})),
         {{0, 0, 2, 0x77}, {0, 0, 3, 0x88}}},
        {"long with a half column",
         48,
         2,
         1,
         longItems,
         withTable(16, {64}, longData),
         {{0, 0, 0, 1}, {0, 0, 1, 2}, {0, 0, 2, 3}, {0, 0, 3, 4}, {0, 0, 4, 5}, {0, 0, 5, 6}}},
        {"a huge run visits only the rows inside",
         16,
         2,
         1,
         shortItems,
         withTable(16, {64}, cat({be16(1), be16(0), be16(0x7FFF), be16(0x0102)})),
         {{0, 0, 0, 1}, {0, 0, 1, 2}, {0, 1, 0, 1}, {0, 1, 1, 2}}},
        {"a literal count beyond the data",
         16,
         2,
         1,
         longItems,
         withTable(16, {64}, cat({be32(1), be32(0xFFFFFFFF), be32(5)})),
         {}},
    });
}

TEST(HorizontalDelta, OffsetsAlongThePlane) {
    // The last argument is the item size in bytes: 2 here, 4 for the long form.
    const Apply op3 = [](const FrameBitmap& f, DeltaSpan d) { applyHorizontalDelta(f, d, 2); };
    const Apply op2 = [](const FrameBitmap& f, DeltaSpan d) { applyHorizontalDelta(f, d, 4); };
    // The worked example: word 5 := 1234, then words 6 and 7 after an offset of -2.
    const Bytes example = cat(
        {be16(5), be16(0x1234), be16(0xFFFE), be16(2), be16(0xABCD), be16(0xEF01), be16(0xFFFF)});
    // With two words a row, word 5 is the second word of row 2, and words 6 and 7 make up row 3.
    // The offset -2 itself moves nothing; each of its two literals steps on one word before it is
    // stored. The second case has only four words, so offset 7 ends the list and 2222 is not
    // placed either.
    expectCases({
        {"short, rows of two words",
         32,
         4,
         1,
         op3,
         withTable(8, {32}, example),
         {{0, 2, 2, 0x12},
          {0, 2, 3, 0x34},
          {0, 3, 0, 0xAB},
          {0, 3, 1, 0xCD},
          {0, 3, 2, 0xEF},
          {0, 3, 3, 0x01}}},
        {"an offset past the plane ends the list",
         32,
         2,
         1,
         op3,
         withTable(8, {32}, cat({be16(7), be16(0x1111), be16(1), be16(0x2222)})),
         {}},
        {"long items straddle rows of an odd word count",
         16,
         2,
         1,
         op2,
         withTable(8, {32}, cat({be16(0), be32(0x0A0B0C0D), be16(0xFFFF)})),
         {{0, 0, 0, 0x0A}, {0, 0, 1, 0x0B}, {0, 1, 0, 0x0C}, {0, 1, 1, 0x0D}}},
    });
}

TEST(GeneralDelta, OffsetListsOverDataLists) {
    // Offsets and data come from separate lists. A negative count repeats a single data word and a
    // positive count takes a new word for each step; this form steps down a row at a time.
    const Apply video = [](const FrameBitmap& f, DeltaSpan d) { applyVideoDelta(f, d); };
    const Apply horizontalXor = [](const FrameBitmap& f, DeltaSpan d) {
        applyGeneralDelta(f, d, generalDeltaForm(0x0A)); // XOR, run-length, horizontal
    };
    // Word pointers: data at word 32 (byte 64), offsets at word 36 (byte 72).
    const Bytes lists = cat({be16(0x1111), be16(0x2222), be16(0x3333), be16(0x4444), be16(1),
                             be16(0xFFFE), be16(4), be16(2), be16(0xFFFF)});
    // With two words a row, offset 1 and count -2 put 1111 in the second word of rows 0 and 1.
    // Offset 4 is the start of row 2, where a count of 2 stores 2222 and 3333; 4444 stays unused.
    // In the horizontal case the repeat runs on from word 1 to word 2, which is the start of the
    // next row, and FF XOR 0F leaves F0.
    expectCases({
        {"'l': one word twice down, then two words down",
         32,
         4,
         1,
         video,
         withTable(16, {32, 0, 0, 0, 0, 0, 0, 0, 36}, lists),
         {{0, 0, 2, 0x11},
          {0, 0, 3, 0x11},
          {0, 1, 2, 0x11},
          {0, 1, 3, 0x11},
          {0, 2, 0, 0x22},
          {0, 2, 1, 0x22},
          {0, 3, 0, 0x33},
          {0, 3, 1, 0x33}}},
        {"'l' at 64 bytes or fewer changes nothing", 32, 4, 1, video, Bytes(64, 1), {}},
        {"op 4 XOR, one word repeated rightwards",
         32,
         2,
         1,
         horizontalXor,
         withTable(16, {32, 0, 0, 0, 0, 0, 0, 0, 34},
                   cat({be16(0x0F0F), be16(0xFFFF), be16(1), be16(0xFFFE), be16(0xFFFF)})),
         {{0, 0, 2, 0xF0}, {0, 0, 3, 0xF0}, {0, 1, 0, 0xF0}, {0, 1, 1, 0xF0}},
         0xFF},
    });
}

TEST(WallPileDelta, OffsetsSharedByEveryPlane) {
    const Apply j = [](const FrameBitmap& f, DeltaSpan d) { applyWallPileDelta(f, d); };
    // 320 pixels: offsets in rows of 40 bytes. A wall of 2 rows, 2 planes at offset 41.
    const Bytes wall =
        cat({be16(1), be16(0), be16(2), be16(1), be16(41), Bytes{1, 2, 3, 4}, be16(0)});
    // A pile of 1 row, 3 bytes a plane, XOR, at offset 0; then an unknown block ends it.
    const Bytes pile = cat({be16(2), be16(1), be16(1), be16(3), be16(1), be16(0),
                            Bytes{1, 2, 3, 4, 5, 6}, be16(7), be16(1), be16(0), be16(1)});
    // 304 pixels (38 bytes): narrower than 320, so offsets are centred in 40-byte rows.
    const Bytes narrow = cat({be16(1), be16(0), be16(1), be16(1), be16(41), Bytes{9, 0}, be16(0)});
    // Offset 41 is row 1, byte 1. The wall's bytes go row by row with the planes in turn, so 1 and
    // 2 land in row 1 of planes 0 and 1, and 3 and 4 in row 2. The 304-pixel picture has a margin
    // of (40 - 38) / 2 = 1 byte, which turns the same offset into byte 0. The last group needs
    // four bytes and has two, so none of it is written.
    expectCases({
        {"a wall", 320, 3, 2, j, wall, {{0, 1, 1, 1}, {1, 1, 1, 2}, {0, 2, 1, 3}, {1, 2, 1, 4}}},
        {"a pile, XOR",
         320,
         2,
         2,
         j,
         pile,
         {{0, 0, 0, 1}, {0, 0, 1, 2}, {0, 0, 2, 3}, {1, 0, 0, 4}, {1, 0, 1, 5}, {1, 0, 2, 6}}},
        {"a narrow picture centred", 304, 2, 1, j, narrow, {{0, 1, 0, 9}}},
        {"a group past the data ends the delta",
         320,
         2,
         1,
         j,
         cat({be16(1), be16(0), be16(4), be16(1), be16(0), Bytes{1, 2}}),
         {}},
    });
}

// Each entry is a count, a 32-bit byte offset and its data; a positive count repeats one item
// downwards, a negative one is followed by that many literals.
TEST(OffsetRunDelta, RunsDownFromByteOffsets) {
    const Apply e = [](const FrameBitmap& f, DeltaSpan d) { applyOffsetRunDelta(f, d, false); };
    const Apply d = [](const FrameBitmap& f, DeltaSpan d2) { applyOffsetRunDelta(f, d2, true); };
    // With 4 bytes a row, offset 6 is row 1, byte 2, where the count -1 places 0A0B. In the long
    // case offset 4 is the start of the last row, so only one of the 0x7FFFFFFF repeats can land.
    expectCases({
        {"'e': a repeat and literals",
         32,
         3,
         1,
         e,
         withTable(
             1, {4},
             cat({be16(2), be16(2), be32(0), be16(0x0102), be16(0xFFFF), be32(6), be16(0x0A0B)})),
         {{0, 0, 0, 1},
          {0, 0, 1, 2},
          {0, 1, 0, 1},
          {0, 1, 1, 2},
          {0, 1, 2, 0x0A},
          {0, 1, 3, 0x0B}}},
        {"'d': a huge repeat stops at the bottom",
         32,
         2,
         1,
         d,
         withTable(1, {4}, cat({be32(1), be32(0x7FFFFFFF), be32(4), be32(0x01020304)})),
         {{0, 1, 0, 1}, {0, 1, 1, 2}, {0, 1, 2, 3}, {0, 1, 3, 4}}},
    });
}

TEST(XorBody, RectangleAtAPixelOffset) {
    // An 8-pixel-wide rectangle at x = 4, y = 1 of plane 1 only: each byte lands across two.
    const Apply xorAt = [](const FrameBitmap& f, DeltaSpan d) {
        // The fields are plane mask, x, y, width and height; mask 0x2 selects plane 1 alone.
        applyXorBody(f, d, {0x2, 4, 1, 8, 2});
    };
    // The 8 pixels still fill a 16-bit word in the body, so each row unpacks to two bytes. FF
    // moved right by four pixels splits into 0F and F0, and the zero row changes nothing.
    expectCases({
        {"ByteRun1 rows shifted by four pixels",
         32,
         3,
         2,
         xorAt,
         Bytes{1, 0xFF, 0x00, 0xFF, 0x00}, // literal FF 00, then a repeat of two zero bytes
         {{1, 1, 0, 0x0F}, {1, 1, 1, 0xF0}}},
        {"a rectangle off the left edge",
         32,
         2,
         1,
         [](const FrameBitmap& f, DeltaSpan d) {
             // With x = -4 the left four pixels of FF fall outside, and the other four become the
             // high half of byte 0.
             applyXorBody(f, d, {0x1, -4, 0, 8, 1});
         },
         Bytes{0, 0xFF},
         {{0, 0, 0, 0xF0}}},
    });
}

} // namespace
