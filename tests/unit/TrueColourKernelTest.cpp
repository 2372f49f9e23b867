// The true-colour kernels in each variant this processor runs, against the samples themselves:
// the readings of stored pixels (plain and in runs) of DEEP and TVPaint, and TVDC's delta lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "kinds/deep/DeltaNibbles.h"
#include "kinds/truecolour/RgbPixels.h"
#include "support/IffBuilder.h"
#include "support/TrueColourPictures.h"
#include "unit/EachVariant.h"

namespace {

using namespace iff;
using kernelvariants::Variant;

// The ways of reading stored pixels (4-byte words, byte shuffles, samples) against the samples
// themselves, for each layout: plain pixels of every count up to where the shuffles' last 16-byte
// store must give way, and runs of every length around a piece of eight pixels, the last ending
// at the row's end, cut at every byte. Stored bytes lie at the end of their own block, so that a
// read past them is caught.
struct ReadingLayout {
    const char* name;
    std::size_t sampleBytes, pixelBytes;
    RgbOffsets at;
};

const ReadingLayout kReadingLayouts[] = {
    {"R G B", 1, 3, {0, 1, 2}},          {"B G R", 1, 3, {2, 1, 0}},
    {"R B G", 1, 3, {0, 2, 1}},          {"R G B A", 1, 4, {0, 1, 2}},
    {"B G R A", 1, 4, {2, 1, 0}},        {"A R G B", 1, 4, {1, 2, 3}},
    {"A B G R", 1, 4, {3, 2, 1}},        {"G B R A", 1, 4, {2, 0, 1}},
    {"R G B, 16 bits", 2, 6, {0, 2, 4}}, {"G B A R, 16 bits", 2, 8, {6, 0, 2}},
};

Bytes bgrOf(const ReadingLayout& l, const std::uint8_t* pixel) {
    const auto sample = [&](std::uint32_t at) {
        return l.sampleBytes == 1 ? pixel[at] : truecolour::shownSample(pixel + at, 16);
    };
    return {sample(l.at.blue), sample(l.at.green), sample(l.at.red)};
}

constexpr std::uint8_t kUntouched = 0xA5;

class PixelReadingVariants : public testing::TestWithParam<Variant> {
  protected:
    void SetUp() override {
        readings = pixelReadings(GetParam().variant);
        if (readings == nullptr)
            GTEST_SKIP() << "no pixel readings of " << GetParam().name << " here";
    }
    PixelReading readingOf(const ReadingLayout& l) const {
        return readings->choose(l.sampleBytes, l.pixelBytes, l.at);
    }
    const PixelReadings* readings = nullptr;
};

TEST_P(PixelReadingVariants, PlainPixelsOfEveryLayout) {
    iff::Random random(41);
    for (const ReadingLayout& l : kReadingLayouts) {
        SCOPED_TRACE(l.name);
        const PixelReading reading = readingOf(l);
        for (std::size_t count = 0; count <= 14; ++count) {
            SCOPED_TRACE(count);
            Bytes stored(count * l.pixelBytes);
            for (std::uint8_t& b : stored)
                b = std::uint8_t(random.next());
            Bytes want;
            for (std::size_t i = 0; i < count; ++i)
                append(want, bgrOf(l, stored.data() + i * l.pixelBytes));
            Bytes out(3 * count + 16, kUntouched);
            reading.gather(stored.data(), count, l.pixelBytes, l.at, out.data());
            append(want, Bytes(16, kUntouched));
            EXPECT_EQ(out, want);
        }
    }
}

// Literals and repeats of 1 to 9 pixels and of 16, 17, 24, 25, 128 and 129, then short runs up
// to the row's end, one of them where exactly a piece of eight pixels is left.
std::vector<int> runControls() {
    std::vector<int> controls;
    for (int count : {1, 2, 3, 7, 8, 9, 16, 17, 24, 25, 128, 5, 4})
        controls.push_back(count - 1);
    for (int count : {2, 3, 7, 8, 9, 16, 17, 24, 25, 129, 6})
        controls.push_back(1 - count);
    for (int control : {0, -1, 1, 0, -2}) // the second starts 8 pixels from the end
        controls.push_back(control);
    return controls;
}

TEST_P(PixelReadingVariants, RunsOfEveryLayoutUpToTheRowEnd) {
    iff::Random random(42);
    for (const ReadingLayout& l : kReadingLayouts) {
        SCOPED_TRACE(l.name);
        Bytes stream, row;
        std::vector<std::size_t> runStarts, runEnds; // in the stream, in the row's pixels
        for (int control : runControls()) {
            runStarts.push_back(stream.size());
            stream.push_back(std::uint8_t(control));
            const std::size_t stored = control >= 0 ? std::size_t(control) + 1 : 1;
            const std::size_t count = control >= 0 ? stored : std::size_t(1 - control);
            Bytes pixels(stored * l.pixelBytes);
            for (std::uint8_t& b : pixels)
                b = std::uint8_t(random.next());
            for (std::size_t i = 0; i < count; ++i)
                append(row, bgrOf(l, pixels.data() + (control >= 0 ? i : 0) * l.pixelBytes));
            append(stream, pixels);
            runEnds.push_back(row.size() / 3);
        }
        runStarts.push_back(stream.size());
        // The runs placed from the stream's first `cut` bytes into a row of `width` pixels:
        // whole runs, their pixels, nothing written past the row.
        const auto expand = [&](const PixelReading& reading, std::size_t cut, std::size_t width) {
            const Bytes in(stream.begin(), stream.begin() + long(cut));
            Bytes out(3 * width + 32, kUntouched);
            std::uint8_t* to = out.data();
            const std::uint8_t* next = reading.expandRuns(
                in.data(), in.data() + in.size(), to, out.data() + 3 * width, l.pixelBytes, l.at);
            const std::size_t runs =
                std::size_t(std::find(runStarts.begin(), runStarts.end(), next - in.data()) -
                            runStarts.begin());
            EXPECT_LT(runs, runStarts.size()) << "not at a control byte";
            const std::size_t pixels =
                runs == 0 || runs >= runStarts.size() ? 0 : runEnds[runs - 1];
            EXPECT_EQ(to - out.data(), long(3 * pixels));
            EXPECT_TRUE(std::equal(row.begin(), row.begin() + long(3 * pixels), out.begin()));
            EXPECT_EQ(Bytes(out.begin() + long(3 * width), out.end()), Bytes(32, kUntouched));
            return pixels;
        };
        const std::size_t width = row.size() / 3;
        const PixelReading reading = readingOf(l);
        for (std::size_t cut = 0; cut <= stream.size(); ++cut) {
            SCOPED_TRACE(cut);
            expand(reading, cut, width);
        }
        for (std::size_t end = 0; end <= width; ++end) {
            SCOPED_TRACE(end);
            expand(reading, stream.size(), end);
        }
        // All runs but the last few short ones fit.
        EXPECT_GE(expand(reading, stream.size(), width) + 12, width);
    }
}

// One element's TVDC line nibble by nibble: the samples and the bytes the stream takes.
std::pair<Bytes, std::uint32_t> deltaLineByNibble(const std::uint16_t (&table)[16], const Bytes& in,
                                                  std::uint32_t width) {
    Bytes line;
    std::uint32_t p = 0;
    const auto next = [&] {
        const std::uint32_t n = (p & 1) == 0 ? in[p / 2] >> 4 : in[p / 2] & 15u;
        ++p;
        return n;
    };
    std::uint8_t value = 0;
    while (line.size() < width) {
        const std::uint32_t n = next();
        if (table[n] != 0) {
            value = std::uint8_t(value + table[n]);
            line.push_back(value);
        } else {
            line.resize(std::min<std::size_t>(width, line.size() + next() + 1), value);
        }
    }
    return {line, (p + 1) / 2};
}

class DeltaNibbleVariants : public testing::TestWithParam<Variant> {};

// The line kernel against the nibble-by-nibble reading, on streams dense with
// repeats so that they fall at every place in the kernel's 32-nibble words (series of escapes
// across words among them) and at the row's end: the repeat escape at entry 0 or elsewhere,
// several escapes, and every entry an escape. The
// input holds exactly `width` bytes and the line its padding, so a read or write past either
// is caught by the sanitizers.
TEST_P(DeltaNibbleVariants, LinesAgreeWithTheNibbleByNibbleReading) {
    struct Table {
        const char* name;
        std::uint16_t entries[16];
    };
    const Table tables[] = {
        {"escape at 0",
         {0, 1, 2, 4, 8, 16, 32, 64, 128, 0xFFC0, 0xFFE0, 0xFFF0, 0xFFF8, 0xFFFC, 0xFFFE, 0xFFFF}},
        {"escape at 9, a step of low byte 0",
         {3, 0x100, 2, 4, 8, 16, 32, 64, 128, 0, 0xFFE0, 0xFFF0, 0xFFF8, 0xFFFC, 0xFFFE, 0xFFFF}},
        {"escapes at 0, 7 and 15",
         {0, 1, 2, 3, 4, 5, 6, 0, 0x108, 0xF9, 0xFA, 0xFB, 0xFC, 0xFD, 9, 0}},
        {"every entry an escape", {}},
    };
    const std::uint32_t widths[] = {1, 2, 15, 16, 17, 31, 32, 33, 47, 100, 255, 256, 257, 1000};
    {
        Random random(91);
        for (const Table& t : tables) {
            DeltaCodes codes;
            buildDeltaCodes(t.entries, codes);
            if (!useDeltaVariant(GetParam().variant, codes))
                GTEST_SKIP() << "no TVDC kernels of " << GetParam().name << " here";
            for (const std::uint32_t width : widths) {
                for (std::uint32_t density : {1u, 3u, 8u}) { // of 16 nibbles, escapes on average
                    SCOPED_TRACE(std::string(t.name) + ", width " + std::to_string(width) +
                                 ", density " + std::to_string(density));
                    std::vector<std::uint32_t> escapes, steps;
                    for (std::uint32_t n = 0; n < 16; ++n)
                        (t.entries[n] == 0 ? escapes : steps).push_back(n);
                    const auto nibble = [&] {
                        const bool escape = steps.empty() || random.next() % 16 < density;
                        const std::vector<std::uint32_t>& from = escape ? escapes : steps;
                        return from[random.next() % from.size()];
                    };
                    Bytes in(width);
                    for (std::uint8_t& b : in)
                        b = std::uint8_t(nibble() << 4 | nibble());
                    const auto [expected, taken] = deltaLineByNibble(t.entries, in, width);
                    Bytes scratch(deltaScratchBytes(width), 0), line(width + kDeltaLinePad);
                    EXPECT_EQ(decodeDeltaLine(codes, in.data(), width, scratch.data(), line.data()),
                              taken);
                    EXPECT_EQ(Bytes(line.begin(), line.begin() + width), expected);
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EachInstructionSet, PixelReadingVariants,
                         testing::ValuesIn(kernelvariants::kAll), kernelvariants::nameOf);
INSTANTIATE_TEST_SUITE_P(EachInstructionSet, DeltaNibbleVariants,
                         testing::ValuesIn(kernelvariants::kAll), kernelvariants::nameOf);

} // namespace
