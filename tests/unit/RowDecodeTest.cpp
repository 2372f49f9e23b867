// ByteRun1 expansion and row reading through the input window.
#include <gtest/gtest.h>

#include <string>

#include "decode/StoredRows.h"
#include "support/IffBuilder.h"
#include "support/NativeHost.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// One stream with the row it must give. The answer and the offset are expected values even for
// damaged streams, so a case also fixes how far a failing call reads.
struct RunCase {
    const char* name;
    Bytes stream;
    std::int32_t rowBytes;
    // Bytes that may reach the target, at most rowBytes. The rest of the row is still read: with
    // rowBytes 7 and keep 2, all seven stream bytes are consumed and two are written.
    std::int32_t keep;
    IdpResult answer;
    Bytes row; // the target's first bytes afterwards (0xEE: untouched)
    // The window's offset after the call. A run that fails counts its control byte but none of its
    // data: in "fill byte missing" that is 0x01, 7, 8 and 0xFD, so 4.
    std::uint32_t consumed;
};

TEST(ByteRun1, ExpandsOneStoredRow) {
    // In the first case 0x02 copies three bytes, 0xFD is -3 and repeats 0x11 1 + 3 = 4 times, and
    // 0x00 copies one: 3 + 4 + 1 fills the row of 8.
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
        // Larger than the widest row in the table, so comparing a case's listed prefix stays in
        // range; a case lists 0xEE where it wants to show that a byte was not written.
        Bytes target(16, 0xEE);
        EXPECT_EQ(expandByteRun1(window, c.rowBytes, target.data(), c.keep).code(), c.answer);
        EXPECT_EQ(Bytes(target.begin(), target.begin() + long(c.row.size())), c.row);
        EXPECT_EQ(window.readOffset(), c.consumed);
    }
}

// The ends follow the stream: control 1, its three literals 4, control 5, fill 6, control 7, last
// literal 8. The row is then full, so the 0x99 after it must not be asked for.
TEST(ByteRun1, AsksForEachControlFillAndLiteralAsItIsReached) {
    NativeHost host({0x02, 0xAA, 0xBB, 0xCC, 0xFD, 0x11, 0x00, 0x22, 0x99},
                    NativeHost::Delivery::Exact);
    InputWindow window(host.source);
    Bytes target(8);
    ASSERT_EQ(expandByteRun1(window, 8, target.data(), 8).code(), IDP_OK);
    std::vector<std::uint32_t> ends;
    for (const auto& call : host.calls)
        ends.push_back(call.end);
    EXPECT_EQ(ends, (std::vector<std::uint32_t>{1, 4, 5, 6, 7, 8}));
}

// The byte-at-a-time rule, for long rows of random runs.
struct Expansion {
    IdpResult answer = IDP_OK;
    Bytes row;
    std::uint32_t consumed = 0;
};

// Reference decoder for the long-row test. It grows the row one run at a time and returns at the
// first failing run, with the bytes expanded so far and the offset just after that run's control
// byte.
Expansion expandByRule(const Bytes& stream, std::int32_t rowBytes) {
    Expansion e;
    std::size_t at = 0;
    // Tested before a control is read, so an empty row consumes nothing and a no-op after a full
    // row stays unread.
    while (std::int32_t(e.row.size()) < rowBytes) {
        if (at >= stream.size())
            return {IDP_ERR_READ, e.row, std::uint32_t(at)};
        // The sign selects the kind of run: 0xFD becomes -3, a replicate, and 0x80 becomes -128,
        // which matches neither branch below and is passed over.
        const int control = static_cast<std::int8_t>(stream[at++]);
        if (control >= 0) {
            const std::size_t count = std::size_t(control) + 1;
            // The row's limit comes before the file's, so a literal that breaks both answers
            // IDP_ERR_BAD_DATA. Neither failure copies part of the literal.
            if (std::int32_t(e.row.size() + count) > rowBytes)
                return {IDP_ERR_BAD_DATA, e.row, std::uint32_t(at)};
            if (at + count > stream.size())
                return {IDP_ERR_READ, e.row, std::uint32_t(at)};
            e.row.insert(e.row.end(), stream.begin() + long(at), stream.begin() + long(at + count));
            at += count;
        } else if (control != -128) {
            if (at >= stream.size())
                return {IDP_ERR_READ, e.row, std::uint32_t(at)};
            const std::size_t left = std::size_t(rowBytes) - e.row.size();
            // A replicate is cut where a literal is refused: 0xF9 is -7 and asks for 8 copies, but
            // a row of 4 takes 4. The fill byte is consumed either way.
            const std::size_t count =
                std::size_t(1 - control) < left ? std::size_t(1 - control) : left;
            e.row.insert(e.row.end(), count, stream[at++]);
        }
    }
    e.consumed = std::uint32_t(at);
    return e;
}

// Random runs of every length and kind (no-op controls too) for a row of `rowBytes`, then
// `tail`: the next row's bytes, or nothing, or a literal too long for what is left.
Bytes randomRuns(iff::Random& random, std::int32_t rowBytes) {
    Bytes stream;
    std::int32_t made = 0;
    while (made < rowBytes) {
        const unsigned pick = random.next() % 16;
        if (pick == 0) {
            stream.push_back(0x80);
            continue;
        }
        // Picks 1 to 3 draw lengths up to 128, the longest a control can state; the others stay
        // within 12, so short and long runs mix.
        const int length = 1 + int(random.next() % (pick < 4 ? 128u : 12u));
        if (pick % 2 == 0) {
            // A replicate of 4 is stored as 253, or 0xFD. Length 1 is raised to 2 because 257 - 1
            // would wrap to 0, the control of a one-byte literal.
            stream.push_back(std::uint8_t(257 - (length < 2 ? 2 : length)));
            stream.push_back(std::uint8_t(random.next()));
            // May pass rowBytes, which leaves a last replicate for the decoder to cut.
            made += length < 2 ? 2 : length;
        } else {
            // A literal must not overrun the row, so it is shortened to what is left; made is
            // below rowBytes here, so n is at least 1.
            const int n = length < rowBytes - made ? length : rowBytes - made;
            stream.push_back(std::uint8_t(n - 1));
            for (int i = 0; i < n; ++i)
                stream.push_back(std::uint8_t(random.next()));
            made += n;
        }
    }
    return stream;
}

// Long rows take the path that reads granted bytes without checking each run; they must expand
// exactly as the rule does, whatever part of the row is kept and however the file arrives, and
// end, cut or damaged, with the rule's answer.
TEST(ByteRun1, LongRowsExpandAsTheRuleDoes) {
    iff::Random random(31);
    for (std::int32_t rowBytes : {1, 127, 128, 129, 200, 257, 1000, 4096})
        for (int ending = 0; ending < 3; ++ending) {
            Bytes stream = randomRuns(random, rowBytes);
            if (ending == 1)
                stream.resize(stream.size() * 2 / 3); // the file ends inside the row
            // Depending on where it lands, 0x7F is read as a control asking for 128 literals or as
            // data of the run around it.
            if (ending == 2)
                stream.insert(stream.end() - long(stream.size() / 4), {0x7F}); // a literal too long
            for (int more = 0; more < 8; ++more)
                stream.push_back(std::uint8_t(random.next())); // the next row's first bytes
            // The expected answer is computed, not assumed: an altered stream may still fill the
            // row, overrun it or run out of bytes.
            const Expansion want = expandByRule(stream, rowBytes);
            // Keeping 0 still has to consume the row and give the same answer, with nothing
            // written.
            for (std::int32_t keep : {rowBytes, rowBytes - 1, rowBytes / 2, 0})
                for (auto delivery :
                     {NativeHost::Delivery::WholeFile, NativeHost::Delivery::Exact}) {
                    SCOPED_TRACE(
                        testing::Message()
                        << "row " << rowBytes << " ending " << ending << " keep " << keep
                        << (delivery == NativeHost::Delivery::Exact ? " exact" : " whole"));
                    NativeHost host(stream, delivery);
                    InputWindow window(host.source);
                    // The 256 guard bytes are twice the longest run, so a run written whole past
                    // the row's end still lands inside the buffer and shows.
                    Bytes target(std::size_t(rowBytes) + 256, 0xEE);
                    ASSERT_EQ(expandByteRun1(window, rowBytes, target.data(), keep).code(),
                              want.answer);
                    // After a failure the rule's row may be shorter than keep, so just the bytes
                    // it produced are compared.
                    const std::size_t kept =
                        want.row.size() < std::size_t(keep) ? want.row.size() : std::size_t(keep);
                    EXPECT_EQ(Bytes(target.begin(), target.begin() + long(kept)),
                              Bytes(want.row.begin(), want.row.begin() + long(kept)));
                    EXPECT_EQ(Bytes(target.begin() + keep, target.end()),
                              Bytes(target.size() - std::size_t(keep), 0xEE))
                        << "written past the kept bytes";
                    // Checked for failures too: however much the host granted, the offset must end
                    // where the rule stopped.
                    EXPECT_EQ(window.readOffset(), want.consumed);
                }
        }
}

// A plain row is copied in pieces whose last one ends with the kept bytes: every length around a
// piece's size keeps exactly its bytes, writes nothing after them and reads nothing past the row
// (the host grants exactly the row; AddressSanitizer holds the rest).
TEST(PlainRows, KeepTheirBytesAndNothingMore) {
    for (std::int32_t rowBytes : {1, 15, 16, 17, 63, 64, 65, 100, 257})
        for (std::int32_t keep : {rowBytes, rowBytes - 1, rowBytes / 2}) {
            SCOPED_TRACE(testing::Message() << "row " << rowBytes << " keep " << keep);
            // Exactly two rows, so a third read has nothing left.
            Bytes stream(std::size_t(rowBytes) * 2);
            // The step 7 is odd, so 256 neighbouring bytes all differ and a copy from the wrong
            // offset shows.
            for (std::size_t i = 0; i < stream.size(); ++i)
                stream[i] = std::uint8_t(i * 7 + 1);
            NativeHost host(stream, NativeHost::Delivery::Exact);
            InputWindow window(host.source);
            Bytes target(std::size_t(rowBytes) + 32, 0xEE);
            // The target is not refilled between rows, so the guard bytes must survive both reads.
            for (std::int32_t row = 0; row < 2; ++row) {
                ASSERT_EQ(readStoredRow(window, false, rowBytes, target.data(), keep).code(),
                          IDP_OK);
                const auto first = stream.begin() + long(row * rowBytes);
                EXPECT_EQ(Bytes(target.begin(), target.begin() + keep), Bytes(first, first + keep));
                EXPECT_EQ(Bytes(target.begin() + keep, target.end()),
                          Bytes(target.size() - std::size_t(keep), 0xEE))
                    << "written past the kept bytes";
                // The offset moves by the stored row, not the kept part: for a row of 100 keeping
                // 50 it is 100, then 200.
                EXPECT_EQ(window.readOffset(), std::uint32_t((row + 1) * rowBytes));
            }
            EXPECT_EQ(readStoredRow(window, false, rowBytes, target.data(), keep).code(),
                      IDP_ERR_READ);
        }
}

} // namespace
