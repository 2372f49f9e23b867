// Every variant of the row kernels this processor runs, forced one at a time, against the
// per-bit rules: widths on both sides of each variant's register and stretch sizes, plane rows
// and output at odd addresses, and a guard tail that shows any write past the row.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kinds/planes/KernelVariants.h"
#include "support/IffBuilder.h"
#include "support/PerBitReference.h"
#include "unit/EachVariant.h"

namespace {

using kernelvariants::Variant;

constexpr std::uint8_t kUnwritten = 0xCD;

// 0 to 40, then around 128 and 256 pixels (a register of 16 and 32 plane bytes) and 512 and
// 1024 (the stretches HAM converts at a time), and a long row.
std::vector<int> widths() {
    std::vector<int> all;
    for (int w = 0; w <= 40; ++w)
        all.push_back(w);
    for (int w : {127, 128, 129, 135, 136, 143, 255,  256,  257,  264,  300,  383,
                  384, 511, 512, 513, 520, 777, 1023, 1024, 1025, 1030, 1056, 2048})
        all.push_back(w);
    return all;
}

struct Rows {
    std::vector<std::uint8_t> storage;
    std::size_t offset;
    std::uint8_t* data() { return storage.data() + offset; }
};

// `n` random bytes at an address `offset` bytes past an aligned one, ending where their
// allocation ends: AddressSanitizer shows a read past the last plane row.
Rows randomRows(iff::Random& random, std::size_t n, std::size_t offset) {
    Rows rows{std::vector<std::uint8_t>(n + offset), offset};
    for (auto& b : rows.storage)
        b = std::uint8_t(random.next());
    return rows;
}

// A kernel and its reference into buffers at the given misalignment, each with a guard tail.
template <typename Fast, typename Slow>
void expectSameRow(std::size_t rowBytes, std::size_t offset, Fast fast, Slow slow) {
    std::vector<std::uint8_t> got(rowBytes + 64 + offset, kUnwritten);
    std::vector<std::uint8_t> want(rowBytes + 64 + offset, kUnwritten);
    fast(got.data() + offset);
    slow(want.data() + offset);
    ASSERT_EQ(got, want);
}

class KernelVariants : public testing::TestWithParam<Variant> {
  protected:
    void SetUp() override {
        kernels = rowKernels(GetParam().variant);
        if (kernels == nullptr)
            GTEST_SKIP() << "this processor has no " << GetParam().name;
    }
    const RowKernels* kernels = nullptr;
};

TEST_P(KernelVariants, IndexedMergeMatchesPerBitRule) {
    iff::Random random(17);
    for (int width : widths())
        for (int planes = 1; planes <= 9; ++planes) {
            const std::size_t offset = std::size_t(width + planes) % 5;
            SCOPED_TRACE(testing::Message() << "width " << width << " planes " << planes);
            const std::size_t prb = std::size_t(iff::planeRowBytes(width));
            Rows rows = randomRows(random, prb * std::size_t(planes), offset);
            expectSameRow(
                std::size_t(width), offset,
                [&](std::uint8_t* o) { kernels->mergeIndexed(rows.data(), prb, planes, width, o); },
                [&](std::uint8_t* o) {
                    reference::mergeIndexed(rows.data(), prb, planes, width, o);
                });
        }
}

TEST_P(KernelVariants, TrueColourMergeMatchesPerBitRule) {
    iff::Random random(19);
    for (int width : widths()) {
        const std::size_t offset = std::size_t(width) % 3;
        SCOPED_TRACE(width);
        const std::size_t prb = std::size_t(iff::planeRowBytes(width));
        Rows rows = randomRows(random, prb * 24, offset);
        expectSameRow(
            3 * std::size_t(width), offset,
            [&](std::uint8_t* o) { kernels->mergeTrueColour(rows.data(), prb, width, o); },
            [&](std::uint8_t* o) { reference::mergeTrueColour(rows.data(), prb, width, o); });
    }
}

// Codes drawn with a bias, so that long stretches without a code-0 pixel (or without any
// change to one component) carry colours across register boundaries.
std::uint8_t hamByte(iff::Random& random, int dataPlanes, int bias) {
    const unsigned value = random.next() & ((1u << dataPlanes) - 1u);
    unsigned code = random.next() % 4;
    if (bias == 1 && code == 0)
        code = 1 + random.next() % 3; // no colour-map pixel at all
    if (bias == 2 && random.next() % 8 != 0)
        code = 1; // mostly blue changes: red and green carried far
    if (bias == 3)
        code = 1; // only blue changes after the first pixel: red and green carried the whole row
    return std::uint8_t(value | code << dataPlanes);
}

TEST_P(KernelVariants, HamMatchesPerBitRule) {
    iff::Random random(23);
    for (int dataPlanes : {4, 6})
        for (int bias = 0; bias < 4; ++bias)
            for (int width : widths()) {
                const std::size_t offset = std::size_t(width + bias) % 4;
                SCOPED_TRACE(testing::Message()
                             << "D " << dataPlanes << " bias " << bias << " width " << width);
                const int reachable = 1 << dataPlanes;
                const int cmapCount =
                    bias == 3 ? reachable : int(random.next() % unsigned(reachable + 1));
                std::vector<std::uint8_t> cmap(3 * std::size_t(reachable));
                for (auto& b : cmap)
                    b = std::uint8_t(random.next());
                std::vector<std::uint32_t> colours(64, 0);
                for (int i = 0; i < cmapCount; ++i)
                    colours[std::size_t(i)] = std::uint32_t(cmap[3 * std::size_t(i)] << 16 |
                                                            cmap[3 * std::size_t(i) + 1] << 8 |
                                                            cmap[3 * std::size_t(i) + 2]);
                Rows chunky{std::vector<std::uint8_t>(std::size_t(width) + 64), offset};
                for (auto& b : chunky.storage)
                    b = hamByte(random, dataPlanes, bias);
                if (bias == 3 && width > 0)
                    chunky.data()[0] = 0; // colour-map entry 0
                expectSameRow(
                    3 * std::size_t(width), offset,
                    [&](std::uint8_t* o) {
                        kernels->hamChunky(chunky.data(), dataPlanes, width, colours.data(), o);
                    },
                    [&](std::uint8_t* o) {
                        reference::hamChunky(chunky.data(), dataPlanes, width, cmap.data(),
                                             cmapCount, o);
                    });
                // The same pixels as planes.
                const std::size_t prb = std::size_t(iff::planeRowBytes(width));
                Rows planes{std::vector<std::uint8_t>(prb * std::size_t(dataPlanes + 2) + 64),
                            offset};
                for (int x = 0; x < width; ++x)
                    for (int k = 0; k < dataPlanes + 2; ++k)
                        if ((chunky.data()[x] >> k) & 1)
                            planes.data()[std::size_t(k) * prb + std::size_t(x / 8)] |=
                                std::uint8_t(0x80 >> (x % 8));
                expectSameRow(
                    3 * std::size_t(width), offset,
                    [&](std::uint8_t* o) {
                        kernels->hamPlanar(planes.data(), prb, dataPlanes, width, colours.data(),
                                           o);
                    },
                    [&](std::uint8_t* o) {
                        reference::hamPlanar(planes.data(), prb, dataPlanes, width, cmap.data(),
                                             cmapCount, o);
                    });
            }
}

INSTANTIATE_TEST_SUITE_P(EachInstructionSet, KernelVariants,
                         testing::ValuesIn(kernelvariants::kAll), kernelvariants::nameOf);

} // namespace
