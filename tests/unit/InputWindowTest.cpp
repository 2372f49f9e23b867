// The input window: which requests reach the host, and where seeks may go.
#include <gtest/gtest.h>

#include "iff/InputWindow.h"
#include "tests/support/NativeHost.h"

namespace {

std::vector<std::uint8_t> zeros(std::size_t n) { return std::vector<std::uint8_t>(n, 0); }

// Requests are counted from the read position, but the host is told an absolute end offset: after
// the seek to 100, asking for 20 bytes must arrive as end 120.
TEST(InputWindow, AsksForEndOffsetsOnlyBeyondWhatIsValid) {
    NativeHost host(zeros(200), NativeHost::Delivery::Exact);
    InputWindow window(host.source);
    EXPECT_TRUE(window.ensureAvailable(12));
    EXPECT_TRUE(window.ensureAvailable(12)); // already valid: no call
    ASSERT_TRUE(window.seek(100, SeekOrigin::FromStart));
    EXPECT_TRUE(window.ensureAvailable(20));
    ASSERT_EQ(host.calls.size(), 2u);
    EXPECT_EQ(host.calls[0].end, 12u);
    // The host receives the address of the window's own counter, so a count it writes there is
    // seen by the window directly.
    EXPECT_EQ(host.calls[0].available, &window.available);
    EXPECT_EQ(host.calls[1].end, 120u);
    EXPECT_EQ(window.available, 120u);
}

TEST(InputWindow, RefusalsOfTheHostAndOfTheFileEnd) {
    NativeHost host(zeros(50), NativeHost::Delivery::RefusePast, 30);
    InputWindow window(host.source);
    EXPECT_TRUE(window.ensureAvailable(30));
    EXPECT_FALSE(window.ensureAvailable(31)); // the host refuses
    // The refused request for 31 still counts as a call; the one for 30 was the first.
    EXPECT_EQ(host.calls.size(), 2u);
    EXPECT_FALSE(window.ensureAvailable(51)); // past the file: the host is not asked
    // Offset 40 lies past the 30 granted bytes but inside the 50-byte file, and a seek is bounded
    // only by the file.
    ASSERT_TRUE(window.seek(40, SeekOrigin::FromStart));
    // 40 + 0xFFFFFFF0 wraps to 24 in 32 bits, which is below the 30 bytes already granted, so an
    // unchecked sum would pass as available.
    EXPECT_FALSE(window.ensureAvailable(0xFFFFFFF0u)); // an end that would wrap
    EXPECT_EQ(host.calls.size(), 2u);
}

struct SeekCase {
    std::uint32_t start;
    std::int32_t offset;
    SeekOrigin origin;
    bool accepted;
    // Read offset expected afterwards; a refused seek leaves it at start.
    std::uint32_t after;
};

TEST(InputWindow, SeekAcceptsTargetsInsideTheFileOnly) {
    // With 100 bytes, 99 is the last accepted target: 10 + 89 passes, while 10 + 90 lands on the
    // end and fails. 50 + 0x7FFFFFFF exceeds the signed 32-bit range and must not come out as a
    // valid offset.
    const SeekCase cases[] = {
        {0, 0, SeekOrigin::FromEnd, false, 0},
        {0, -1, SeekOrigin::FromEnd, true, 99},
        {3, -5, SeekOrigin::FromCurrent, false, 3},
        {3, -3, SeekOrigin::FromCurrent, true, 0},
        {10, 89, SeekOrigin::FromCurrent, true, 99},
        {10, 90, SeekOrigin::FromCurrent, false, 10},
        {0, 100, SeekOrigin::FromStart, false, 0},
        {0, -1, SeekOrigin::FromStart, false, 0},
        {50, 0x7FFFFFFF, SeekOrigin::FromCurrent, false, 50},
        {5, 1, SeekOrigin(3), false, 5},
    };
    for (const SeekCase& c : cases) {
        // A fresh host and window for each case keep positions and recorded calls from carrying
        // over.
        NativeHost host(zeros(100), NativeHost::Delivery::Exact);
        InputWindow window(host.source);
        ASSERT_TRUE(window.skipTo(c.start));
        EXPECT_EQ(window.seek(c.offset, c.origin), c.accepted) << c.start << " " << c.offset;
        EXPECT_EQ(window.readOffset(), c.after);
        EXPECT_TRUE(host.calls.empty()); // seeking never asks the host
    }
}

TEST(InputWindow, ConstructionCopiesTheRecordAndCallsNothing) {
    NativeHost host(zeros(8), NativeHost::Delivery::Exact);
    InputWindow window(host.source);
    // Even the reserved fields must come through the copy unchanged.
    EXPECT_EQ(window.source.reserved0, 0xAAAAAAAAu);
    EXPECT_EQ(window.source.reserved4, 0xBBBBBBBBu);
    EXPECT_EQ(window.readPos, host.buffer.get());
    EXPECT_EQ(window.available, 0u);
    EXPECT_TRUE(host.calls.empty());
}

} // namespace
