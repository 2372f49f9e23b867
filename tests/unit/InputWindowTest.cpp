// The input window: which requests reach the host, and where seeks may go.
#include <gtest/gtest.h>

#include "iff/IffDecoder.h"
#include "tests/support/NativeHost.h"

namespace {

std::vector<std::uint8_t> zeros(std::size_t n) { return std::vector<std::uint8_t>(n, 0); }

TEST(InputWindow, AsksForEndOffsetsOnlyBeyondWhatIsValid) {
    NativeHost host(zeros(200), NativeHost::Delivery::Exact);
    IffDecoder decoder(host.source);
    EXPECT_TRUE(decoder.ensureAvailable(12));
    EXPECT_TRUE(decoder.ensureAvailable(12)); // already valid: no call
    ASSERT_TRUE(decoder.seek(100, SeekOrigin::FromStart));
    EXPECT_TRUE(decoder.ensureAvailable(20));
    ASSERT_EQ(host.calls.size(), 2u);
    EXPECT_EQ(host.calls[0].end, 12u);
    EXPECT_EQ(host.calls[0].available, &decoder.available);
    EXPECT_EQ(host.calls[1].end, 120u);
    EXPECT_EQ(decoder.available, 120u);
}

TEST(InputWindow, RefusalsOfTheHostAndOfTheFileEnd) {
    NativeHost host(zeros(50), NativeHost::Delivery::RefusePast, 30);
    IffDecoder decoder(host.source);
    EXPECT_TRUE(decoder.ensureAvailable(30));
    EXPECT_FALSE(decoder.ensureAvailable(31)); // the host refuses
    EXPECT_EQ(host.calls.size(), 2u);
    EXPECT_FALSE(decoder.ensureAvailable(51)); // past the file: the host is not asked
    ASSERT_TRUE(decoder.seek(40, SeekOrigin::FromStart));
    EXPECT_FALSE(decoder.ensureAvailable(0xFFFFFFF0u)); // an end that would wrap
    EXPECT_EQ(host.calls.size(), 2u);
}

struct SeekCase {
    std::uint32_t start;
    std::int32_t offset;
    SeekOrigin origin;
    bool accepted;
    std::uint32_t after;
};

TEST(InputWindow, SeekAcceptsTargetsInsideTheFileOnly) {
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
        NativeHost host(zeros(100), NativeHost::Delivery::Exact);
        IffDecoder decoder(host.source);
        decoder.readPos = decoder.source.data + c.start;
        EXPECT_EQ(decoder.seek(c.offset, c.origin), c.accepted) << c.start << " " << c.offset;
        EXPECT_EQ(decoder.readOffset(), c.after);
        EXPECT_TRUE(host.calls.empty()); // seeking never asks the host
    }
}

TEST(InputWindow, ConstructionCopiesTheRecordAndCallsNothing) {
    NativeHost host(zeros(8), NativeHost::Delivery::Exact);
    IffDecoder decoder(host.source);
    EXPECT_EQ(decoder.source.reserved0, 0xAAAAAAAAu);
    EXPECT_EQ(decoder.source.reserved4, 0xBBBBBBBBu);
    EXPECT_EQ(decoder.readPos, host.buffer.get());
    EXPECT_EQ(decoder.available, 0u);
    EXPECT_EQ(decoder.rowBuffer, nullptr);
    EXPECT_TRUE(host.calls.empty());
}

} // namespace
