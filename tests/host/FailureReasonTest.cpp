// IDP_GetFailureReason through the real module: found by ordinal and name, the reason of a failed
// open asked for with a null handle, a handle's last failure, truncation to the room given, and
// its own refusals.
#include <thread>

#include "host/HostSupport.h"

namespace {

using namespace hosttest;

using FailureReasonTest = HostTest;

host::Export3 findReason(HMODULE module) {
    return reinterpret_cast<host::Export3>(
        reinterpret_cast<void*>(GetProcAddress(module, "IDP_GetFailureReason")));
}

// The reason into `room` bytes of a buffer filled with kUntouched, and what it answered.
struct Reason {
    std::int32_t answer = IDP_OK;
    Bytes buffer = Bytes(64, kUntouched);
    std::string text() const {
        const char* start = reinterpret_cast<const char*>(buffer.data());
        return std::string(start, strnlen(start, buffer.size()));
    }
};

Reason reasonOf(host::Export3 getReason, std::uint32_t handle, std::int32_t room = 64) {
    Reason r;
    r.answer = getReason(handle, host::addr(r.buffer.data()), std::uint32_t(room));
    return r;
}

const Bytes kThreeRows = iff::form("ILBM", {iff::bmhd(8, 3, 1), iff::chunk("BODY", Bytes(4, 0))});

TEST_F(FailureReasonTest, AtOrdinalSeventeenByNameAndOrdinal) {
    const FARPROC byName = GetProcAddress(plugIn.module, "IDP_GetFailureReason");
    ASSERT_NE(byName, nullptr);
    EXPECT_EQ(byName, GetProcAddress(plugIn.module, MAKEINTRESOURCEA(17)));
    for (const int reserved : {14, 15, 16, 18}) // kept for the frame exports
        EXPECT_NE(GetProcAddress(plugIn.module, MAKEINTRESOURCEA(reserved)), byName) << reserved;
}

TEST_F(FailureReasonTest, NullHandleAsksForTheThreadsLastFailedOpen) {
    const host::Export3 getReason = findReason(plugIn.module);
    ASSERT_NE(getReason, nullptr);
    const Opened refused(plugIn,
                         iff::form("ILBM", {iff::bmhd(4, 4, 2, 4), iff::chunk("BODY", {})}));
    ASSERT_EQ(refused.answer, IDP_ERR_UNKNOWN_FORMAT);
    const Reason r = reasonOf(getReason, 0);
    EXPECT_EQ(r.answer, IDP_OK);
    EXPECT_EQ(r.text(), "BMHD gives masking 4, above 3");

    // A successful open leaves it as it was; another thread has its own.
    const Opened opened(plugIn, kThreeRows);
    ASSERT_EQ(opened.answer, IDP_OK);
    EXPECT_EQ(reasonOf(getReason, 0).text(), "BMHD gives masking 4, above 3");
    std::string elsewhere = "unset";
    std::thread([&] {
        const Opened other(plugIn, iff::id("LIST"));
        elsewhere = reasonOf(getReason, 0).text();
    }).join();
    EXPECT_EQ(elsewhere, "the file holds no FORM of a type Quorvane reads");
    EXPECT_EQ(reasonOf(getReason, 0).text(), "BMHD gives masking 4, above 3");
}

TEST_F(FailureReasonTest, AHandleKeepsItsLastFailure) {
    const host::Export3 getReason = findReason(plugIn.module);
    ASSERT_NE(getReason, nullptr);
    const Opened opened(plugIn, kThreeRows);
    ASSERT_EQ(opened.answer, IDP_OK);
    const Reason none = reasonOf(getReason, opened.handle);
    EXPECT_EQ(none.answer, IDP_OK);
    EXPECT_EQ(none.text(), "") << "no call has failed";
    EXPECT_EQ(none.buffer[1], kUntouched);

    EXPECT_EQ(decodePage(plugIn, opened.handle).answer, IDP_ERR_READ);
    EXPECT_EQ(reasonOf(getReason, opened.handle).text(),
              "the file is too short for its 3 rows: 4 bytes of pixel data");
    Bytes page(64, kUntouched);
    EXPECT_EQ(plugIn.getPageInfo(opened.handle, 2, host::addr(page.data())), IDP_ERR_NO_PAGE);
    EXPECT_EQ(reasonOf(getReason, opened.handle).text(), "the picture has only page 0, not page 2");
    ASSERT_EQ(plugIn.getPageInfo(opened.handle, 0, host::addr(page.data())), IDP_OK);
    EXPECT_EQ(reasonOf(getReason, opened.handle).text(), "the picture has only page 0, not page 2")
        << "success keeps the last failure";
}

TEST_F(FailureReasonTest, ARowThatFailsIsNamed) {
    const host::Export3 getReason = findReason(plugIn.module);
    ASSERT_NE(getReason, nullptr);
    // Four rows of 256 pixels of 1 plane, 32 bytes each; the BODY holds 70 bytes.
    const Opened opened(
        plugIn, iff::form("ILBM", {iff::bmhd(256, 4, 1), iff::chunk("BODY", Bytes(70, 1))}));
    ASSERT_EQ(opened.answer, IDP_OK);
    const Rows rows = decodeRows(plugIn, opened.handle);
    ASSERT_EQ(rows.answers, (std::vector<std::int32_t>{IDP_OK, IDP_OK, IDP_ERR_READ, IDP_ERR_READ}));
    EXPECT_EQ(reasonOf(getReason, opened.handle).text(), "the pixel data ends at row 3 of 4");
}

TEST_F(FailureReasonTest, CutShortToTheRoomAndAlwaysTerminated) {
    const host::Export3 getReason = findReason(plugIn.module);
    ASSERT_NE(getReason, nullptr);
    const Opened opened(plugIn, kThreeRows);
    ASSERT_EQ(opened.answer, IDP_OK);
    Bytes page(64, kUntouched);
    ASSERT_EQ(plugIn.getPageInfo(opened.handle, 7, host::addr(page.data())), IDP_ERR_NO_PAGE);
    const struct {
        std::int32_t room;
        std::string text;
    } cases[] = {{1, ""},
                 {2, "t"},
                 {9, "the pict"},
                 {39, "the picture has only page 0, not page "},
                 {40, "the picture has only page 0, not page 7"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.room);
        const Reason r = reasonOf(getReason, opened.handle, c.room);
        EXPECT_EQ(r.answer, IDP_OK);
        EXPECT_EQ(r.text(), c.text);
        EXPECT_EQ(r.buffer[std::size_t(c.text.size())], 0) << "terminated";
        for (std::size_t i = std::size_t(c.room); i < r.buffer.size(); ++i)
            ASSERT_EQ(r.buffer[i], kUntouched) << "written past the room at " << i;
    }
}

TEST_F(FailureReasonTest, NoTextOrNoRoomIsRefusedUntouched) {
    const host::Export3 getReason = findReason(plugIn.module);
    ASSERT_NE(getReason, nullptr);
    const Opened opened(plugIn, kThreeRows);
    ASSERT_EQ(opened.answer, IDP_OK);
    EXPECT_EQ(getReason(opened.handle, 0, 64), IDP_ERR_FAIL);
    EXPECT_EQ(getReason(0, 0, 64), IDP_ERR_FAIL);
    for (const std::int32_t room : {0, -1, INT32_MIN}) {
        const Reason r = reasonOf(getReason, opened.handle, room);
        EXPECT_EQ(r.answer, IDP_ERR_FAIL) << room;
        EXPECT_EQ(r.buffer, Bytes(64, kUntouched)) << room;
    }
}

} // namespace
