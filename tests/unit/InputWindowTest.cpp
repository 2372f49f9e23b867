// The input window: which requests reach the host, and where the read position may go.
#include <gtest/gtest.h>

#include "iff/InputWindow.h"
#include "support/NativeHost.h"

namespace {

std::vector<std::uint8_t> zeros(std::size_t n) { return std::vector<std::uint8_t>(n, 0); }

TEST(InputWindow, AsksForEndOffsetsOnlyBeyondWhatIsValid) {
    NativeHost host(zeros(200), NativeHost::Delivery::Exact);
    InputWindow window(host.source);
    EXPECT_TRUE(window.ensureAvailable(12));
    EXPECT_TRUE(window.ensureAvailable(12)); // already valid: no call
    ASSERT_TRUE(window.skipTo(100));
    EXPECT_TRUE(window.ensureAvailable(20));
    ASSERT_EQ(host.calls.size(), 2u);
    EXPECT_EQ(host.calls[0].end, 12u);
    EXPECT_NE(host.calls[0].available, nullptr);
    EXPECT_EQ(host.calls[1].end, 120u);
    EXPECT_EQ(window.grantedEnd(), 120u);
    EXPECT_TRUE(window.isGranted(100, 20));
    EXPECT_FALSE(window.isGranted(100, 21));
}

TEST(InputWindow, RefusalsOfTheHostAndOfTheFileEnd) {
    NativeHost host(zeros(50), NativeHost::Delivery::RefusePast, 30);
    InputWindow window(host.source);
    EXPECT_TRUE(window.ensureAvailable(30));
    EXPECT_FALSE(window.ensureAvailable(31)); // the host refuses
    EXPECT_EQ(host.calls.size(), 2u);
    EXPECT_FALSE(window.ensureAvailable(51)); // past the file: the host is not asked
    ASSERT_TRUE(window.skipTo(40));
    EXPECT_FALSE(window.ensureAvailable(0xFFFFFFF0u)); // an end that would wrap
    EXPECT_EQ(window.grant(45, 0xFFFFFFFFFFFFFFF0u), nullptr);
    EXPECT_EQ(host.calls.size(), 2u);
}

TEST(InputWindow, SkipsOnlyToPlacesBeforeTheFileEndAndAsksNothing) {
    NativeHost host(zeros(100), NativeHost::Delivery::Exact);
    InputWindow window(host.source);
    EXPECT_EQ(window.atReadPos(), host.buffer.get());
    EXPECT_EQ(window.grantedEnd(), 0u);
    EXPECT_TRUE(window.skipTo(99));
    EXPECT_EQ(window.readOffset(), 99u);
    EXPECT_FALSE(window.skipTo(100));
    EXPECT_FALSE(window.skipTo(0x100000000u));
    EXPECT_EQ(window.readOffset(), 99u);
    window.rewindTo(10);
    EXPECT_EQ(window.readOffset(), 10u);
    EXPECT_TRUE(host.calls.empty());
}

} // namespace
