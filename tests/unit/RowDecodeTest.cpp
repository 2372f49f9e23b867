// ByteRun1 expansion and row reading through the input window.
#include <gtest/gtest.h>

#include "decode/StoredRows.h"
#include "tests/support/NativeHost.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

struct RunCase {
    const char* name;
    Bytes stream;
    std::int32_t rowBytes;
    std::int32_t keep;
    IdpResult answer;
    Bytes row; // the target's first bytes afterwards (0xEE: untouched)
    std::uint32_t consumed;
};

TEST(ByteRun1, ExpandsOneStoredRow) {
    const RunCase cases[] = {
        {"literal, replicate, literal",
         {0x02, 0xAA, 0xBB, 0xCC, 0xFD, 0x11, 0x00, 0x22},
         8,
         8,
         IDP_OK,
         {0xAA, 0xBB, 0xCC, 0x11, 0x11, 0x11, 0x11, 0x22},
         8},
        {"0x80 does nothing", {0x80, 0x01, 0xAA, 0xBB}, 2, 2, IDP_OK, {0xAA, 0xBB}, 4},
        {"replicate cut at the row end",
         {0xF9, 0x55, 0x01},
         4,
         4,
         IDP_OK,
         {0x55, 0x55, 0x55, 0x55},
         2},
        {"literal past the row end",
         {0x04, 1, 2, 3, 4, 5},
         4,
         4,
         IDP_ERR_BAD_DATA,
         {0xEE, 0xEE, 0xEE, 0xEE},
         1},
        {"literal of exactly the row", {0x03, 1, 2, 3, 4}, 4, 4, IDP_OK, {1, 2, 3, 4}, 5},
        {"one run fills two plane rows", {0xFD, 0xFF}, 4, 4, IDP_OK, {0xFF, 0xFF, 0xFF, 0xFF}, 2},
        {"literal cut by the file end", {0x02, 0xAA}, 8, 8, IDP_ERR_READ, {0xEE}, 1},
        {"fill byte missing", {0x01, 7, 8, 0xFD}, 8, 8, IDP_ERR_READ, {7, 8, 0xEE}, 4},
        {"kept part only reaches the target",
         {0x03, 1, 2, 3, 4, 0xFE, 9},
         7,
         2,
         IDP_OK,
         {1, 2, 0xEE, 0xEE},
         7},
        {"empty row reads nothing", {0x00, 0x01}, 0, 0, IDP_OK, {0xEE}, 0},
    };
    for (const RunCase& c : cases) {
        SCOPED_TRACE(c.name);
        NativeHost host(c.stream, NativeHost::Delivery::Exact);
        InputWindow window(host.source);
        Bytes target(16, 0xEE);
        EXPECT_EQ(expandByteRun1(window, c.rowBytes, target.data(), c.keep), c.answer);
        EXPECT_EQ(Bytes(target.begin(), target.begin() + long(c.row.size())), c.row);
        EXPECT_EQ(window.readOffset(), c.consumed);
    }
}

TEST(ByteRun1, AsksForEachControlFillAndLiteralAsItIsReached) {
    NativeHost host({0x02, 0xAA, 0xBB, 0xCC, 0xFD, 0x11, 0x00, 0x22, 0x99},
                    NativeHost::Delivery::Exact);
    InputWindow window(host.source);
    Bytes target(8);
    ASSERT_EQ(expandByteRun1(window, 8, target.data(), 8), IDP_OK);
    std::vector<std::uint32_t> ends;
    for (const auto& call : host.calls)
        ends.push_back(call.end);
    EXPECT_EQ(ends, (std::vector<std::uint32_t>{1, 4, 5, 6, 7, 8}));
}

} // namespace
