// The frame extension through the DLL (its export table is ExportsTest's): every frame of every
// reference animation by page and by rows, with the whole file or exactly the bytes asked for,
// first to last and last to first, against the frames the file was written from (those the
// reference runner holds the native decode and FFmpeg to); and the eleven answering as before.
#include <algorithm>

#include "host/HostSupport.h"
#include "support/AnimBuilder.h"
#include "support/AnimFixtures.h"

namespace {

using namespace hosttest;
using host::get32;
using host::geti32;

struct FrameExports {
    host::Export2 getFrameCount = nullptr;
    host::Export2 selectFrame = nullptr;
    host::Export3 getFrameDelay = nullptr;
};

FrameExports frameExports(const host::PlugIn& plugIn) {
    host::PlugIn finder;
    finder.module = plugIn.module;
    FrameExports e;
    finder.find(e.getFrameCount, "IDP_GetFrameCount");
    finder.find(e.selectFrame, "IDP_SelectFrame");
    finder.find(e.getFrameDelay, "IDP_GetFrameDelay");
    return e;
}

// One DIB row of 1, 4, 8 or 24 bits as RGB, `palette` holding B, G, R, x entries.
void rgbRow(const std::uint8_t* row, std::uint32_t bits, std::int32_t width,
            const std::uint8_t* palette, std::vector<iff::Rgb>& out) {
    for (std::int32_t x = 0; x < width; ++x) {
        if (bits == 24) {
            out.push_back({row[3 * x + 2], row[3 * x + 1], row[3 * x]});
            continue;
        }
        const unsigned at = unsigned(x) * bits;
        const unsigned index = (row[at / 8] >> (8 - bits - at % 8)) & ((1u << bits) - 1);
        out.push_back({palette[4 * index + 2], palette[4 * index + 1], palette[4 * index]});
    }
}

// The packed DIB of a whole-page decode as RGB, top row first.
std::vector<iff::Rgb> pageRgb(const Bytes& dib) {
    std::vector<iff::Rgb> out;
    if (dib.size() < 40)
        return out;
    const std::int32_t width = geti32(dib.data(), 4), height = geti32(dib.data(), 8);
    const std::uint32_t bits = host::get16(dib.data(), 14), used = get32(dib.data(), 32);
    const std::uint32_t colours = bits <= 8 ? (used != 0 ? used : 1u << bits) : 0;
    const std::size_t pixels = 40 + 4 * std::size_t(colours);
    const std::size_t rows = std::size_t(height < 0 ? -height : height);
    const std::size_t stride = hostfile::dibStride(width, bits);
    if (dib.size() < pixels + stride * rows)
        return out;
    for (std::size_t y = 0; y < rows; ++y) {
        const std::size_t stored = height < 0 ? y : rows - 1 - y;
        rgbRow(dib.data() + pixels + stored * stride, bits, width, dib.data() + 40, out);
    }
    return out;
}

// The rows of a row-by-row decode, put where each band's rectangle says, as RGB.
std::vector<iff::Rgb> rowsRgb(const Rows& rows) {
    const std::int32_t width = geti32(rows.start.data(), 20);
    const std::uint32_t bits = get32(rows.start.data(), 28);
    std::vector<std::vector<iff::Rgb>> placed(rows.rows.size());
    for (std::size_t r = 0; r < rows.rows.size(); ++r) {
        const std::int32_t top = geti32(rows.bands[r].data(), 8);
        if (rows.answers[r] != IDP_OK || top < 0 || std::size_t(top) >= placed.size() ||
            rows.rows[r].empty())
            return {};
        rgbRow(rows.rows[r].data(), bits, width, rows.start.data() + 36, placed[std::size_t(top)]);
    }
    std::vector<iff::Rgb> out;
    for (const std::vector<iff::Rgb>& row : placed)
        out.insert(out.end(), row.begin(), row.end());
    return out;
}

bool sameRgb(const std::vector<iff::Rgb>& a, const std::vector<iff::Rgb>& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](auto x, auto y) {
               return x.r == y.r && x.g == y.g && x.b == y.b;
           });
}

struct Way {
    const char* name;
    bool rows;
    hostfile::Delivery delivery;
    bool reverse;
};

const Way kWays[] = {
    {"page", false, hostfile::Delivery::WholeFile, false},
    {"rows", true, hostfile::Delivery::WholeFile, false},
    {"page exact grants", false, hostfile::Delivery::Exact, false},
    {"rows exact grants", true, hostfile::Delivery::Exact, false},
    {"page reverse", false, hostfile::Delivery::WholeFile, true},
    {"rows exact grants reverse", true, hostfile::Delivery::Exact, true},
};

class FrameTest : public HostTest {
  protected:
    static void SetUpTestSuite() {
        HostTest::SetUpTestSuite();
        animations = new std::vector<fixtures::AnimFixture>(fixtures::animFixtures());
    }
    static void TearDownTestSuite() {
        delete animations;
        HostTest::TearDownTestSuite();
    }
    inline static std::vector<fixtures::AnimFixture>* animations = nullptr;
};

// Every frame of one animation one way; a failure ends this animation's check only.
void checkFrames(const host::PlugIn& plugIn, const FrameExports& e, const fixtures::AnimFixture& a,
                 const Way& way) {
    SCOPED_TRACE(a.name + ", " + way.name);
    const auto image = open(plugIn, a.file, way.delivery);
    ASSERT_EQ(image->answer, IDP_OK);
    std::int32_t count = -1;
    ASSERT_EQ(e.getFrameCount(image->handle, host::addr(&count)), IDP_OK);
    ASSERT_EQ(count, std::int32_t(a.frames.size()));
    for (std::int32_t i = 0; i < count; ++i) {
        const std::int32_t k = way.reverse ? count - 1 - i : i;
        SCOPED_TRACE("frame " + std::to_string(k));
        ASSERT_EQ(e.selectFrame(image->handle, std::uint32_t(k)), IDP_OK);
        std::vector<iff::Rgb> got;
        if (way.rows) {
            got = rowsRgb(decodeRows(plugIn, image->handle));
        } else {
            const Page page = decodePage(plugIn, image->handle);
            ASSERT_EQ(page.answer, IDP_OK);
            got = pageRgb(page.block);
        }
        EXPECT_TRUE(sameRgb(got, a.frames[std::size_t(k)]));
    }
}

// Every frame of every reference animation, each way, equals the frame it was written from.
TEST_F(FrameTest, EveryFrameEachWay) {
    const FrameExports e = frameExports(plugIn);
    ASSERT_NE(e.getFrameCount, nullptr);
    ASSERT_NE(e.selectFrame, nullptr);
    for (const fixtures::AnimFixture& a : *animations)
        for (const Way& way : kWays)
            checkFrames(plugIn, e, a, way);
}

anim::Animation steadyAnimation(int frames) {
    anim::Animation a;
    a.colours = {{0, 0, 0}, {250, 10, 10}, {10, 250, 10}, {10, 10, 250}};
    a.firstAnhd = true;
    for (int k = 0; k < frames; ++k) {
        anim::Frame f;
        std::vector<std::uint32_t> v(13 * 5, 0);
        v[std::size_t(k * 3)] = 1 + unsigned(k) % 3;
        f.picture = anim::Planes::fromValues(13, 5, 2, v);
        f.header.reltime = 6; // 100 ms, whichever frame a reltime is taken for
        a.frames.push_back(f);
    }
    return a;
}

// The eleven see one page, as for a still picture; frames past either end do not exist.
TEST_F(FrameTest, ElevenAnswerAsBefore) {
    const FrameExports e = frameExports(plugIn);
    ASSERT_NE(e.selectFrame, nullptr);
    const auto image = open(plugIn, anim::write(steadyAnimation(4)));
    ASSERT_EQ(image->answer, IDP_OK);
    Bytes info(28, kUntouched), page(64, kUntouched);
    ASSERT_EQ(plugIn.getImageInfo(image->handle, host::addr(info.data())), IDP_OK);
    EXPECT_EQ(geti32(info.data(), 24), 1) << "pageCount";
    EXPECT_EQ(plugIn.getPageInfo(image->handle, 0, host::addr(page.data())), IDP_OK);
    EXPECT_EQ(plugIn.getPageInfo(image->handle, 1, host::addr(page.data())), IDP_ERR_NO_PAGE);
    EXPECT_EQ(e.selectFrame(image->handle, 4), IDP_ERR_NO_PAGE);
    EXPECT_EQ(e.selectFrame(image->handle, std::uint32_t(-1)), IDP_ERR_NO_PAGE);
    EXPECT_EQ(e.selectFrame(image->handle, 3), IDP_OK);
    EXPECT_EQ(decodePage(plugIn, image->handle).answer, IDP_OK);
    EXPECT_EQ(plugIn.getPageInfo(image->handle, 1, host::addr(page.data())), IDP_ERR_NO_PAGE);
}

TEST_F(FrameTest, StillPictureIsOneFrame) {
    const FrameExports e = frameExports(plugIn);
    ASSERT_NE(e.getFrameCount, nullptr);
    const Bytes still = iff::form("ILBM", {iff::bmhd(4, 2, 1), iff::cmap({{0, 0, 0}, {9, 9, 9}}),
                                           iff::body({Bytes(2, 0x50), Bytes(2, 0xA0)}, false)});
    const auto image = open(plugIn, still);
    ASSERT_EQ(image->answer, IDP_OK);
    std::int32_t count = -1;
    EXPECT_EQ(e.getFrameCount(image->handle, host::addr(&count)), IDP_OK);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(e.selectFrame(image->handle, 0), IDP_OK);
    EXPECT_EQ(e.selectFrame(image->handle, 1), IDP_ERR_NO_PAGE);
}

// A steady 6 jiffies a frame is 100 ms for every frame; a frame that does not exist fails.
TEST_F(FrameTest, DelaysFromTheFile) {
    const FrameExports e = frameExports(plugIn);
    ASSERT_NE(e.getFrameDelay, nullptr);
    const auto image = open(plugIn, anim::write(steadyAnimation(5)));
    ASSERT_EQ(image->answer, IDP_OK);
    for (std::uint32_t k = 0; k < 5; ++k) {
        std::int32_t ms = -1;
        EXPECT_EQ(e.getFrameDelay(image->handle, k, host::addr(&ms)), IDP_OK);
        EXPECT_EQ(ms, 100) << "frame " << k;
    }
    std::int32_t ms = -1;
    EXPECT_NE(e.getFrameDelay(image->handle, 5, host::addr(&ms)), IDP_OK);
}

// A CAT of two pictures is two frames of delay 0; once one is selected, the records describe it.
TEST_F(FrameTest, CatMembersAreFrames) {
    const FrameExports e = frameExports(plugIn);
    ASSERT_NE(e.selectFrame, nullptr);
    ASSERT_NE(e.getFrameDelay, nullptr);
    const Bytes cat = iff::group(
        "CAT ", "ILBM",
        {iff::form("ILBM", {iff::bmhd(4, 2, 1), iff::cmap({{0, 0, 0}, {9, 9, 9}}),
                            iff::body({Bytes(2, 0x50), Bytes(2, 0xA0)}, false)}),
         iff::form("ILBM",
                   {iff::bmhd(7, 3, 2), iff::cmap({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {0, 0, 0}}),
                    iff::body({Bytes(4, 0x11), Bytes(4, 0x22), Bytes(4, 0x33)}, false)})});
    const auto image = open(plugIn, cat);
    ASSERT_EQ(image->answer, IDP_OK);
    std::int32_t count = -1;
    ASSERT_EQ(e.getFrameCount(image->handle, host::addr(&count)), IDP_OK);
    ASSERT_EQ(count, 2);
    const std::int32_t widths[] = {4, 7}, heights[] = {2, 3};
    for (std::uint32_t k : {1u, 0u, 1u}) {
        SCOPED_TRACE("frame " + std::to_string(k));
        ASSERT_EQ(e.selectFrame(image->handle, k), IDP_OK);
        Bytes info(28, kUntouched), page(64, kUntouched);
        ASSERT_EQ(plugIn.getImageInfo(image->handle, host::addr(info.data())), IDP_OK);
        EXPECT_EQ(geti32(info.data(), 8), widths[k]);
        EXPECT_EQ(geti32(info.data(), 12), heights[k]);
        EXPECT_EQ(geti32(info.data(), 24), 1) << "pageCount";
        ASSERT_EQ(plugIn.getPageInfo(image->handle, 0, host::addr(page.data())), IDP_OK);
        EXPECT_EQ(geti32(page.data(), 4), widths[k]);
        const Page decoded = decodePage(plugIn, image->handle);
        ASSERT_EQ(decoded.answer, IDP_OK);
        EXPECT_EQ(geti32(decoded.block.data(), 4), widths[k]);
        std::int32_t ms = -1;
        EXPECT_EQ(e.getFrameDelay(image->handle, std::uint32_t(k), host::addr(&ms)), IDP_OK);
        EXPECT_EQ(ms, 0);
    }
}

} // namespace
