// Deep ILBM: the 16-bit merge against the per-bit rule, the rounding to 8 bits, the plans of
// true-colour plane counts and the refusal of the others, and pixels worked out by hand.
#include <gtest/gtest.h>

#include <cmath>

#include "decode/DecodePlan.h"
#include "decode/Samples.h"
#include "handle/IffDecoder.h"
#include "kinds/KindTable.h"
#include "kinds/planes/DeepPlaneKernels.h"
#include "support/IffBuilder.h"
#include "support/PerBitReference.h"
#include "unit/StepDecode.h"

namespace {

using namespace iff;

// The multiply and shift against the nearest 8-bit value and against the integer rounding that
// oiiotool's conversion to 8 bits uses.
TEST(Samples, SixteenBitsRoundToTheNearestEightBitValue) {
    for (std::uint32_t v = 0; v <= 0xFFFF; ++v) {
        ASSERT_EQ(sampleTo8Bits(v), int(std::lround(v * 255.0 / 65535.0))) << v;
        ASSERT_EQ(sampleTo8Bits(v), (v * 255 + 32767) / 65535) << v;
    }
}

// Widths around the kernel's strip of 256 pixels as well as short ones; a guard tail shows a
// write past the row.
TEST(DeepPlanes, SixteenBitMergeMatchesPerBitRule) {
    Random random(48);
    for (int width : {0, 1, 7, 8, 9, 16, 17, 33, 255, 256, 257, 600}) {
        SCOPED_TRACE(width);
        const std::size_t prb = std::size_t(planeRowBytes(width));
        Bytes planes(prb * 48);
        for (auto& b : planes)
            b = std::uint8_t(random.next());
        Bytes got(3 * std::size_t(width) + 16, 0xCD);
        Bytes want = got;
        mergeTrueColour16Row(planes.data(), prb, width, got.data());
        reference::mergeDeep(planes.data(), prb, 16, width, want.data());
        EXPECT_EQ(got, want);
    }
}

struct PlanCase {
    const char* name;
    Bytes file;
    IdpResult answer;
    std::int32_t bodyRow = 0, stride = 0, rowBuffer = 0;
};

TEST(DeepPlanes, PlansTrueColourAndRefusesOtherCountsAboveEight) {
    const Bytes body = chunk("BODY", {});
    const PlanCase cases[] = {
        {"32 planes", form("ILBM", {bmhd(5, 1, 32), body}), IDP_OK, 64, 16, 64},
        {"48 planes", form("ILBM", {bmhd(5, 1, 48), body}), IDP_OK, 96, 16, 96},
        {"64 planes and a mask", form("ILBM", {bmhd(5, 1, 64, 1), body}), IDP_OK, 130, 16, 130},
        {"48 planes, ACBM", form("ACBM", {bmhd(5, 1, 48), chunk("ABIT", {})}), IDP_OK, 96, 16, 96},
        {"17 planes", form("ILBM", {bmhd(5, 1, 17), body}), IDP_ERR_UNSUPPORTED},
        {"20 planes, ACBM", form("ACBM", {bmhd(5, 1, 20), chunk("ABIT", {})}), IDP_ERR_UNSUPPORTED},
        {"25 planes", form("ILBM", {bmhd(5, 1, 25), body}), IDP_ERR_UNSUPPORTED},
        {"34 planes, VDAT", form("ILBM", {bmhd(5, 1, 34, 0, 2), body}), IDP_ERR_UNSUPPORTED},
        {"51 planes", form("ILBM", {bmhd(5, 1, 51), body}), IDP_ERR_UNSUPPORTED},
        {"63 planes and a mask", form("ILBM", {bmhd(5, 1, 63, 1), body}), IDP_ERR_UNSUPPORTED},
        {"255 planes", form("ILBM", {bmhd(5, 1, 255), body}), IDP_ERR_UNSUPPORTED},
        {"8 planes and a mask", form("ILBM", {bmhd(5, 1, 8, 1), body}), IDP_OK, 18, 8, 18},
        {"24 planes with HAM are HAM8", form("ILBM", {bmhd(5, 1, 24), camg(kCamgHam), body}),
         IDP_OK, 48, 16, 48},
    };
    for (const PlanCase& c : cases) {
        SCOPED_TRACE(c.name);
        NativeHost host(c.file);
        IffDecoder decoder(host.source);
        ImageInfo info{};
        ASSERT_EQ(decoder.GetImageInfo(&info), IDP_OK);
        DecodePlan plan;
        ASSERT_EQ(planDecode(decoder.description(), plan).code(), c.answer);
        if (c.answer != IDP_OK)
            continue;
        EXPECT_EQ(plan.bodyRowBytes, c.bodyRow);
        EXPECT_EQ(plan.stride, c.stride);
        EXPECT_EQ(plan.rowBufferSize, c.rowBuffer);
    }
}

// One pixel of each depth. 16-bit samples by hand: 0x8080 * 255 / 65535 = 128 exactly;
// 0x0080 gives 0.498, so 0; 0x0081 gives 0.502, so 1; 0xFFFF gives 255. Alpha is never shown.
TEST(DeepPlanes, OnePixelOfEachDepth) {
    const struct {
        const char* name;
        int channels, bits;
        std::vector<std::uint16_t> samples; // red, green, blue (, alpha)
        Bytes pixel;                        // blue, green, red
    } cases[] = {
        {"32 planes", 4, 8, {0x12, 0x34, 0x56, 0x00}, {0x56, 0x34, 0x12}},
        {"48 planes", 3, 16, {0x8080, 0x0080, 0x0081}, {1, 0, 128}},
        {"64 planes", 4, 16, {0xFFFF, 0x7F80, 0x0000, 0x1234}, {0, 127, 255}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Bytes> rows = deepRows(1, 1, c.channels, c.bits, c.samples);
        const Bytes file =
            form("ILBM", {bmhd(1, 1, unsigned(c.channels * c.bits)), body(rows, false)});
        const steps::Decoded got = steps::decode(file, 4);
        ASSERT_EQ(got.answer(), IDP_OK);
        EXPECT_EQ(got.rows, (std::vector<Bytes>{cat({c.pixel, {0}})}));
    }
}

// The alpha planes of 32 and 64 planes are never shown, so stores that hold them apart are not
// asked for them: an ABIT without them, and a BODY without their VDATs, still decode.
TEST(DeepPlanes, AlphaPlanesAreNotRead) {
    const int width = 9, height = 2;
    std::vector<std::uint16_t> samples;
    for (int i = 0; i < width * height * 4; ++i)
        samples.push_back(std::uint16_t(i * 2029 + 7));
    for (const int bits : {8, 16}) {
        SCOPED_TRACE(bits);
        const int planes = 4 * bits;
        const std::vector<Bytes> rows = deepRows(width, height, 4, bits, samples);
        std::vector<Bytes> dib;
        for (const Bytes& row : rows) {
            dib.emplace_back(28, 0);
            reference::mergeDeep(row.data(), 2, bits, width, dib.back().data());
        }
        Bytes abit = contiguousPlanes(rows, 2);
        abit.resize(abit.size() / 4 * 3);
        const Bytes acbm =
            form("ACBM", {bmhd(width, height, unsigned(planes)), chunk("ABIT", abit)});
        const Bytes vdat = form("ILBM", {bmhd(width, height, unsigned(planes), 0, 2),
                                         verticalRunsBody(rows, width, 3 * bits)});
        for (const Bytes& file : {acbm, vdat}) {
            const steps::Decoded got = steps::decode(file, 28, NativeHost::Delivery::Exact);
            EXPECT_EQ(got.answer(), IDP_OK);
            EXPECT_EQ(got.rows, dib);
            EXPECT_EQ(got.granted.back(), file.size());
        }
    }
}

} // namespace
