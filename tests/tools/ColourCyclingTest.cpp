// The hosts' reading of colour ranges (CRNG, CCRT, DRNG) and the palette they make over time:
// which ranges cycle, which way and how fast, and that cut chunks are passed over.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "common/ChunkSummary.h"
#include "common/ColourCycling.h"
#include "support/IffBuilder.h"

namespace {

using iff::Bytes;

// Eight bytes of data: an unused word, the rate, the flags and the first and last register. A rate
// of 16384 means 60 steps a second; flag 1 makes the range active and flag 2 reverses it.
Bytes crng(unsigned rate, unsigned flags, unsigned low, unsigned high) {
    return iff::chunk("CRNG", iff::cat({iff::be16(0), iff::be16(rate), iff::be16(flags),
                                        Bytes{std::uint8_t(low), std::uint8_t(high)}}));
}

// Fourteen bytes of data, with the time between steps given as seconds plus microseconds. The mask
// keeps a negative direction to its 16-bit two's complement form.
Bytes ccrt(int direction, unsigned low, unsigned high, std::uint32_t seconds,
           std::uint32_t microseconds) {
    return iff::chunk("CCRT",
                      iff::cat({iff::be16(unsigned(direction) & 0xFFFF),
                                Bytes{std::uint8_t(low), std::uint8_t(high)}, iff::be32(seconds),
                                iff::be32(microseconds), iff::be16(0)}));
}

host::ColourRanges read(const Bytes& file) {
    const host::IffSummary summary = host::summarize(file.data(), file.size());
    return host::readColourRanges(file.data(), file.size(), summary);
}

// Puts the chunk, or several joined ones, into a picture of three planes, whose eight registers
// match the ramp(8) palettes used below.
host::ColourRanges readOne(const Bytes& chunk) {
    return read(iff::form("ILBM", {iff::bmhd(4, 1, 3), chunk}));
}

// A palette of `n` entries, entry i blue i, green 0, red 0.
std::vector<std::uint8_t> ramp(std::uint32_t n) {
    // Four bytes an entry with blue first; bluesAt() reads the same byte back.
    std::vector<std::uint8_t> palette(4 * n, 0);
    for (std::uint32_t i = 0; i < n; ++i)
        palette[4 * i] = std::uint8_t(i);
    return palette;
}

// The blue of each entry of the palette at `ms`.
std::vector<int> bluesAt(const host::ColourCycle& cycle, std::uint64_t ms) {
    // The buffer starts at zero on each call, so an entry that paletteAt leaves unwritten shows as
    // 0 and is not hidden by an earlier result.
    std::vector<std::uint8_t> out(4 * cycle.colours());
    cycle.paletteAt(ms, out.data());
    std::vector<int> blues;
    for (std::uint32_t i = 0; i < cycle.colours(); ++i)
        blues.push_back(out[4 * i]);
    return blues;
}

TEST(ColourRanges, ReadsEachChunkKindWithItsRateDirectionAndCells) {
    const host::ColourRanges found = read(iff::form(
        "ILBM",
        {iff::bmhd(4, 1, 7), crng(0x1400, 1, 20, 31), crng(0x0C00, 3, 64, 66),
         ccrt(1, 2, 5, 0, 500000),
         iff::chunk("DRNG", iff::cat({Bytes{10, 13}, iff::be16(16384), iff::be16(1), Bytes{1, 2},
                                      Bytes{11, 0xAA, 0xBB, 0xCC}, Bytes{10, 40, 13, 41}}))}));
    ASSERT_EQ(found.ranges.size(), 4u);
    EXPECT_TRUE(found.hasCrng);
    const host::ColourRange& first = found.ranges[0];
    // The rate 0x1400 is 5120, and 5120 x 60 / 16384 = 18.75.
    EXPECT_EQ(host::describeRange(first, true), "CRNG 20\u201331, 18.75 steps/s, forward");
    // The word "inactive" follows the second argument and not the chunk, whose flags 3 mean active
    // and reversed.
    EXPECT_EQ(host::describeRange(found.ranges[1], false),
              "CRNG 64\u201366, 11.25 steps/s, reverse, inactive");
    const host::ColourRange& ccrtRange = found.ranges[2];
    EXPECT_TRUE(ccrtRange.active);
    EXPECT_TRUE(ccrtRange.reverse); // direction 1 moves colours down the registers
    EXPECT_DOUBLE_EQ(ccrtRange.stepsPerSecond(), 2.0);
    // The chunk covers cells 10 to 13, so four in all, and lists only three of them: 11 with a
    // fixed colour, 10 and 13 with registers 40 and 41. Cell 12 is named nowhere and becomes the
    // gap.
    const host::ColourRange& drng = found.ranges[3];
    ASSERT_EQ(drng.cells.size(), 4u);
    EXPECT_EQ(drng.cells[0].source, 40);
    EXPECT_TRUE(drng.cells[1].fixed);
    EXPECT_EQ(drng.cells[1].rgb[2], 0xCC);
    EXPECT_EQ(drng.cells[2].source, -1); // a gap
    EXPECT_EQ(drng.cells[3].target, 41);
}

TEST(ColourRanges, PassesOverCutChunksAndTakesAnAnimationsFirstFrame) {
    // One byte short of the eight a CRNG needs; the CCRT below is likewise 13 bytes and not 14.
    EXPECT_TRUE(readOne(iff::chunk("CRNG", Bytes{0, 0, 0x40, 0, 0, 1, 2})).ranges.empty());
    EXPECT_TRUE(readOne(iff::chunk("CCRT", Bytes(13, 1))).ranges.empty());
    // Two DIndex entries announced, one present.
    EXPECT_TRUE(readOne(iff::chunk("DRNG", iff::cat({Bytes{0, 3}, iff::be16(16384), iff::be16(1),
                                                     Bytes{0, 2, 0, 1}})))
                    .ranges.empty());
    // A CRNG whose chunk claims more than the file holds.
    Bytes cut = iff::form("ILBM", {iff::bmhd(4, 1, 3), crng(16384, 1, 0, 3)});
    // Takes the last three of the CRNG's eight data bytes, flag byte and registers, while its
    // length still says 8.
    cut.resize(cut.size() - 3);
    EXPECT_TRUE(read(cut).ranges.empty());

    const Bytes frame0 = iff::form("ILBM", {iff::bmhd(4, 1, 3), crng(16384, 1, 1, 4)});
    const Bytes frame1 = iff::form("ILBM", {crng(16384, 1, 5, 7)});
    const host::ColourRanges anim = read(iff::form("ANIM", {frame0, frame1}));
    ASSERT_EQ(anim.ranges.size(), 1u);
    // Register 1 is from the first frame's range; the second frame's begins at 5.
    EXPECT_EQ(anim.ranges[0].low, 1);
}

TEST(ColourCycle, IdlesRangesThatCannotCycle) {
    struct Case {
        const char* what;
        Bytes chunks;
    };
    // Each case breaks one condition. 0x8000 is negative as a signed 16-bit rate. Registers 4 to 8
    // go one past a palette of eight, whose last is 7. In the last case the CRNG is inactive, but
    // its presence alone is enough to set the CCRT aside.
    const Case cases[] = {
        {"inactive flag", crng(16384, 2, 0, 3)},
        {"no rate", crng(0, 1, 0, 3)},
        {"negative rate", crng(0x8000, 1, 0, 3)},
        {"placeholder rate", crng(36, 1, 0, 3)},
        {"one register", crng(16384, 1, 3, 3)},
        {"past the palette", crng(16384, 1, 4, 8)},
        {"CCRT direction 0", ccrt(0, 0, 3, 1, 0)},
        {"CCRT no interval", ccrt(1, 0, 3, 0, 0)},
        {"CCRT beside a CRNG", iff::cat({crng(16384, 2, 0, 3), ccrt(1, 0, 3, 1, 0)})},
    };
    const std::vector<std::uint8_t> palette = ramp(8);
    for (const Case& c : cases) {
        const host::ColourCycle cycle(readOne(c.chunks), palette.data(), 8, false);
        EXPECT_FALSE(cycle.cycles()) << c.what;
        EXPECT_EQ(cycle.nextChange(0), host::ColourCycle::kNever) << c.what;
        // 100 seconds is long enough to show very slow ranges too: a rate of 36 is about 0.13
        // steps a second and would have made 13 steps by then, one place off in a range of four.
        EXPECT_EQ(bluesAt(cycle, 100000), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7})) << c.what;
    }
}

TEST(ColourCycle, StepsEachRangeAtItsOwnRateFromTheTimeAlone) {
    // 60 steps a second forward over 1-3; 3.75 a second in reverse over 4-7.
    const host::ColourRanges ranges =
        readOne(iff::cat({crng(16384, 1, 1, 3), crng(1024, 3, 4, 7)}));
    const std::vector<std::uint8_t> palette = ramp(8);
    const host::ColourCycle cycle(ranges, palette.data(), 8, false);
    ASSERT_TRUE(cycle.cycles());
    // Steps are whole ones, rounded down: 16 ms x 60 / 1000 = 0.96 is none yet, 17 ms gives 1.02
    // and so one. Forward moves each colour up a register and the top one round to the bottom.
    EXPECT_EQ(bluesAt(cycle, 16), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(bluesAt(cycle, 17), (std::vector<int>{0, 3, 1, 2, 4, 5, 6, 7}));
    EXPECT_EQ(bluesAt(cycle, 34), (std::vector<int>{0, 2, 3, 1, 4, 5, 6, 7}));
    // Three steps bring a range of three registers back to its start.
    EXPECT_EQ(bluesAt(cycle, 50), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    // The slow range has made 1.875 steps, so one: register 4 shows colour 5. The fast one has
    // made 30, a multiple of three, and looks untouched.
    EXPECT_EQ(bluesAt(cycle, 500), (std::vector<int>{0, 1, 2, 3, 5, 6, 7, 4}));
    EXPECT_EQ(bluesAt(cycle, 1000), (std::vector<int>{0, 1, 2, 3, 7, 4, 5, 6}));
    // The answer is the first whole millisecond at which a step has happened: 1000 / 60 = 16.7
    // becomes 17, and the second step at 33.3 becomes 34.
    EXPECT_EQ(cycle.nextChange(0), 17u);
    EXPECT_EQ(cycle.nextChange(17), 34u);
    EXPECT_EQ(cycle.nextChange(266), 267u); // the slow range's first step
    // Time ends at kLongest: just before it the answer is kLongest itself, and at that point there
    // is no further change.
    EXPECT_EQ(cycle.nextChange(host::ColourCycle::kLongest - 1), host::ColourCycle::kLongest);
    EXPECT_EQ(cycle.nextChange(host::ColourCycle::kLongest), host::ColourCycle::kNever);

    // CCRT's interval in seconds and microseconds; direction 1 moves colours down.
    const host::ColourCycle timed(readOne(ccrt(1, 4, 7, 0, 500000)), palette.data(), 8, false);
    EXPECT_EQ(bluesAt(timed, 499), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    // Two steps of half a second, moving down, so register 4 shows what stood two places above it.
    EXPECT_EQ(bluesAt(timed, 1000), (std::vector<int>{0, 1, 2, 3, 6, 7, 4, 5}));
    EXPECT_EQ(timed.nextChange(0), 500u);
}

TEST(ColourCycle, DrngMovesFixedColoursAndRegistersByCell) {
    // Cells 0-3: register 5, a fixed colour, nothing, register 6.
    const host::ColourRanges ranges =
        readOne(iff::chunk("DRNG", iff::cat({Bytes{0, 3}, iff::be16(16384), iff::be16(1),
                                             Bytes{1, 2}, Bytes{1, 0, 0, 99}, Bytes{0, 5, 3, 6}})));
    // In the ramp each register's blue is its own number, so a 99 can only be the fixed colour.
    // Registers 0 to 3 must never change: the cells numbered 0 to 3 are places in the cycle and
    // not registers.
    const std::vector<std::uint8_t> palette = ramp(8);
    const host::ColourCycle cycle(ranges, palette.data(), 8, false);
    ASSERT_TRUE(cycle.cycles());
    // One step: cell 0 gets cell 3's colour (register 6), cell 3 gets the empty cell's and
    // keeps its own.
    EXPECT_EQ(bluesAt(cycle, 17), (std::vector<int>{0, 1, 2, 3, 4, 6, 6, 7}));
    // Two steps: cell 0 gets the empty cell's, cell 3 the fixed colour.
    EXPECT_EQ(bluesAt(cycle, 34), (std::vector<int>{0, 1, 2, 3, 4, 5, 99, 7}));
}

TEST(ColourCycle, ExtraHalfBriteCyclesTheFirst32AndRemakesTheirHalves) {
    // Blue is 2i + 2 in the first 32 entries and half of that, i + 1, in entry i + 32, so each
    // half can be told from its neighbours.
    std::vector<std::uint8_t> palette = ramp(64);
    for (std::uint32_t i = 0; i < 32; ++i) {
        palette[4 * i] = std::uint8_t(2 * i + 2);
        palette[4 * (i + 32)] = std::uint8_t(i + 1);
    }
    const host::ColourCycle cycle(readOne(crng(16384, 1, 0, 1)), palette.data(), 64, true);
    const std::vector<int> blues = bluesAt(cycle, 17);
    EXPECT_EQ(blues[0], 4);
    EXPECT_EQ(blues[1], 2);
    // Register 0 now shows 4, so its half must be 2 where it was 1. Entry 34 belongs to register
    // 2, outside the range, and stays at 3.
    EXPECT_EQ(blues[32], 2);
    EXPECT_EQ(blues[33], 1);
    EXPECT_EQ(blues[34], 3);
    // Registers 30 to 40 lie within the 64 entries but reach past the 32 real ones, so the range
    // is idle.
    EXPECT_FALSE(
        host::ColourCycle(readOne(crng(16384, 1, 30, 40)), palette.data(), 64, true).cycles());
}

} // namespace
