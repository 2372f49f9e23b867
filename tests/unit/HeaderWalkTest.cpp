// The header walk over chunk layouts: what it describes, what it refuses, what it asks for.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "handle/IffDecoder.h"
#include "support/IffBuilder.h"
#include "support/MayaBuilder.h"
#include "support/NativeHost.h"
#include "unit/Reasons.h"

namespace {

using namespace iff;

// Builds n grey entries, each three equal bytes counting up from 0. The narrowing to uint8_t wraps
// past 255, so 256, the largest count used here, is also the largest that gives distinct entries.
std::vector<Rgb> greys(int n) {
    std::vector<Rgb> c;
    for (int i = 0; i < n; ++i)
        c.push_back({std::uint8_t(i), std::uint8_t(i), std::uint8_t(i)});
    return c;
}

// Eight filler bytes serve as pixels for every picture size, 320x200 included, because the walk
// stops at the pixel chunk and does not compare its length with the dimensions.
const Bytes kBody = chunk("BODY", Bytes(8, 0x55));
const Bytes kAbit = chunk("ABIT", Bytes(16, 0x55));

// Rows are brace-initialised in field order, so a new field belongs at the end or every row must
// change. Fields a row leaves out keep their defaults and are still compared on success: omitting
// cmapCount asserts that it is 0.
struct WalkCase {
    // Shown when a check fails, and also used as a lookup key at the end of walkCases.
    std::string name;
    Bytes file;
    IdpResult answer;
    // Checked only when the walk succeeds.
    std::int32_t colorKind = 0, width = 0, height = 0, bits = 0, samples = 0;
    // bodyPlanes counts the mask plane, so 5 planes with masking 1 give 6. hamMode is the
    // decoder's enum as a number: 1 for 6 planes, 2 for 8 or 24, 3 for 5, 4 for 7, and 0 when the
    // picture is not HAM.
    std::int32_t bodyPlanes = 0, hamMode = 0, cmapCount = 0, isChunky = 0;
    std::int64_t endOffset = -1; // where the read position is left; -1: the BODY's data start
};

// The data start of the first BODY (ABIT in an ACBM).
std::int64_t bodyDataStart(const Bytes& file) {
    // The group type sits at bytes 8 to 11, so the file must hold at least 12 bytes. The test asks
    // for this offset only after a successful walk.
    const char* pixels = std::memcmp(&file[8], "ACBM", 4) == 0 ? "ABIT" : "BODY";
    // This is a plain byte search, independent of the decoder's own chunk stepping. It does not
    // respect chunk borders, so a payload that contained the four letters ahead of the real chunk
    // would give a wrong offset. The 8 added on a match steps over the id and the size.
    for (std::size_t i = 12; i + 8 <= file.size(); ++i)
        if (std::memcmp(&file[i], pixels, 4) == 0)
            return std::int64_t(i + 8);
    return -1;
}

std::vector<WalkCase> walkCases() {
    const Bytes odd = chunk("ANNO", Bytes(5, 'a'));
    std::vector<WalkCase> cases = {
        {"palette", form("ILBM", {bmhd(320, 200, 5), cmap(greys(32)), kBody}), IDP_OK,
         IDP_COLOR_INDEXED, 320, 200, 5, 1, 5, 0, 32},
        {"chunky", form("PBM ", {bmhd(7, 3, 8), kBody}), IDP_OK, IDP_COLOR_INDEXED, 7, 3, 8, 1, 8,
         0, 0, 1},
        {"group FOR4 with odd chunk", group("FOR4", "ILBM", {odd, bmhd(4, 4, 2), kBody}), IDP_OK,
         IDP_COLOR_INDEXED, 4, 4, 2, 1, 2},
        {"mask plane", form("ILBM", {bmhd(8, 8, 5, 1), kBody}), IDP_OK, IDP_COLOR_INDEXED, 8, 8, 5,
         1, 6},
        {"masking 2 adds no plane", form("ILBM", {bmhd(8, 8, 5, 2), kBody}), IDP_OK,
         IDP_COLOR_INDEXED, 8, 8, 5, 1, 5},
        {"masking 3 adds no plane", form("ILBM", {bmhd(8, 8, 5, 3), kBody}), IDP_OK,
         IDP_COLOR_INDEXED, 8, 8, 5, 1, 5},
        {"24 planes", form("ILBM", {bmhd(5, 2, 24), kBody}), IDP_OK, IDP_COLOR_RGB, 5, 2, 8, 3, 24},
        {"0 planes", form("ILBM", {bmhd(5, 2, 0), kBody}), IDP_OK, IDP_COLOR_INDEXED, 5, 2, 0, 1,
         0},
        {"32 planes are true colour", form("ILBM", {bmhd(5, 2, 32), kBody}), IDP_OK, IDP_COLOR_RGB,
         5, 2, 8, 3, 32},
        {"48 planes are true colour", form("ILBM", {bmhd(5, 2, 48), kBody}), IDP_OK, IDP_COLOR_RGB,
         5, 2, 8, 3, 48},
        {"64 planes and a mask", form("ILBM", {bmhd(5, 2, 64, 1), kBody}), IDP_OK, IDP_COLOR_RGB, 5,
         2, 8, 3, 65},
        {"12 planes are 4 bits a component", form("ILBM", {bmhd(5, 2, 12), kBody}), IDP_OK,
         IDP_COLOR_RGB, 5, 2, 8, 3, 12},
        {"12 planes with a colour map index it",
         form("ILBM", {bmhd(5, 2, 12), cmap(greys(300)), kBody}), IDP_OK, IDP_COLOR_RGB, 5, 2, 8, 3,
         12, 0, 256},
        {"13 planes without a colour map are grey", form("ILBM", {bmhd(5, 2, 13, 1), kBody}),
         IDP_OK, IDP_COLOR_RGB, 5, 2, 8, 3, 14},
        {"6 planes of direct colour",
         form("ILBM", {bmhd(5, 2, 6), cmap(greys(64)), chunk("DCOL", {2, 2, 2, 0}), kBody}), IDP_OK,
         IDP_COLOR_RGB, 5, 2, 8, 3, 6, 0, 64},
        {"DCOL of 2 bytes is not read", form("ILBM", {bmhd(5, 2, 6), chunk("DCOL", {2, 2}), kBody}),
         IDP_OK, IDP_COLOR_INDEXED, 5, 2, 6, 1, 6},
        {"HAM with 32 planes", form("ILBM", {bmhd(9, 1, 32), camg(kCamgHam), kBody}),
         IDP_ERR_UNKNOWN_FORMAT},
        {"HAM6", form("ILBM", {bmhd(9, 1, 6), camg(kCamgHam), kBody}), IDP_OK, IDP_COLOR_RGB, 9, 1,
         4, 3, 6, 1},
        {"HAM8", form("ILBM", {bmhd(9, 1, 8), camg(kCamgHam), kBody}), IDP_OK, IDP_COLOR_RGB, 9, 1,
         4, 3, 8, 2},
        {"HAM with 24 planes is HAM8", form("ILBM", {bmhd(9, 1, 24), camg(kCamgHam), kBody}),
         IDP_OK, IDP_COLOR_RGB, 9, 1, 4, 3, 24, 2},
        {"HAM5", form("ILBM", {bmhd(9, 1, 5), camg(kCamgHam), kBody}), IDP_OK, IDP_COLOR_RGB, 9, 1,
         4, 3, 5, 3},
        {"HAM7", form("ILBM", {bmhd(9, 1, 7), camg(kCamgHam), kBody}), IDP_OK, IDP_COLOR_RGB, 9, 1,
         4, 3, 7, 4},
        {"HAM with 4 planes", form("ILBM", {bmhd(9, 1, 4), camg(kCamgHam), kBody}),
         IDP_ERR_UNKNOWN_FORMAT},
        {"chunky HAM with 5 planes", form("PBM ", {bmhd(9, 1, 5), camg(kCamgHam), kBody}),
         IDP_ERR_UNKNOWN_FORMAT},
        {"CMAP of 768 bytes", form("ILBM", {bmhd(1, 1, 8), cmap(greys(256)), kBody}), IDP_OK,
         IDP_COLOR_INDEXED, 1, 1, 8, 1, 8, 0, 256},
        {"CMAP of 100 bytes", form("ILBM", {bmhd(1, 1, 8), chunk("CMAP", Bytes(100, 1)), kBody}),
         IDP_OK, IDP_COLOR_INDEXED, 1, 1, 8, 1, 8, 0, 33},
        {"CMAP of 769 bytes", form("ILBM", {bmhd(1, 1, 8), chunk("CMAP", Bytes(769, 1)), kBody}),
         IDP_OK, IDP_COLOR_INDEXED, 1, 1, 8, 1, 8, 0, 256},
        {"CMAP of 65536 entries and a byte",
         form("ILBM", {bmhd(1, 1, 16), chunk("CMAP", Bytes(3 * 65536 + 1, 1)), kBody}),
         IDP_ERR_BAD_DATA},
        {"CMAP after BODY is not seen",
         form("ILBM", {bmhd(1, 1, 1), camg(0), kBody, cmap(greys(2))}), IDP_OK, IDP_COLOR_INDEXED,
         1, 1, 1, 1, 1, 0, 0},
        {"second BMHD replaces the first", form("ILBM", {bmhd(1, 1, 1), bmhd(3, 2, 4), kBody}),
         IDP_OK, IDP_COLOR_INDEXED, 3, 2, 4, 1, 4},
        {"only a BODY", form("ILBM", {kBody}), IDP_ERR_FAIL},
        {"only CMAP and CAMG", form("ILBM", {cmap(greys(4)), camg(0), kBody}), IDP_ERR_FAIL},
        {"BMHD of 19 bytes", form("ILBM", {chunk("BMHD", Bytes(19, 0)), kBody}), IDP_ERR_BAD_DATA},
        {"compression 2", form("ILBM", {bmhd(4, 4, 2, 0, 2), kBody}), IDP_OK, IDP_COLOR_INDEXED, 4,
         4, 2, 1, 2},
        {"compression 2 in a PBM", form("PBM ", {bmhd(4, 4, 8, 0, 2), kBody}), IDP_ERR_BAD_DATA},
        {"compression 2 in an ACBM", form("ACBM", {bmhd(4, 4, 2, 0, 2), kAbit}), IDP_ERR_BAD_DATA},
        {"compression 3", form("ILBM", {bmhd(4, 4, 2, 0, 3), kBody}), IDP_ERR_BAD_DATA},
        {"masking 4", form("ILBM", {bmhd(4, 4, 2, 4), kBody}), IDP_ERR_BAD_DATA},
        {"a failing handler ends the walk",
         form("ILBM", {chunk("CMAP", Bytes(3 * 65536 + 3, 0)), bmhd(4, 4, 2), kBody}),
         IDP_ERR_BAD_DATA},
        {"group LIST", group("LIST", "ILBM", {bmhd(4, 4, 2), kBody}), IDP_ERR_UNKNOWN_FORMAT},
        {"group CAT without a FORM", group("CAT ", "ILBM", {bmhd(4, 4, 2), kBody}),
         IDP_ERR_UNKNOWN_FORMAT},
        {"type PBMX", form("PBMX", {bmhd(4, 4, 2), kBody}), IDP_ERR_UNKNOWN_FORMAT},
        {"ACBM stops at ABIT", form("ACBM", {bmhd(4, 4, 2), cmap(greys(4)), kAbit, kBody}), IDP_OK,
         IDP_COLOR_INDEXED, 4, 4, 2, 1, 2, 0, 4},
        {"ACBM with a BODY only", form("ACBM", {bmhd(4, 4, 2), kBody}), IDP_ERR_BAD_DATA},
        {"ILBM skips ABIT", form("ILBM", {bmhd(4, 4, 2), kAbit, kBody}), IDP_OK, IDP_COLOR_INDEXED,
         4, 4, 2, 1, 2},
        {"ends before BODY", cat({form("ILBM", {bmhd(4, 4, 2)}), Bytes{'B', 'O'}}),
         IDP_ERR_BAD_DATA},
        {"BMHD is the last chunk", form("ILBM", {bmhd(4, 4, 2)}), IDP_ERR_READ},
        {"skipped chunk runs past the end",
         cat({form("ILBM", {bmhd(4, 4, 2)}), rawChunk("ANNO", 0xFFFFFFFF, Bytes(8, 0))}),
         IDP_ERR_BAD_DATA},
        {"BMHD ends at the file's end",
         cat({Bytes{'F', 'O', 'R', 'M', 0, 0, 0, 0}, id("ILBM"),
              rawChunk("BMHD", 20, Bytes(20, 0))}),
         IDP_ERR_READ},
        {"BMHD bytes missing",
         cat({Bytes{'F', 'O', 'R', 'M', 0, 0, 0, 0}, id("ILBM"),
              rawChunk("BMHD", 20, Bytes(10, 0))}),
         IDP_ERR_READ},
        {"CIMG with TBHD and RGBA",
         group("FOR4", "CIMG",
               {tbhd(640, 480), group("FOR4", "TBMP", {chunk("RGBA", Bytes(16, 0))})}),
         IDP_OK, 0, 640, 480, 8, 3},
        {"nested FOR4 of another type is skipped",
         group("FOR4", "CIMG",
               {tbhd(2, 2), group("FOR4", "TBMX", {chunk("RGBA", Bytes(3, 0))}), kBody}),
         IDP_OK, 0, 2, 2, 8, 3},
        {"nested FOR4 TBMP without RGBA is skipped",
         group("FOR4", "CIMG",
               {tbhd(2, 2), group("FOR4", "TBMP", {chunk("ZBUF", Bytes(3, 0))}), kBody}),
         IDP_OK, 0, 2, 2, 8, 3},
        {"TBHD compression 2, QRL, is described", group("FOR4", "CIMG", {tbhd(2, 2, 2), kBody}),
         IDP_OK, 0, 2, 2, 8, 3},
        {"TBHD compression 3, QR4, is described", group("FOR4", "CIMG", {tbhd(2, 2, 3), kBody}),
         IDP_OK, 0, 2, 2, 8, 3},
        {"TBHD compression 4", group("FOR4", "CIMG", {tbhd(2, 2, 4), kBody}), IDP_ERR_BAD_DATA},
        {"TBHD of 23 bytes", group("FOR4", "CIMG", {chunk("TBHD", Bytes(23, 0)), kBody}),
         IDP_ERR_BAD_DATA},
        {"RGBN: 8-bit RGB whatever the planes", form("RGBN", {bmhd(5, 2, 13, 0, 4), kBody}), IDP_OK,
         IDP_COLOR_RGB, 5, 2, 8, 3, 13},
        {"RGB8 with a HAM mode is not HAM",
         form("RGB8", {bmhd(5, 2, 25, 0, 4), camg(kCamgHam), kBody}), IDP_OK, IDP_COLOR_RGB, 5, 2,
         8, 3, 25},
        {"compression 4 outside RGBN and RGB8", form("ILBM", {bmhd(4, 4, 24, 0, 4), kBody}),
         IDP_ERR_BAD_DATA},
    };
    // The nested RGBA group leaves the read position on the RGBA chunk's header.
    for (WalkCase& c : cases)
        if (c.name == "CIMG with TBHD and RGBA")
            for (std::size_t i = 0; i + 4 <= c.file.size() && c.endOffset < 0; ++i)
                if (std::memcmp(&c.file[i], "RGBA", 4) == 0)
                    c.endOffset = std::int64_t(i);
    return cases;
}

// Why the walk refuses, where the code alone does not tell the refusals apart.
const std::map<std::string, std::string> kRefusalReasons = {
    {"CMAP of 65536 entries and a byte", "CMAP holds 196609 bytes, more than 65536 colours"},
    {"only a BODY", "no picture header (such as BMHD) comes before the pixel data"},
    {"BMHD of 19 bytes", "BMHD holds 19 bytes, fewer than 20"},
    {"compression 2 in a PBM", "BMHD gives compression 2, which this kind of picture has not"},
    {"compression 3", "BMHD gives compression 3, which this kind of picture has not"},
    {"masking 4", "BMHD gives masking 4, above 3"},
    {"type PBMX", "the file holds no FORM of a type Quorvane reads"},
    {"ACBM with a BODY only",
     "the chunk at offset 40 reaches the end of the file, before the pixel data"},
    {"ends before BODY", "the file ends at offset 40, before the pixel data"},
    {"BMHD is the last chunk", "the chunk at offset 12 reaches the end of the file"},
    {"skipped chunk runs past the end",
     "the chunk at offset 40 reaches the end of the file, before the pixel data"},
    {"BMHD bytes missing", "the file ends inside the chunk at offset 12"},
    {"TBHD compression 4", "TBHD gives compression 4, which no Maya writer uses"},
    {"TBHD of 23 bytes", "TBHD holds 23 bytes, fewer than 24"},
};

// The parameter is the way the host delivers bytes, not the layout, so the whole table runs inside
// one test per delivery mode.
class HeaderWalk : public testing::TestWithParam<NativeHost::Delivery> {};

TEST_P(HeaderWalk, DescribesOrRefusesEachLayout) {
    for (const WalkCase& c : walkCases()) {
        SCOPED_TRACE(c.name);
        NativeHost host(c.file, GetParam());
        IffDecoder decoder(host.source);
        ImageInfo info{};
        const IdpResult answer = decoder.GetImageInfo(&info);
        const Result walked = decoder.lastFailure();
        ASSERT_EQ(answer, c.answer);
        EXPECT_EQ(decoder.described(), answer == IDP_OK);
        if (answer != IDP_OK) {
            EXPECT_FALSE(reasonOf(walked).empty());
            if (const auto reason = kRefusalReasons.find(c.name); reason != kRefusalReasons.end())
                EXPECT_EQ(reasonOf(walked), reason->second);
            continue;
        }
        EXPECT_EQ(decoder.description().info.colorKind, c.colorKind);
        EXPECT_EQ(decoder.description().info.width, c.width);
        EXPECT_EQ(decoder.description().info.height, c.height);
        EXPECT_EQ(decoder.description().info.bitsPerSample, c.bits);
        EXPECT_EQ(decoder.description().info.samplesPerPixel, c.samples);
        EXPECT_EQ(decoder.description().bitmap.bodyPlanes, c.bodyPlanes);
        EXPECT_EQ(std::int32_t(decoder.description().bitmap.ham), c.hamMode);
        EXPECT_EQ(decoder.description().cmapCount, c.cmapCount);
        EXPECT_EQ(decoder.description().type == GroupType::Pbm, c.isChunky == 1);
        const std::int64_t end = c.endOffset >= 0 ? c.endOffset : bodyDataStart(c.file);
        EXPECT_EQ(std::int64_t(decoder.readOffset()), end);
        EXPECT_EQ(info.formatTag, 0x00464649u);
        EXPECT_EQ(info.width, c.width);
        EXPECT_EQ(info.pageCount, 1);
    }
}

// Both delivery modes are held to the same table, so answers and offsets may not depend on how the
// bytes arrive.
INSTANTIATE_TEST_SUITE_P(Delivery, HeaderWalk,
                         testing::Values(NativeHost::Delivery::WholeFile,
                                         NativeHost::Delivery::Exact));

TEST(HeaderWalkRequests, AsksForExactlyTheEndOffsetsEachStepNeeds) {
    // Group header, BMHD header and data, CMAP header (its data is not asked for), BODY header.
    const Bytes file = form("ILBM", {bmhd(320, 200, 5), cmap(greys(32)), kBody});
    NativeHost host(file, NativeHost::Delivery::Exact);
    IffDecoder decoder(host.source);
    ImageInfo info{};
    ASSERT_EQ(decoder.GetImageInfo(&info), IDP_OK);
    std::vector<std::uint32_t> ends;
    for (const auto& call : host.calls)
        ends.push_back(call.end);
    // The group header ends at 12, the BMHD header at 20 and its 20 data bytes at 40, the CMAP
    // header at 48. The palette takes 32 * 3 = 96 bytes, so the BODY header runs from 144 to 152.
    // The entry count comes from the chunk size alone.
    EXPECT_EQ(ends, (std::vector<std::uint32_t>{12, 20, 40, 48, 152}));
    // Emptied so that anything recorded from here on belongs to the second call.
    host.calls.clear();
    ASSERT_EQ(decoder.GetImageInfo(&info), IDP_OK); // walked once only
    EXPECT_TRUE(host.calls.empty());
}

TEST(HeaderWalkChunks, OddSizesAndShortModeWords) {
    // A 21-byte BMHD is followed by the next chunk 22 bytes after its data start.
    Bytes longBmhd = bmhd(6, 1, 1);
    longBmhd[7] = 21;
    longBmhd.insert(longBmhd.end(), {0, 0});
    const Bytes file = form("ILBM", {longBmhd, kBody});
    NativeHost host(file);
    IffDecoder decoder(host.source);
    ImageInfo info{};
    ASSERT_EQ(decoder.GetImageInfo(&info), IDP_OK);
    EXPECT_EQ(decoder.readOffset(), 12u + 8 + 22 + 8);

    // A CAMG shorter than its mode word holds none: the bytes after it are no part of it.
    const Bytes emptyCamg = form("ILBM", {bmhd(6, 1, 6), rawChunk("CAMG", 2, {0, 0x80}),
                                          rawChunk("BODY", 8, {0, 0, 0x08, 0x00, 1, 2, 3, 4})});
    NativeHost camgHost(emptyCamg, NativeHost::Delivery::Exact);
    IffDecoder camgDecoder(camgHost.source);
    ASSERT_EQ(camgDecoder.GetImageInfo(&info), IDP_OK);
    EXPECT_FALSE(camgDecoder.description().bitmap.modeFound);
    EXPECT_EQ(camgDecoder.description().bitmap.viewMode.word, 0u);
    EXPECT_EQ(camgDecoder.readOffset(), 12u + 28 + 10 + 8);
}

// In a CIMG every chunk is padded to 4 bytes: after an AUTH of 5 bytes the next chunk starts 8
// bytes after its data start. The TBHD's channels, sample size and tile count are recorded.
TEST(HeaderWalkChunks, MayaChunksArePaddedToFourBytes) {
    const Bytes tile = maya::rgba({0, 0, 1, 0}, Bytes(6, 9));
    const Bytes file =
        maya::group("CIMG", {maya::tbhd(2, 1, maya::kRgb | maya::kAlpha, 2, 3, 1),
                             maya::chunk("AUTH", Bytes(5, 'a')), maya::group("TBMP", {tile})});
    NativeHost host(file, NativeHost::Delivery::Exact);
    IffDecoder decoder(host.source);
    ImageInfo info{};
    ASSERT_EQ(decoder.GetImageInfo(&info), IDP_OK);
    const std::uint32_t tbmp = 12 + 40 + 16;
    EXPECT_EQ(decoder.readOffset(), tbmp + 12);
    EXPECT_EQ(decoder.description().pixelDataOffset, tbmp + 12);
    EXPECT_EQ(decoder.description().pixelData.offset, tbmp + 8);
    EXPECT_TRUE(decoder.description().pixelGroup);
    EXPECT_EQ(decoder.description().tiles.flags, maya::kRgb | maya::kAlpha);
    EXPECT_EQ(decoder.description().tiles.sampleBytes, 2);
    EXPECT_EQ(decoder.description().tiles.count, 3u);
    EXPECT_EQ(decoder.description().info.colorKind, 0);
}

TEST(HeaderWalkPages, OnlyPageZeroIsDescribed) {
    NativeHost host(form("ILBM", {bmhd(3, 2, 4), kBody}));
    IffDecoder decoder(host.source);
    ImageInfo info{};
    ASSERT_EQ(decoder.GetImageInfo(&info), IDP_OK);
    PageInfo page;
    std::memset(&page, 0x5A, sizeof page);
    EXPECT_EQ(decoder.GetPageInfo(1, &page), IDP_ERR_NO_PAGE);
    EXPECT_EQ(page.width, 0x5A5A5A5A);
    ASSERT_EQ(decoder.GetPageInfo(0, &page), IDP_OK);
    EXPECT_EQ(std::memcmp(&page, &decoder.description().info, sizeof page), 0);
    EXPECT_EQ(page.reserved24, 0);
}

} // namespace
