// The hosts' reading of an animation's frame headers: one entry a frame FORM, whatever lies
// between them, with each ANHD's operation and timing and frame 0's DPAN.
#include <gtest/gtest.h>

#include <vector>

#include "common/AnimChunks.h"
#include "common/ChunkSummary.h"
#include "support/AnimBuilder.h"

namespace {

// The summary is made first because readAnimChunks takes it together with the same bytes; both
// calls must be given one unchanged buffer.
host::AnimChunks read(const iff::Bytes& file) {
    const host::IffSummary summary = host::summarize(file.data(), file.size());
    return host::readAnimChunks(file.data(), file.size(), summary);
}

// Every one of the 16 x 2 pixels gets the value `shade`, which has to fit two planes, so 0 to 3.
anim::Frame frame(int shade, std::uint8_t op, std::uint32_t reltime) {
    anim::Frame f;
    f.picture =
        anim::Planes::fromValues(16, 2, 2, std::vector<std::uint32_t>(32, std::uint32_t(shade)));
    f.header.operation = op;
    f.header.reltime = reltime;
    return f;
}

TEST(AnimChunks, ListsEachFrameFormWithItsHeaderAndTheFirstFramesDpan) {
    anim::Animation a;
    a.colours = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    a.firstChunks = anim::dpan(3, 2, 15);
    a.frames = {frame(0, 0, 4), frame(1, anim::kByteVertical, 4),
                frame(2, anim::kSplitVertical, 6)};
    // A sound FORM ahead of the third picture must not count as a frame, nor shift the index of
    // the frame after it.
    a.frames[2].before = iff::form("8SVX", {iff::chunk("VHDR", iff::Bytes(20, 0))});
    const host::AnimChunks found = read(anim::write(a));
    ASSERT_EQ(found.frames.size(), 3u);
    EXPECT_TRUE(found.frames[0].body);
    EXPECT_FALSE(found.frames[0].operation.has_value());
    EXPECT_EQ(found.frames[2].operation, anim::kSplitVertical);
    EXPECT_EQ(found.frames[2].reltime, 6u);
    // Frame 0 has no operation of its own, yet the list has a 0 in its place.
    EXPECT_EQ(found.operations(), (std::vector<std::uint8_t>{0, 5, 7}));
    ASSERT_TRUE(found.dpan.has_value());
    EXPECT_EQ(found.dpan->frames, 2);
    EXPECT_EQ(found.dpan->fps, 15);
    EXPECT_EQ(host::operationName('J'), "74 'J' (wall and pile delta)");
}

TEST(AnimChunks, AStillPictureAndACutHeaderSayNothing) {
    EXPECT_FALSE(read(iff::form("ILBM", {iff::bmhd(4, 1, 1)})).animation());
    anim::Animation a;
    a.frames = {frame(0, 0, 1), frame(1, anim::kByteVertical, 1)};
    iff::Bytes file = anim::write(a);
    // Cut inside the second frame's ANHD: the frame is listed, its header is not read.
    const host::IffSummary whole = host::summarize(file.data(), file.size());
    // The second-last chunk is the last frame's ANHD, with its delta after it; the assertion below
    // stops the test if the writer's order changes.
    const host::ChunkEntry& anhd = whole.chunks.at(whole.chunks.size() - 2);
    ASSERT_EQ(anhd.id, "ANHD");
    // Keeps the chunk's id and length (8 bytes) and 20 bytes of its data, so the header is
    // announced but incomplete.
    file.resize(std::size_t(anhd.offset) + 8 + 20);
    const host::AnimChunks cut = read(file);
    ASSERT_EQ(cut.frames.size(), 2u);
    EXPECT_FALSE(cut.frames[1].operation.has_value());
}

} // namespace
