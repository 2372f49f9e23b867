// The table-driven kernels against the per-bit rules, over random planes and widths 0 to 40.
#include <gtest/gtest.h>

#include <vector>

#include "kinds/planes/PixelKernels.h"
#include "support/IffBuilder.h"
#include "support/PerBitReference.h"

namespace {

// Two kinds of check cover the row kernels. The sweeps draw random plane or chunky bytes and pass
// the same input to a kernel and to its per-bit reference through expectSameRow, which compares
// the two output buffers. WorkedExamples uses neither: it holds the kernels to literal bytes, so a
// mistake shared by kernel and reference would still show. Output buffers start out filled with
// kUnwritten, so a pixel the kernel skips differs from the expected one unless that byte happens
// to be 0xCD.
constexpr std::uint8_t kUnwritten = 0xCD;

std::vector<std::uint8_t> randomBytes(iff::Random& random, std::size_t n) {
    std::vector<std::uint8_t> bytes(n);
    for (auto& b : bytes)
        b = std::uint8_t(random.next());
    return bytes;
}

// Runs a kernel and its reference into buffers with a guard tail, so that a write past the
// row shows as well as a wrong pixel.
template <typename Fast, typename Slow>
void expectSameRow(std::size_t rowBytes, Fast fast, Slow slow) {
    std::vector<std::uint8_t> got(rowBytes + 16, kUnwritten);
    std::vector<std::uint8_t> want(rowBytes + 16, kUnwritten);
    fast(got.data());
    slow(want.data());
    // The whole buffers are compared, the 16 tail bytes included, so both sides must leave the
    // tail at kUnwritten.
    EXPECT_EQ(got, want);
}

TEST(PixelKernels, IndexedMergeMatchesPerBitRule) {
    iff::Random random(7);
    // Nine planes is one more than an output byte has bits, so kernel and reference must also
    // agree on what the ninth does.
    for (int width = 0; width <= 40; ++width)
        for (int planes = 1; planes <= 9; ++planes) {
            SCOPED_TRACE(testing::Message() << "width " << width << " planes " << planes);
            const std::size_t prb = std::size_t(iff::planeRowBytes(width));
            const auto rows = randomBytes(random, prb * std::size_t(planes));
            expectSameRow(
                std::size_t(width),
                [&](std::uint8_t* o) { mergeIndexedRow(rows.data(), prb, planes, width, o); },
                [&](std::uint8_t* o) {
                    reference::mergeIndexed(rows.data(), prb, planes, width, o);
                });
        }
}

TEST(PixelKernels, TrueColourMergeMatchesPerBitRule) {
    iff::Random random(11);
    for (int width = 0; width <= 40; ++width) {
        SCOPED_TRACE(width);
        const std::size_t prb = std::size_t(iff::planeRowBytes(width));
        const auto rows = randomBytes(random, prb * 24);
        expectSameRow(
            3 * std::size_t(width),
            [&](std::uint8_t* o) { mergeTrueColourRow(rows.data(), prb, width, o); },
            [&](std::uint8_t* o) { reference::mergeTrueColour(rows.data(), prb, width, o); });
    }
}

TEST(PixelKernels, HamMatchesPerBitRule) {
    iff::Random random(13);
    for (int dataPlanes : {4, 6})
        for (int width = 0; width <= 40; ++width) {
            SCOPED_TRACE(testing::Message() << "D " << dataPlanes << " width " << width);
            const int reachable = 1 << dataPlanes;
            // The remainder runs from 0 to reachable inclusive, so both an empty and a full
            // palette can come up.
            const int cmapCount = int(random.next() % unsigned(reachable + 1));
            const auto cmap = randomBytes(random, 3 * std::size_t(reachable));
            // The kernels take 0x00RRGGBB words and no count, the reference takes cmap bytes with
            // cmapCount. Entries from cmapCount up stay 0 here although cmap holds random bytes
            // there, so the rows match only if the reference treats those entries as black.
            std::vector<std::uint32_t> colours(64, 0);
            for (int i = 0; i < cmapCount; ++i)
                colours[std::size_t(i)] =
                    std::uint32_t(cmap[3 * std::size_t(i)] << 16 |
                                  cmap[3 * std::size_t(i) + 1] << 8 | cmap[3 * std::size_t(i) + 2]);
            const std::size_t prb = std::size_t(iff::planeRowBytes(width));
            // The two planes above the data planes choose between a palette colour and a change to
            // one component.
            const auto planes = randomBytes(random, prb * std::size_t(dataPlanes + 2));
            expectSameRow(
                3 * std::size_t(width),
                [&](std::uint8_t* o) {
                    convertHamPlanarRow(planes.data(), prb, dataPlanes, width, colours.data(), o);
                },
                [&](std::uint8_t* o) {
                    reference::hamPlanar(planes.data(), prb, dataPlanes, width, cmap.data(),
                                         cmapCount, o);
                });
            const auto chunky = randomBytes(random, std::size_t(width));
            expectSameRow(
                3 * std::size_t(width),
                [&](std::uint8_t* o) {
                    convertHamChunkyRow(chunky.data(), dataPlanes, width, colours.data(), o);
                },
                [&](std::uint8_t* o) {
                    reference::hamChunky(chunky.data(), dataPlanes, width, cmap.data(), cmapCount,
                                         o);
                });
        }
}

struct KernelExample {
    const char* name;
    std::vector<std::uint8_t> planes; // first byte of each plane row, planeRowBytes 2
    int dataPlanes;                   // 0: indexed merge of planes.size() planes
    int width;
    // The expected bytes: one index a pixel for the indexed merge, otherwise blue, green, red.
    std::vector<std::uint8_t> row;
};

TEST(PixelKernels, WorkedExamples) {
    const std::uint32_t colours[64] = {0, 0x112233};
    // In HAM6, pixel 1 has data bits 1 and 3 set, which is 10, and both control bits, so green
    // becomes 10 << 4 = 0xA0 while blue and red carry over from pixel 0. In HAM8, pixel 1 has data
    // 63 and control 2, so red becomes 63 << 2 = 0xFC. In both, the component's old low bits are
    // cleared.
    const KernelExample examples[] = {
        {"indexed, 3 planes", {0x80, 0x40, 0xC0}, 0, 2, {0x05, 0x06}},
        {"HAM6", {0x80, 0x40, 0x00, 0x40, 0x40, 0x40}, 4, 2, {0x33, 0x22, 0x11, 0x33, 0xA0, 0x11}},
        {"HAM8",
         {0xC0, 0x40, 0x40, 0x40, 0x40, 0x40, 0x00, 0x40},
         6,
         2,
         {0x33, 0x22, 0x11, 0x33, 0x22, 0xFC}},
        {"HAM6 row starts black", {0xF0, 0xF0, 0xF0, 0xF0, 0x00, 0xF0}, 4, 1, {0, 0, 240}},
    };
    for (const KernelExample& e : examples) {
        SCOPED_TRACE(e.name);
        std::vector<std::uint8_t> planes;
        for (std::uint8_t first : e.planes)
            planes.insert(planes.end(), {first, 0});
        std::vector<std::uint8_t> out(e.row.size(), kUnwritten);
        if (e.dataPlanes == 0)
            mergeIndexedRow(planes.data(), 2, int(e.planes.size()), e.width, out.data());
        else
            convertHamPlanarRow(planes.data(), 2, e.dataPlanes, e.width, colours, out.data());
        EXPECT_EQ(out, e.row);
    }
    // 24 planes, width 1: 0x80 in planes 0, 9 and 23 gives blue 0x80, green 0x02, red 0x01.
    std::vector<std::uint8_t> planes(48, 0);
    // At 2 bytes a plane row, offsets 18 and 46 are planes 9 and 23. Plane 0 is bit 0 of red,
    // plane 9 bit 1 of green and plane 23 bit 7 of blue.
    planes[0] = planes[18] = planes[46] = 0x80;
    std::uint8_t pixel[3];
    mergeTrueColourRow(planes.data(), 2, 1, pixel);
    EXPECT_EQ(std::vector<std::uint8_t>(pixel, pixel + 3),
              (std::vector<std::uint8_t>{0x80, 0x02, 0x01}));
}

} // namespace
