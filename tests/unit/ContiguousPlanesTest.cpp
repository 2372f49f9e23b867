// ACBM: what each row asks the host for, and ABIT chunks that do not hold their planes.
#include <gtest/gtest.h>

#include "support/IffBuilder.h"
#include "support/PerBitReference.h"
#include "unit/StepDecode.h"

namespace {

using namespace iff;

struct Acbm {
    Bytes file;
    std::uint32_t abitStart = 0; // file offset of the ABIT data
    std::vector<Bytes> rows;     // the DIB rows it must decode to (8-bit indices)
};

// 17 x 4, 5 colour planes (4 bytes a plane row), a mask plane after them when `masking` is 1.
Acbm picture(unsigned masking = 0, unsigned compression = 0, long abitCut = 0) {
    const int width = 17, height = 4, planes = 5;
    Random random(17);
    std::vector<std::uint32_t> values(std::size_t(width * height));
    for (auto& v : values)
        v = random.next() & 31;
    const std::vector<std::uint8_t> mask(masking == 1 ? values.size() : 0, 1);
    const std::vector<Bytes> stored = planarRows(width, height, planes, values, mask);
    Bytes abit = contiguousPlanes(stored, planeRowBytes(width));
    abit.resize(abit.size() - std::size_t(abitCut));
    const Bytes head = form("ACBM", {bmhd(width, height, planes, masking, compression)});
    Acbm out;
    out.file =
        form("ACBM", {bmhd(width, height, planes, masking, compression), chunk("ABIT", abit)});
    out.abitStart = std::uint32_t(head.size() + 8);
    for (int y = 0; y < height; ++y) {
        Bytes row(20, 0);
        reference::mergeIndexed(stored[std::size_t(y)].data(), 4, planes, width, row.data());
        out.rows.push_back(row);
    }
    return out;
}

// Row y needs its piece of every plane; the last plane's piece, (4 * 4 + y + 1) * 4 bytes into
// ABIT, is asked for once and brings the others with it. The mask plane is never asked for.
TEST(ContiguousPlanes, EachRowAsksOnceForItsFurthestPiece) {
    for (unsigned masking : {0u, 1u}) {
        SCOPED_TRACE(masking);
        const Acbm p = picture(masking);
        NativeHost host(p.file, NativeHost::Delivery::Exact);
        const steps::Decoded got = steps::decode(host, 20);
        ASSERT_EQ(got.answer(), IDP_OK);
        EXPECT_EQ(got.rows, p.rows);
        std::vector<std::uint32_t> ends;
        for (std::size_t i = got.startCalls; i < host.calls.size(); ++i)
            ends.push_back(host.calls[i].end);
        std::vector<std::uint32_t> expected;
        for (std::uint32_t y = 0; y < 4; ++y)
            expected.push_back(p.abitStart + (4 * 4 + y + 1) * 4);
        EXPECT_EQ(ends, expected);
    }
}

TEST(ContiguousPlanes, ChunksThatDoNotHoldTheirPlanes) {
    const Acbm whole = picture();
    const struct {
        const char* name;
        Bytes file;
        std::size_t rowsDecoded;
        IdpResult answer;
    } cases[] = {
        // The compression byte does not apply: ABIT is never compressed.
        {"flagged ByteRun1", picture(0, 1).file, 4, IDP_OK},
        {"ABIT one byte short", picture(0, 0, 1).file, 3, IDP_ERR_BAD_DATA},
        {"ABIT without its last plane", picture(0, 0, 16).file, 0, IDP_ERR_BAD_DATA},
        {"file cut inside the last row's piece", Bytes(whole.file.begin(), whole.file.end() - 2), 3,
         IDP_ERR_READ},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto delivery : {NativeHost::Delivery::WholeFile, NativeHost::Delivery::Exact}) {
            const steps::Decoded got = steps::decode(c.file, 20, delivery);
            EXPECT_EQ(got.answer(), c.answer);
            ASSERT_EQ(got.rows.size(), c.rowsDecoded);
            EXPECT_EQ(got.rows, std::vector<Bytes>(whole.rows.begin(),
                                                   whole.rows.begin() + long(c.rowsDecoded)));
        }
    }
}

} // namespace
