// The frame extension over small animations: which frames a file holds, each frame composed as a
// double-buffered player shows it (deltas on the frame two back, interleave, bodies mid-way,
// colour maps before and after the delta), replays, delays, loops, the pictures of a CAT, and
// that a frame asks only for the bytes up to its own end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quorvane/Exports.h"
#include "support/IffBuilder.h"
#include "support/NativeHost.h"

namespace {

using namespace iff;

// Frames 16 x 2 of 1 plane: two byte columns a row.
constexpr int kWidth = 16, kHeight = 2;

// Builds a 40-byte header with only the fields these tests vary; the remaining bytes stay 0. The
// absolute time goes to byte 10, the relative time to byte 14 and the interleave to byte 18, the
// multi-byte values in big-endian order.
Bytes anhd(unsigned operation, std::uint32_t relTime = 6, unsigned interleave = 0,
           std::uint32_t absTime = 0) {
    Bytes data(40, 0);
    data[0] = std::uint8_t(operation);
    const Bytes abs = be32(absTime), rel = be32(relTime);
    std::copy(abs.begin(), abs.end(), data.begin() + 10);
    std::copy(rel.begin(), rel.end(), data.begin() + 14);
    data[18] = std::uint8_t(interleave);
    return chunk("ANHD", data);
}

// An op 5 delta storing `value` at row `row` of column `column`, plane 0.
Bytes setByte(int column, int row, std::uint8_t value) {
    // The first plane's pointer is 64, just past the table of 16 pointers; the resize leaves the
    // other 15 at 0, so those planes have no data.
    Bytes delta = be32(64);
    delta.resize(64, 0);
    for (int c = 0; c < 2; ++c) {
        // The other column gets an operation count of 0. It cannot be left out, because the
        // columns are read one after another.
        if (c != column) {
            delta.push_back(0);
            continue;
        }
        // A lower row needs a skip first: row 1 with value 0x33 becomes 2, 1, 0x81, 0x33. Row 0
        // starts with the literal, since a skip of 0 would be read as the start of a run.
        const Bytes ops =
            row > 0 ? Bytes{2, std::uint8_t(row), 0x81, value} : Bytes{1, 0x81, value};
        append(delta, ops);
    }
    return chunk("DLTA", delta);
}

// A complete picture of 4 body bytes, all equal to the fill. The extra bytes must be whole chunks
// already, as they go in unchanged between the colour map and the body.
Bytes keyFrame(const Bytes& extra = {}, std::uint8_t fill = 0) {
    return form("ILBM", {bmhd(kWidth, kHeight, 1), cmap({{0, 0, 0}, {255, 255, 255}}), extra,
                         chunk("BODY", Bytes(std::size_t(2 * kHeight), fill))});
}

// The header comes before the delta so that its operation and interleave are known when the delta
// is applied.
Bytes delta(const Bytes& dlta, unsigned interleave = 0, std::uint32_t relTime = 6) {
    return form("ILBM", {anhd(5, relTime, interleave), dlta});
}

// The page of the selected frame: its two plane bytes of each row, top first, and its colour 1.
struct Shown {
    // Starts as a failure, so a Shown that was never filled in cannot pass for a decoded frame.
    IdpResult answer = IDP_ERR_FAIL;
    Bytes planes;
    std::uint32_t white = 0;
};

Shown decodeFrame(ImageHandle handle) {
    Shown out;
    DecodeParams params{};
    PageBitmap bitmap{};
    out.answer = IDP_PageDecode(handle, &params, &bitmap);
    // On failure the bitmap holds no handle to lock or free, so the result goes back with its
    // planes empty.
    if (out.answer != IDP_OK)
        return out;
    const auto* dib = static_cast<const std::uint8_t*>(GlobalLock(bitmap.dibHandle));
    // The pixels follow the 40-byte bitmap header and a colour table of two 4-byte entries, at
    // byte 48.
    const std::uint8_t* pixels = dib + 40 + 4 * 2;
    // Entry 1 of the table starts at byte 44 and is stored blue, green, red; it is put together
    // here as 0xRRGGBB.
    out.white =
        std::uint32_t(dib[40 + 4 + 2]) << 16 | std::uint32_t(dib[40 + 4 + 1]) << 8 | dib[40 + 4];
    for (int y = 0; y < kHeight; ++y) {
        // The bitmap is stored bottom row first and each row is padded to 4 bytes. For the top
        // row, y = 0, this reads at (2 - 1 - 0) * 4 = 4. Only the first two bytes of a row are
        // pixels.
        const std::uint8_t* row = pixels + std::size_t(kHeight - 1 - y) * 4;
        out.planes.push_back(row[0]);
        out.planes.push_back(row[1]);
    }
    GlobalUnlock(bitmap.dibHandle);
    // The caller owns the memory of a decoded page, so each call frees it after copying out what
    // it needs.
    GlobalFree(bitmap.dibHandle);
    return out;
}

// Keeps a host and the handle opened on it together. The handle works from host.source, so the
// host has to live until the image is closed: the destructor closes first and the members go
// afterwards. A copy would close the same handle twice, so pass it by reference.
struct Opened {
    explicit Opened(const Bytes& file, NativeHost::Delivery how = NativeHost::Delivery::WholeFile)
        : host(file, how) {
        opened = IDP_OpenImage(&host.source, &handle);
    }
    ~Opened() { IDP_CloseImage(handle); }
    // A refused selection is returned as the answer, so a test sees a failed select and a failed
    // decode in the same place.
    Shown frame(std::int32_t index) {
        const IdpResult selected = IDP_SelectFrame(handle, index);
        if (selected != IDP_OK)
            return Shown{selected, {}, 0};
        return decodeFrame(handle);
    }
    std::int32_t count() {
        // The -1 makes a call that reports success without storing a count show up as a wrong
        // count.
        std::int32_t frames = -1;
        EXPECT_EQ(IDP_GetFrameCount(handle, &frames), IDP_OK);
        return frames;
    }
    NativeHost host;
    ImageHandle handle = nullptr;
    IdpResult opened = IDP_ERR_FAIL;
};

TEST(AnimFrames, CountsEveryFrameOfEveryPicture) {
    const Bytes still = keyFrame();
    const Bytes anim = form("ANIM", {keyFrame(), delta(setByte(0, 0, 1)), delta(setByte(0, 0, 2))});
    // A form without a picture in it; placed between frames it must not add to the count.
    const Bytes sound = form("8SVX", {chunk("VHDR", Bytes(20, 0))});
    const struct {
        const char* name;
        Bytes file;
        std::int32_t frames;
    } cases[] = {
        {"a still picture", still, 1},
        {"an animation", anim, 3},
        {"sound and a loose chunk between frames",
         form("ANIM", {keyFrame(), sound, delta(setByte(0, 0, 1)), chunk("JUNK", Bytes(3, 0)),
                       delta(setByte(0, 0, 2))}),
         3},
        {"an animation inside a CAT", group("CAT ", "ANIM", {anim}), 3},
        {"a CAT of two pictures and an animation", group("CAT ", "    ", {still, anim, still}), 5},
    };
    // Valid frame numbers run from 0 to the count less one, so the count itself and -1 are both
    // refused. In the last file the numbering runs on through the members: 1 + 3 + 1 = 5.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Opened file(c.file);
        ASSERT_EQ(file.opened, IDP_OK);
        EXPECT_EQ(file.count(), c.frames);
        EXPECT_EQ(IDP_SelectFrame(file.handle, c.frames), IDP_ERR_NO_PAGE);
        EXPECT_EQ(IDP_SelectFrame(file.handle, -1), IDP_ERR_NO_PAGE);
        ImageInfo info{};
        // The refused selections above must leave the handle usable. Frames are not pages:
        // whatever the frame count, the image reports one page and page 1 does not exist.
        EXPECT_EQ(IDP_GetImageInfo(file.handle, &info), IDP_OK);
        EXPECT_EQ(info.pageCount, 1);
        PageInfo page{};
        EXPECT_EQ(IDP_GetPageInfo(file.handle, 1, &page), IDP_ERR_NO_PAGE);
    }
}

TEST(AnimFrames, ComposedAsADoubleBufferedPlayerShowsThem) {
    // With no delta data the frame equals the one it builds on, the frame two back, and not the
    // frame just shown.
    const Bytes empty = form("ILBM", {anhd(5), chunk("DLTA", Bytes())});
    // Without a header the frame is still decoded as the byte-vertical delta that came before it,
    // here adding 0x44 to frame 0.
    const Bytes noAnhd = form("ILBM", {setByte(1, 1, 0x44)});
    // Operation 0 with a body stores a full picture. The next delta still builds on the frame
    // before this one, so the 9s do not appear there.
    const Bytes laterBody = form("ILBM", {anhd(0), chunk("BODY", Bytes{9, 9, 9, 9})});
    // Traced for the first file: frame 1 builds on the key frame, as nothing lies two back, and
    // gets 0x11. Frame 2 starts again from frame 0, so 0x11 is absent and 0x22 is set. Frame 3
    // starts from frame 1 and holds 0x11 and 0x33. In the nested file the inner frames start from
    // their own key frame of 0xF0, and the outer delta after them builds on the outer key frame,
    // untouched by the inner ones.
    const struct {
        const char* name;
        Bytes file;
        std::vector<Bytes> frames; // each frame's plane bytes, rows top first
    } cases[] = {
        {"each delta builds on the frame two back",
         form("ANIM", {keyFrame(), delta(setByte(0, 0, 0x11)), delta(setByte(1, 0, 0x22)),
                       delta(setByte(0, 1, 0x33)), empty}),
         {{0, 0, 0, 0}, {0x11, 0, 0, 0}, {0, 0x22, 0, 0}, {0x11, 0, 0x33, 0}, {0, 0x22, 0, 0}}},
        {"interleave 1 builds on the frame before",
         form("ANIM", {keyFrame(), delta(setByte(0, 0, 0x11), 1), delta(setByte(1, 0, 0x22), 1)}),
         {{0, 0, 0, 0}, {0x11, 0, 0, 0}, {0x11, 0x22, 0, 0}}},
        {"a later body replaces only the frame it builds",
         form("ANIM", {keyFrame(), delta(setByte(0, 0, 0x11)), laterBody, delta(setByte(1, 1, 5))}),
         {{0, 0, 0, 0}, {0x11, 0, 0, 0}, {9, 9, 9, 9}, {0x11, 0, 0, 5}}},
        {"an animation nested between the frames of another",
         form("ANIM", {keyFrame(), form("ANIM", {keyFrame({}, 0xF0), delta(setByte(1, 1, 0x0F))}),
                       delta(setByte(0, 0, 0x11))}),
         {{0, 0, 0, 0}, {0xF0, 0xF0, 0xF0, 0xF0}, {0xF0, 0xF0, 0xF0, 0x0F}, {0x11, 0, 0, 0}}},
        {"a frame without an ANHD repeats the delta before",
         form("ANIM", {keyFrame(), delta(setByte(0, 0, 0x11)), noAnhd}),
         {{0, 0, 0, 0}, {0x11, 0, 0, 0}, {0, 0, 0, 0x44}}},
        {"an ANHD in the first frame, and odd sizes padded",
         form("ANIM", {keyFrame(anhd(0, 4)),
                       delta(chunk("DLTA", cat({be32(64), Bytes(60, 0), Bytes{1, 0x81, 7, 0}}))),
                       delta(setByte(1, 0, 3))}),
         {{0, 0, 0, 0}, {7, 0, 0, 0}, {0, 3, 0, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Opened file(c.file);
        ASSERT_EQ(file.opened, IDP_OK);
        ASSERT_EQ(file.count(), std::int32_t(c.frames.size()));
        // In order, in reverse (each replayed from the first), then in order again.
        std::vector<std::int32_t> order;
        for (std::int32_t k = 0; k < std::int32_t(c.frames.size()); ++k)
            order.push_back(k);
        // The last frame comes up twice running, so selecting the frame that is already composed
        // is checked too. Going back tests that no later delta stays behind in an earlier frame.
        for (std::int32_t k = std::int32_t(c.frames.size()) - 1; k >= 0; --k)
            order.push_back(k);
        for (std::int32_t k : order) {
            SCOPED_TRACE("frame " + std::to_string(k));
            const Shown shown = file.frame(k);
            ASSERT_EQ(shown.answer, IDP_OK);
            EXPECT_EQ(shown.planes, c.frames[std::size_t(k)]);
        }
    }
}

TEST(AnimFrames, ColourMapsChangeTheFrameTheyArriveInAndLaterOnes) {
    // Red stands before the delta in its form and blue after it in the next; either way the map
    // must colour its own frame.
    const Bytes red = cmap({{0, 0, 0}, {255, 0, 0}});
    const Bytes blue = cmap({{0, 0, 0}, {0, 0, 255}});
    const Bytes file =
        form("ANIM", {keyFrame(), form("ILBM", {anhd(5), red, setByte(0, 0, 1)}),
                      form("ILBM", {anhd(5), setByte(0, 0, 1), blue}), delta(setByte(0, 0, 1))});
    Opened anim(file);
    ASSERT_EQ(anim.opened, IDP_OK);
    const std::uint32_t expected[] = {0xFFFFFF, 0xFF0000, 0x0000FF, 0x0000FF};
    // Frame 3 brings no map and keeps blue. Stepping back to 1 and 0 must bring back red and then
    // the key frame's white, so colours have to be restored together with the planes.
    for (std::int32_t k : {0, 1, 2, 3, 1, 0}) {
        SCOPED_TRACE(k);
        EXPECT_EQ(anim.frame(k).white, expected[k]);
    }
}

TEST(AnimFrames, AnUnselectedHandleDecodesTheFirstFrame) {
    // The key frame's fill of 0x80 differs from the delta's 1, so the result tells which frame was
    // decoded.
    Opened anim(form("ANIM", {keyFrame({}, 0x80), delta(setByte(0, 0, 1))}));
    ASSERT_EQ(anim.opened, IDP_OK);
    EXPECT_EQ(decodeFrame(anim.handle).planes, (Bytes{0x80, 0x80, 0x80, 0x80}));
}

TEST(AnimFrames, DelaysFromJiffiesOrTheDpanRate) {
    // The rate is the byte after the two words, 15 frames a second, or 66.67 ms a frame. Rounding
    // the running total gives 67, 133 and 200, hence delays of 67, 66 and 67.
    const Bytes dpan = chunk("DPAN", cat({be16(3), be16(2), Bytes{15, 0, 0, 0}}));
    const struct {
        const char* name;
        Bytes file;
        std::vector<std::int32_t> delays;
    } cases[] = {
        // Each frame stays for the wait the next frame's ANHD gives; the last for its own.
        {"jiffies, rounded without drift",
         form("ANIM", {keyFrame(), delta(setByte(0, 0, 1), 0, 1), delta(setByte(0, 0, 1), 0, 1),
                       delta(setByte(0, 0, 1), 0, 3)}),
         {17, 16, 50, 50}},
        {"reltime 0 is a jiffy",
         form("ANIM", {keyFrame(), delta(setByte(0, 0, 1), 0, 0)}),
         {17, 16}},
        {"a paint program's placeholder with the rate in DPAN",
         form("ANIM",
              {keyFrame(dpan), delta(setByte(0, 0, 1), 0, 1), delta(setByte(0, 0, 1), 0, 1)}),
         {67, 66, 67}},
        {"the pictures of a CAT stay 0", group("CAT ", "ILBM", {keyFrame(), keyFrame()}), {0, 0}},
    };
    // A jiffy is 1/60 second, and the frame's end time is rounded, not its length. Waits of 1, 1,
    // 3 and 3 jiffies end at 16.7, 33.3, 83.3 and 133.3 ms, rounded to 17, 33, 83 and 133, so the
    // delays are 17, 16, 50 and 50. Rounding each wait alone would give 17 twice and let the error
    // grow.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Opened file(c.file);
        ASSERT_EQ(file.opened, IDP_OK);
        for (std::int32_t k = 0; k < std::int32_t(c.delays.size()); ++k) {
            std::int32_t ms = -1;
            EXPECT_EQ(IDP_GetFrameDelay(file.handle, k, &ms), IDP_OK);
            EXPECT_EQ(ms, c.delays[std::size_t(k)]) << "frame " << k;
        }
        // One past the last frame is refused here too, as it is when selecting.
        std::int32_t ms = -1;
        EXPECT_EQ(IDP_GetFrameDelay(file.handle, std::int32_t(c.delays.size()), &ms),
                  IDP_ERR_NO_PAGE);
    }
}

// Two frames have to match, not one, because each delta builds on the frame two back: playback can
// go on from frame 2 only when both buffers again hold frames 0 and 1.
TEST(AnimFrames, ALoopShowsTheRepeatedFramesOnce) {
    // Frames 0, 1, 2 and 3, then 0 and 1 again as a looping file stores them.
    const Bytes looping =
        form("ANIM", {keyFrame(), delta(setByte(0, 0, 1)), delta(setByte(0, 0, 2)),
                      delta(setByte(1, 0, 3)), delta(setByte(0, 0, 0)), delta(setByte(1, 0, 0))});
    // The same file except for its last delta, which leaves 9 instead of 0 in the second column.
    // Frame 5 then differs from frame 1, so there is no loop and all 6 frames count.
    const Bytes notLooping =
        form("ANIM", {keyFrame(), delta(setByte(0, 0, 1)), delta(setByte(0, 0, 2)),
                      delta(setByte(1, 0, 3)), delta(setByte(0, 0, 0)), delta(setByte(1, 0, 9))});
    for (const auto& [file, shown] : {std::pair{looping, 4}, std::pair{notLooping, 6}}) {
        Opened anim(file);
        ASSERT_EQ(anim.opened, IDP_OK);
        std::int32_t frames = -1;
        EXPECT_EQ(IDP_GetFrameLoop(anim.handle, &frames), IDP_OK);
        EXPECT_EQ(frames, shown);
        // A player going round the loop twice sees the same frames each turn.
        const std::vector<Bytes> turn = {{0, 0, 0, 0}, {1, 0, 0, 0}, {2, 0, 0, 0}, {1, 3, 0, 0}};
        for (int i = 0; i < 2 * frames; ++i) {
            SCOPED_TRACE(i);
            const Shown seen = anim.frame(i % frames);
            ASSERT_EQ(seen.answer, IDP_OK);
            // In the file without a loop, frames 4 and 5 lie outside the table of expected planes;
            // only their decoding is checked.
            if (i % frames < 4)
                EXPECT_EQ(seen.planes, turn[std::size_t(i % frames)]);
        }
    }
}

// Finding the loop composes frames, so a row-by-row decode under way ends, as after a select.
TEST(AnimFrames, FindingTheLoopEndsTheRowsUnderWay) {
    Opened anim(form("ANIM", {keyFrame(), delta(setByte(0, 0, 1)),
                              form("ILBM", {anhd(6), setByte(0, 0, 2)}), delta(setByte(0, 0, 3)),
                              delta(setByte(0, 0, 4))}));
    ASSERT_EQ(anim.opened, IDP_OK);
    // Both calls are held to the same outcome from the same starting point, a decode of frame 3
    // with one step taken.
    for (const bool select : {false, true}) {
        SCOPED_TRACE(select ? "select" : "loop");
        ASSERT_EQ(IDP_SelectFrame(anim.handle, 3), IDP_OK);
        DecodeStartInfo info{};
        ASSERT_EQ(IDP_PageDecodeStart(anim.handle, 0, &info), IDP_OK);
        RowBand band{};
        // This step must succeed, so that the failure below can only come from the call made in
        // between.
        ASSERT_EQ(IDP_PageDecodeStep(anim.handle, &band), IDP_OK);
        std::int32_t frames = 0;
        if (select)
            ASSERT_EQ(IDP_SelectFrame(anim.handle, 1), IDP_OK);
        else
            ASSERT_EQ(IDP_GetFrameLoop(anim.handle, &frames), IDP_OK);
        // The old decode must not go on, since its remaining rows would come from a composed frame
        // that has since changed.
        EXPECT_EQ(IDP_PageDecodeStep(anim.handle, &band), IDP_ERR_FAIL);
    }
}

TEST(AnimFrames, TheMembersOfACatDescribeThemselves) {
    // 24 pixels round up to 4 bytes a row, so 2 planes of 3 rows need 4 * 2 * 3 = 24 body bytes.
    const Bytes wide = form("ILBM", {bmhd(24, 3, 2), chunk("BODY", Bytes(4 * 2 * 3, 0xFF))});
    Opened cat(group("CAT ", "ILBM", {keyFrame({}, 0x0F), wide}));
    ASSERT_EQ(cat.opened, IDP_OK);
    ASSERT_EQ(IDP_SelectFrame(cat.handle, 1), IDP_OK);
    ImageInfo info{};
    ASSERT_EQ(IDP_GetImageInfo(cat.handle, &info), IDP_OK);
    EXPECT_EQ(info.width, 24);
    EXPECT_EQ(info.height, 3);
    EXPECT_EQ(info.pageCount, 1);
    // Going back must describe the first member again, with its own width, and decode its own
    // planes.
    ASSERT_EQ(IDP_SelectFrame(cat.handle, 0), IDP_OK);
    ASSERT_EQ(IDP_GetImageInfo(cat.handle, &info), IDP_OK);
    EXPECT_EQ(info.width, kWidth);
    EXPECT_EQ(decodeFrame(cat.handle).planes, (Bytes{0x0F, 0x0F, 0x0F, 0x0F}));
}

// A member whose colours come from a CMYK chunk keeps them when another member was described.
TEST(AnimFrames, AMemberConvertedFromCmykKeepsItsColours) {
    // Two colours of four ink bytes each: no ink at all, then full magenta and yellow.
    const Bytes inks = chunk("CMYK", Bytes{0, 0, 0, 0, 0, 255, 255, 0});
    // This member has no colour map of its own, while the key frame before it has one whose colour
    // 1 is white. Colours carried over from that member would show up as 0xFFFFFF.
    const Bytes printed = form("ILBM", {bmhd(kWidth, kHeight, 1), inks,
                                        chunk("BODY", Bytes(std::size_t(2 * kHeight), 0xFF))});
    Opened cat(group("CAT ", "ILBM", {keyFrame(), printed}));
    ASSERT_EQ(cat.opened, IDP_OK);
    ASSERT_EQ(IDP_SelectFrame(cat.handle, 1), IDP_OK);
    const Shown shown = decodeFrame(cat.handle);
    ASSERT_EQ(shown.answer, IDP_OK);
    EXPECT_EQ(shown.white, 0xFF0000u); // no cyan, full magenta and yellow: red
}

TEST(AnimFrames, AFrameAsksOnlyForTheBytesUpToItsEnd) {
    const Bytes first = keyFrame();
    const Bytes second = delta(setByte(0, 0, 1));
    const Bytes file =
        form("ANIM", {first, second, delta(setByte(0, 0, 2)), delta(setByte(0, 0, 3))});
    // The 12 bytes are the outer form's id, size and type; the two frames follow directly, so this
    // is the file position where frame 1 ends.
    const std::uint32_t secondEnd = std::uint32_t(12 + first.size() + second.size());
    Opened anim(file, NativeHost::Delivery::Exact);
    ASSERT_EQ(anim.opened, IDP_OK);
    EXPECT_EQ(anim.frame(1).planes, (Bytes{1, 0, 0, 0}));
    // An upper bound, not an exact figure: what matters is that neither opening the file nor
    // showing frame 1 asked for anything of frames 2 and 3.
    EXPECT_LE(anim.host.granted, secondEnd);
    // A frame the host refuses fails; once the bytes arrive it decodes.
    NativeHost refusing(file, NativeHost::Delivery::RefusePast, secondEnd);
    // Opened and closed by hand because the limit belongs to a host of its own, which is declared
    // first and so outlives the handle.
    ImageHandle handle = nullptr;
    ASSERT_EQ(IDP_OpenImage(&refusing.source, &handle), IDP_OK);
    ASSERT_EQ(IDP_SelectFrame(handle, 1), IDP_OK);
    EXPECT_EQ(decodeFrame(handle).answer, IDP_OK);
    // Frame 2 starts right at the limit, so selecting it already fails with a read error, before
    // any decode.
    EXPECT_EQ(IDP_SelectFrame(handle, 2), IDP_ERR_READ);
    // Raising the limit on the same handle must be enough; the failed selection may not be
    // remembered as final.
    refusing.limit = std::uint32_t(file.size());
    ASSERT_EQ(IDP_SelectFrame(handle, 2), IDP_OK);
    // Frame 2 builds on the key frame, so it holds 2 and nothing else; a half-finished first
    // attempt must not show.
    EXPECT_EQ(decodeFrame(handle).planes, (Bytes{2, 0, 0, 0}));
    IDP_CloseImage(handle);
}

} // namespace
