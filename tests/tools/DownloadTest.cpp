// The file as the hosts hand it to the plug-in: whole, or in packets that arrive as the
// plug-in asks, with filler where bytes have not arrived.
#include <gtest/gtest.h>

#include <vector>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/asan_interface.h>
#endif
#endif

#include "common/Download.h"

namespace {

std::vector<std::uint8_t> bytes(std::size_t n) {
    std::vector<std::uint8_t> out(n);
    for (std::size_t i = 0; i < n; ++i)
        out[i] = std::uint8_t(i * 7 + 1);
    return out;
}

TEST(Download, TheWholeFileIsValidFromTheStart) {
    host::Download file(bytes(100), 0);
    EXPECT_EQ(file.valid(), 100u);
    EXPECT_TRUE(file.deliver(100));
    EXPECT_FALSE(file.deliver(101));
    EXPECT_EQ(file.buffer()[99], bytes(100)[99]);
}

TEST(Download, PacketsArriveWholeUntilTheRequestIsMet) {
    const struct {
        std::uint32_t packet;
        std::vector<std::uint32_t> requests;
        std::vector<std::uint32_t> valid; // after each request
    } cases[] = {
        {1, {4, 12, 12, 13}, {4, 12, 12, 13}},
        {7, {4, 12, 14, 15}, {7, 14, 14, 21}},
        {7, {99, 100}, {100, 100}}, // the last packet is cut at the file's end
        {64, {1, 65}, {64, 100}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.packet);
        const std::vector<std::uint8_t> real = bytes(100);
        host::Download file(real, c.packet);
        EXPECT_EQ(file.valid(), 0u);
        for (std::size_t i = 0; i < c.requests.size(); ++i) {
            EXPECT_TRUE(file.deliver(c.requests[i]));
            EXPECT_EQ(file.valid(), c.valid[i]);
            for (std::uint32_t b = 0; b < file.valid(); ++b)
                ASSERT_EQ(file.buffer()[b], real[b]) << "byte " << b;
        }
        EXPECT_FALSE(file.deliver(101));
        EXPECT_EQ(file.requests(), c.requests.size() + 1);
    }
}

// A byte not yet arrived may not be read: under AddressSanitizer it is poisoned, elsewhere it
// holds filler, so that a decoder reading ahead of what it asked for shows it.
bool notArrived(const host::Download& file, std::uint32_t at) {
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
    return __asan_address_is_poisoned(file.buffer() + at) != 0;
#endif
#endif
    return file.buffer()[at] == host::Download::kFiller;
}

TEST(Download, BytesNotYetArrivedCannotBeRead) {
    host::Download file(bytes(10), 3);
    ASSERT_TRUE(file.deliver(2));
    EXPECT_FALSE(notArrived(file, 2));
    EXPECT_TRUE(notArrived(file, 3));
    EXPECT_TRUE(notArrived(file, 9));
    ASSERT_TRUE(file.deliver(4));
    EXPECT_FALSE(notArrived(file, 5));
    EXPECT_TRUE(notArrived(file, 6));
}

} // namespace
