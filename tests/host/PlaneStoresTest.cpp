// ACBM, compression-2 (VDAT) and deep ILBM pictures through the exports: the packed bitmap and
// the rows, with a host that has the whole file and one whose file is still arriving, the
// bytes each step asks for, and damaged files.
#include <tuple>

#include "host/HostSupport.h"
#include "host/Pictures.h"
#include "support/PerBitReference.h"

namespace {

using namespace hosttest;
using hostfile::Delivery;
using host::get32;

enum class Store { Acbm, Vdat, VdatOdd, Rows, RowsRle };

struct Case {
    const char* name;
    Store store;
    int width;
    int height;
    int planes;         // 32, 48 and 64 are deep true colour
    bool mask;          // a mask plane after the colour planes (a VDAT of it too)
    std::uint32_t camg; // HAM or Extra-Half-Brite
    int colours;        // CMAP entries
};

struct Picture {
    Bytes file;
    int bitCount = 0;
    std::uint32_t stride = 0;
    Bytes table;                      // the block's colour table
    std::vector<Bytes> rows;          // DIB rows, top first
    std::vector<std::uint32_t> asked; // how far the host's file is valid after each row
};

bool isDeep(int planes) { return planes == 32 || planes == 48 || planes == 64; }

// The planes a row shows: deep alpha planes are never read.
int planesShown(int planes) { return planes == 32 ? 24 : planes == 64 ? 48 : planes; }

std::uint32_t be32At(const Bytes& bytes, std::uint32_t at) {
    return std::uint32_t(bytes[at]) << 24 | std::uint32_t(bytes[at + 1]) << 16 |
           std::uint32_t(bytes[at + 2]) << 8 | bytes[at + 3];
}

// Stored ILBM rows from random values (deep pictures from random samples), and the DIB rows
// they must give by the per-bit rules.
std::vector<Bytes> storedRows(const Case& c, iff::Random& random) {
    std::vector<Bytes> rows;
    if (isDeep(c.planes)) {
        const int bits = c.planes == 32 ? 8 : 16, channels = c.planes == 48 ? 3 : 4;
        std::vector<std::uint16_t> samples(std::size_t(c.width * c.height * channels));
        for (auto& s : samples)
            s = std::uint16_t(random.next() & ((1u << bits) - 1u));
        rows = iff::deepRows(c.width, c.height, channels, bits, samples);
    } else {
        std::vector<std::uint32_t> values(std::size_t(c.width * c.height));
        for (auto& v : values)
            v = random.next() % 5 == 0 ? random.next() & ((1u << c.planes) - 1u) : 3u;
        rows = iff::planarRows(c.width, c.height, c.planes, values);
    }
    if (c.mask)
        for (Bytes& row : rows)
            iff::append(row, Bytes(std::size_t(iff::planeRowBytes(c.width)), 0x5A));
    return rows;
}

Bytes dibRow(const Case& c, const Bytes& stored, const std::vector<iff::Rgb>& colours, int bitCount,
             std::uint32_t stride) {
    const std::size_t prb = std::size_t(iff::planeRowBytes(c.width));
    Bytes row(stride, 0);
    Bytes cmap;
    for (const iff::Rgb& colour : colours)
        iff::append(cmap, Bytes{colour.r, colour.g, colour.b});
    if ((c.camg & iff::kCamgHam) != 0)
        reference::hamPlanar(stored.data(), prb, c.planes - 2, c.width, cmap.data(),
                             int(colours.size()), row.data());
    else if (isDeep(c.planes))
        reference::mergeDeep(stored.data(), prb, c.planes == 32 ? 8 : 16, c.width, row.data());
    else if (bitCount == 1)
        std::copy(stored.begin(), stored.begin() + long(prb), row.begin());
    else
        reference::mergeIndexed(stored.data(), prb, c.planes, c.width, row.data());
    return row;
}

Picture make(const Case& c) {
    iff::Random random(pictures::seedOf(c.name));
    const std::vector<Bytes> stored = storedRows(c, random);
    std::vector<iff::Rgb> colours;
    for (int i = 0; i < c.colours; ++i)
        colours.push_back({std::uint8_t(random.next()), std::uint8_t(random.next()),
                           std::uint8_t(random.next())});

    Picture p;
    const bool trueColour = isDeep(c.planes) || (c.camg & iff::kCamgHam) != 0;
    p.bitCount = trueColour ? 24 : c.planes == 1 ? 1 : 8;
    p.stride = std::uint32_t((c.width * p.bitCount + 31) / 32 * 4);
    if (!trueColour)
        p.table = pictures::rgbQuads(colours, (c.camg & iff::kCamgHalfBrite) != 0);
    for (const Bytes& row : stored)
        p.rows.push_back(dibRow(c, row, colours, p.bitCount, p.stride));

    const int prb = iff::planeRowBytes(c.width);
    const int stores = c.planes + (c.mask ? 1 : 0);
    Bytes pixels;
    switch (c.store) {
    case Store::Acbm:
        pixels = iff::chunk("ABIT", iff::contiguousPlanes(stored, prb));
        break;
    case Store::Vdat:
        pixels = iff::verticalRunsBody(stored, c.width, stores);
        break;
    case Store::VdatOdd:
        pixels = iff::verticalRunsBody(stored, c.width, stores, {true, false, true});
        break;
    default:
        pixels = iff::body(stored, c.store == Store::RowsRle);
    }
    const bool vdat = c.store == Store::Vdat || c.store == Store::VdatOdd;
    const unsigned compression = vdat ? 2 : c.store == Store::RowsRle ? 1 : 0;
    p.file = iff::form(c.store == Store::Acbm ? "ACBM" : "ILBM",
                       {iff::bmhd(unsigned(c.width), unsigned(c.height), unsigned(c.planes),
                                  c.mask ? 1 : 0, compression),
                        c.colours > 0 ? iff::cmap(colours) : Bytes(),
                        c.camg != 0 ? iff::camg(c.camg) : Bytes(), pixels});

    // Bytes asked for: ACBM row y reaches the piece of the last plane it shows; a VDAT picture
    // asks for the VDAT of each plane shown at row 0 (not the pad byte after the last, nor the
    // VDATs after it); ILBM rows one after another.
    const std::uint32_t start = std::uint32_t(p.file.size() - pixels.size() + 8);
    const int shown = planesShown(c.planes);
    std::uint32_t end = start;
    if (vdat)
        for (int plane = 0; plane < shown; ++plane) {
            const std::uint32_t size = be32At(p.file, end + 4);
            end += 8 + size + (plane + 1 < shown ? size % 2 : 0);
        }
    for (int y = 0; y < c.height; ++y) {
        if (c.store == Store::Acbm)
            end = start + std::uint32_t(((shown - 1) * c.height + y + 1) * prb);
        else if (!vdat)
            end += std::uint32_t(c.store == Store::RowsRle
                                     ? iff::byteRun1(stored[std::size_t(y)]).size()
                                     : stored[std::size_t(y)].size());
        p.asked.push_back(end);
    }
    return p;
}

constexpr std::uint32_t kHam = iff::kCamgHam;
constexpr std::uint32_t kEhb = iff::kCamgHalfBrite;

// name, store, width, height, planes, mask, camg, colours
const Case kCases[] = {
    {"AcbmOnePlane", Store::Acbm, 33, 3, 1, false, 0, 2},
    {"AcbmFivePlanesMask", Store::Acbm, 17, 4, 5, true, 0, 32},
    {"AcbmHalfBrite", Store::Acbm, 11, 3, 6, false, kEhb, 32},
    {"AcbmHam6", Store::Acbm, 20, 3, 6, false, kHam, 16},
    {"AcbmDeep48", Store::Acbm, 9, 3, 48, false, 0, 0},
    {"AcbmDeep32", Store::Acbm, 8, 3, 32, false, 0, 0},
    {"VdatFourPlanes", Store::Vdat, 19, 5, 4, false, 0, 16},
    {"VdatOddChunksMask", Store::VdatOdd, 40, 4, 3, true, 0, 8},
    {"VdatHam8", Store::VdatOdd, 17, 3, 8, false, kHam, 64},
    {"VdatDeep64", Store::Vdat, 7, 2, 64, false, 0, 0},
    {"Deep32Rle", Store::RowsRle, 13, 3, 32, false, 0, 0},
    {"Deep48Mask", Store::Rows, 10, 3, 48, true, 0, 0},
    {"Deep64", Store::Rows, 17, 2, 64, false, 0, 0},
};

class PlaneStoresTest : public HostTest,
                        public ::testing::WithParamInterface<std::tuple<Case, Delivery>> {};

// Row by row first, so that the host's valid count after each step shows what that row asked
// for; then the whole page, twice.
TEST_P(PlaneStoresTest, RowsThenPageGiveThePicture) {
    const Case& c = std::get<0>(GetParam());
    const Delivery delivery = std::get<1>(GetParam());
    const Picture p = make(c);
    const auto opened = open(plugIn, p.file, delivery);
    ASSERT_EQ(opened->answer, IDP_OK);

    const Rows rows = decodeRows(plugIn, opened->handle, &opened->file);
    ASSERT_EQ(rows.startAnswer, IDP_OK);
    EXPECT_EQ(rows.answers, std::vector<std::int32_t>(p.rows.size(), IDP_OK));
    EXPECT_EQ(rows.rows, p.rows);
    if (delivery != Delivery::WholeFile) {
        EXPECT_EQ(rows.validAfter, p.asked) << "bytes asked for by each step";
    }

    for (int pass = 0; pass < 2; ++pass) {
        const Page page = decodePage(plugIn, opened->handle);
        ASSERT_EQ(page.answer, IDP_OK);
        EXPECT_EQ(host::get16(page.block.data(), 14), unsigned(p.bitCount));
        EXPECT_EQ(get32(page.block.data(), 32) * 4, p.table.size());
        EXPECT_EQ(slice(page.block, 40, p.table.size()), p.table) << "colour table";
        const std::size_t pixels = 40 + p.table.size();
        ASSERT_GE(page.block.size(), pixels + p.stride * p.rows.size());
        for (std::size_t r = 0; r < p.rows.size(); ++r)
            EXPECT_EQ(slice(page.block, pixels + (p.rows.size() - 1 - r) * p.stride, p.stride),
                      p.rows[r])
                << "row " << r;
    }
}

std::string caseName(const ::testing::TestParamInfo<PlaneStoresTest::ParamType>& info) {
    return std::string(std::get<0>(info.param).name) +
           (std::get<1>(info.param) == Delivery::WholeFile ? "_WholeFile" : "_Arriving");
}

INSTANTIATE_TEST_SUITE_P(Pictures, PlaneStoresTest,
                         ::testing::Combine(::testing::ValuesIn(kCases),
                                            ::testing::Values(Delivery::WholeFile,
                                                              Delivery::Arriving)),
                         caseName);

using PlaneStoresDamageTest = HostTest;

// Damage each store can carry: the page answers its code after the rows that were whole, and
// the same code comes from the first row-by-row step that meets it.
TEST_F(PlaneStoresDamageTest, DamagedFilesAnswerCodes) {
    const Picture acbm = make({"DamagedAcbm", Store::Acbm, 17, 4, 3, false, 0, 8});
    Bytes shortAbit = acbm.file;
    shortAbit[shortAbit.size() - 4 * 3 * 4 - 1] -= 1; // ABIT's size, one byte short
    const Picture vdat = make({"DamagedVdat", Store::Vdat, 17, 4, 3, false, 0, 8});
    const struct {
        const char* name;
        const Picture& picture;
        Bytes file;
        Delivery delivery;
        std::uint32_t limit;
        std::size_t rowsWhole;
        std::int32_t answer;
    } cases[] = {
        {"ABIT one byte short", acbm, shortAbit, Delivery::WholeFile, 0, 3, IDP_ERR_BAD_DATA},
        {"ACBM file cut in the last row", acbm, slice(acbm.file, 0, acbm.file.size() - 1),
         Delivery::WholeFile, 0, 3, IDP_ERR_READ},
        {"ACBM host refuses the last plane", acbm, acbm.file, Delivery::RefusePast,
         acbm.asked.front() - 1, 0, IDP_ERR_READ},
        {"VDAT file cut", vdat, slice(vdat.file, 0, vdat.file.size() - 1), Delivery::WholeFile, 0,
         0, IDP_ERR_READ},
        {"VDAT host refuses the last word", vdat, vdat.file, Delivery::RefusePast,
         vdat.asked.front() - 1, 0, IDP_ERR_READ},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Picture& p = c.picture;
        const auto opened = open(plugIn, c.file, c.delivery, c.limit);
        ASSERT_EQ(opened->answer, IDP_OK);
        const Page page = decodePage(plugIn, opened->handle);
        EXPECT_EQ(page.answer, c.answer);
        const std::size_t pixels = 40 + p.table.size();
        ASSERT_GE(page.block.size(), pixels + p.stride * p.rows.size());
        for (std::size_t r = 0; r < c.rowsWhole; ++r)
            EXPECT_EQ(slice(page.block, pixels + (p.rows.size() - 1 - r) * p.stride, p.stride),
                      p.rows[r])
                << "row " << r;
        const Rows rows = decodeRows(plugIn, opened->handle);
        ASSERT_EQ(rows.startAnswer, IDP_OK);
        ASSERT_GT(rows.answers.size(), c.rowsWhole);
        EXPECT_EQ(rows.answers[c.rowsWhole], c.answer);
    }
}

} // namespace
