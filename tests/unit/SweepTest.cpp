// Damaged and hostile files over every path: every prefix of every test picture, every chunk
// size field bent, headers that claim huge pictures in tiny files. Each call answers a code from
// the result table, nothing is read that the host did not grant, and nothing stays allocated.
#include <gtest/gtest.h>

#include <string>

#include "platform/Win32.h"
#include "quorvane/Exports.h"
#include "support/HandWorkedPictures.h"
#include "support/LinePalettePictures.h"
#include "support/MayaBuilder.h"
#include "support/NativeHost.h"
#include "support/TrueColourPictures.h"
#include "unit/DecodeFixtures.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/allocator_interface.h>
#define QUORVANE_COUNTS_ALLOCATIONS 1
#endif
#endif

namespace {

using iff::Bytes;

std::size_t allocatedBytes() {
#ifdef QUORVANE_COUNTS_ALLOCATIONS
    return __sanitizer_get_current_allocated_bytes();
#else
    return 0;
#endif
}

bool isResultCode(IdpResult code) {
    for (IdpResult known :
         {IDP_OK, IDP_ERR_FAIL, IDP_ERR_UNSUPPORTED, IDP_ERR_READ, IDP_ERR_UNKNOWN_FORMAT,
          IDP_ERR_BAD_DATA, IDP_ERR_NO_PAGE, IDP_ERR_ABORTED})
        if (code == known)
            return true;
    return false;
}

struct Outcome {
    IdpResult open = IDP_ERR_FAIL;
    IdpResult decode = IDP_ERR_FAIL;
    IdpResult start = IDP_ERR_FAIL;
    IdpResult lastStep = IDP_OK;
};

// Opens, describes, decodes whole and row by row, and closes; the memory in use afterwards must
// be what it was before.
Outcome exercise(const Bytes& file, NativeHost::Delivery delivery) {
    Outcome out;
    const std::size_t before = allocatedBytes();
    {
        NativeHost host(file, delivery);
        ImageHandle handle = nullptr;
        out.open = IDP_OpenImage(&host.source, &handle);
        EXPECT_TRUE(out.open == IDP_OK || out.open == IDP_ERR_UNKNOWN_FORMAT) << out.open;
        if (handle != nullptr) {
            PageInfo page{};
            EXPECT_EQ(IDP_GetPageInfo(handle, 0, &page), IDP_OK);
            DecodeParams params{};
            PageBitmap bitmap{};
            out.decode = IDP_PageDecode(handle, &params, &bitmap);
            EXPECT_TRUE(isResultCode(out.decode)) << out.decode;
            if (bitmap.dibHandle != nullptr)
                GlobalFree(bitmap.dibHandle);
            DecodeStartInfo info{};
            out.start = IDP_PageDecodeStart(handle, 0, &info);
            EXPECT_TRUE(isResultCode(out.start)) << out.start;
            for (std::int32_t row = 0; out.start == IDP_OK && row <= info.height; ++row) {
                RowBand band{};
                out.lastStep = IDP_PageDecodeStep(handle, &band);
                EXPECT_TRUE(isResultCode(out.lastStep)) << out.lastStep;
                if (out.lastStep != IDP_OK)
                    break;
            }
            EXPECT_EQ(IDP_PageDecodeStop(handle), IDP_OK);
            EXPECT_EQ(IDP_CloseImage(handle), IDP_OK);
        }
    }
    EXPECT_EQ(allocatedBytes(), before) << "memory left allocated after close";
    return out;
}

void sweepPrefixes(const std::string& name, const Bytes& file, int height) {
    SCOPED_TRACE(name);
    for (std::size_t cut = 0; cut < file.size(); ++cut) {
        const Bytes prefix(file.begin(), file.begin() + long(cut));
        const Outcome out = exercise(prefix, NativeHost::Delivery::Exact);
        ASSERT_FALSE(out.decode == IDP_OK && out.lastStep == IDP_OK && height > 0)
            << "a picture cut at " << cut << " decoded whole";
    }
    EXPECT_EQ(exercise(file, NativeHost::Delivery::Exact).decode, IDP_OK);
}

// The bytes a whole decode of `file` asks for: every shorter prefix must fail, every longer one
// decode whole (trailing bytes, such as a zlib checksum or a last row's padding, are not needed).
std::uint32_t bytesNeeded(const Bytes& file) {
    NativeHost host(file, NativeHost::Delivery::Exact);
    ImageHandle handle = nullptr;
    EXPECT_EQ(IDP_OpenImage(&host.source, &handle), IDP_OK);
    DecodeParams params{};
    PageBitmap bitmap{};
    EXPECT_EQ(IDP_PageDecode(handle, &params, &bitmap), IDP_OK);
    GlobalFree(bitmap.dibHandle);
    IDP_CloseImage(handle);
    return host.granted;
}

TEST(Sweep, EveryPrefixOfEveryFamilyPicture) {
    for (const handworked::Picture& p : handworked::all()) {
        SCOPED_TRACE(p.name);
        const std::uint32_t needed = bytesNeeded(p.file);
        for (std::size_t cut = 0; cut < p.file.size(); ++cut) {
            const Bytes prefix(p.file.begin(), p.file.begin() + long(cut));
            const Outcome out = exercise(prefix, NativeHost::Delivery::Exact);
            ASSERT_EQ(out.decode == IDP_OK, cut >= needed) << "cut at " << cut;
        }
    }
}

TEST(Sweep, EveryPrefixOfEveryPicture) {
    for (const fixtures::Picture& p : fixtures::all())
        sweepPrefixes(p.name, p.file, p.height);
    for (const linepal::Picture& p : linepal::pictures())
        sweepPrefixes(p.name, p.file, p.height);
}

// A true-colour picture decodes whole exactly when the file holds the last byte its rows need.
TEST(Sweep, EveryPrefixOfEveryTrueColourPicture) {
    for (const truecolour::Picture& p : truecolour::catalogue()) {
        SCOPED_TRACE(p.name);
        for (std::size_t cut = 0; cut < p.file.size(); ++cut) {
            const Bytes prefix(p.file.begin(), p.file.begin() + long(cut));
            const Outcome out = exercise(prefix, NativeHost::Delivery::Exact);
            // Steps go one past the last row, which answers IDP_ERR_FAIL after a whole picture.
            const bool whole = out.decode == IDP_OK && out.lastStep == IDP_ERR_FAIL;
            ASSERT_EQ(whole, cut >= p.rowEnds.back()) << "cut at " << cut;
        }
    }
}

// Small Maya pictures of every tile coding and order, Z buffers and an odd-sized chunk.
std::vector<maya::File> mayaFiles() {
    using maya::Order;
    return {
        maya::file(maya::image(5, 3, 3, 1, 31), maya::tiling(2, 2)),
        maya::file(maya::image(4, 4, 4, 2, 32), maya::tiling(4, 2, false, Order::Reversed, true)),
        maya::file(maya::image(6, 5, 3, 2, 33),
                   maya::tiling(3, 5, true, Order::Scattered, false, "Ann")),
        maya::file(maya::image(3, 7, 4, 1, 34), maya::tiling(3, 2, true, Order::Maya, true)),
    };
}

TEST(Sweep, EveryPrefixOfEveryMayaPicture) {
    for (const maya::File& f : mayaFiles()) {
        for (std::size_t cut = 0; cut < f.bytes.size(); ++cut) {
            const Bytes prefix(f.bytes.begin(), f.bytes.begin() + long(cut));
            const Outcome out = exercise(prefix, NativeHost::Delivery::Exact);
            // Past the last tile's pixels only padding and Z buffers are cut, which the
            // decode does not need.
            if (cut < f.needed)
                ASSERT_FALSE(out.decode == IDP_OK && out.lastStep == IDP_OK)
                    << "a picture cut at " << cut << " decoded whole";
        }
        EXPECT_EQ(exercise(f.bytes, NativeHost::Delivery::Exact).decode, IDP_OK);
    }
}

// File offsets of the group's size and of every chunk size field inside it, nested groups too;
// chunks are padded to `alignment` bytes.
void collectSizeFields(const Bytes& file, std::size_t from, std::size_t to,
                       std::vector<std::size_t>& offsets, std::size_t alignment = 2) {
    std::size_t pos = from;
    while (pos + 8 <= to) {
        offsets.push_back(pos + 4);
        const std::string id(file.begin() + long(pos), file.begin() + long(pos + 4));
        const std::size_t size = std::size_t(file[pos + 4]) << 24 | file[pos + 5] << 16 |
                                 file[pos + 6] << 8 | file[pos + 7];
        const std::size_t end = pos + 8 + size;
        if (end > to)
            break;
        if (id == "FORM" || id == "FOR4" || id == "CAT ")
            collectSizeFields(file, pos + 12, end, offsets, alignment);
        else if (id == "BODY" && size >= 8 && std::memcmp(&file[pos + 8], "VDAT", 4) == 0)
            collectSizeFields(file, pos + 8, end, offsets); // compression 2: VDAT sub-chunks
        pos = end + (alignment - size % alignment) % alignment;
    }
}

TEST(Sweep, EveryChunkSizeFieldBent) {
    const std::vector<fixtures::Picture> all = fixtures::all();
    std::vector<Bytes> files;
    for (std::size_t i = 0; i < all.size(); i += 9)
        files.push_back(all[i].file);
    for (const linepal::Picture& p : linepal::pictures())
        files.push_back(p.file);
    // A skipped chunk with an odd size (and its pad byte), and a nested group.
    files.push_back(iff::form("ILBM", {iff::bmhd(9, 2, 3), iff::chunk("ANNO", Bytes(5, 'a')),
                                       iff::cmap({{1, 2, 3}, {4, 5, 6}}),
                                       iff::form("ILBM", {iff::chunk("ANNO", Bytes(2))}),
                                       iff::body({Bytes(6, 0x5A), Bytes(6, 0xA5)}, false)}));
    for (const truecolour::Picture& p : truecolour::catalogue())
        files.push_back(p.file);
    for (const maya::File& f : mayaFiles())
        files.push_back(f.bytes);
    const std::vector<handworked::Picture> relatives = handworked::all();
    for (std::size_t i = 0; i < relatives.size(); i += 4)
        files.push_back(relatives[i].file);
    for (const Bytes& file : files) {
        std::vector<std::size_t> offsets;
        const bool maya = std::equal(file.begin() + 8, file.begin() + 12, "CIMG");
        collectSizeFields(file, 0, file.size(), offsets, maya ? 4 : 2);
        ASSERT_GE(offsets.size(), 3u);
        for (const std::size_t at : offsets) {
            const std::uint32_t size = std::uint32_t(file[at]) << 24 | file[at + 1] << 16 |
                                       file[at + 2] << 8 | file[at + 3];
            for (const std::uint32_t bent : {0u, 3u, size - 1, size + 1, 0xFFFFFFFFu}) {
                SCOPED_TRACE("size field at " + std::to_string(at) + " set to " +
                             std::to_string(bent));
                Bytes damaged = file;
                const Bytes field = iff::be32(bent);
                std::copy(field.begin(), field.end(), damaged.begin() + long(at));
                exercise(damaged, NativeHost::Delivery::Exact);
                exercise(damaged, NativeHost::Delivery::WholeFile);
            }
        }
    }
}

// A Maya picture far larger than its one run-length tile of one colour.
Bytes mayaClaim(std::uint32_t width, std::uint32_t height, int tileWidth, int tileHeight) {
    const std::uint32_t pixels = std::uint32_t(tileWidth * tileHeight);
    Bytes planes;
    for (int plane = 0; plane < 3; ++plane)
        for (std::uint32_t left = pixels; left > 0; left -= std::min(left, 128u))
            iff::append(planes, Bytes{std::uint8_t(0x80 | (std::min(left, 128u) - 1)), 0x60});
    const Bytes tile = maya::rgba({0, 0, tileWidth - 1, tileHeight - 1}, planes);
    return maya::group(
        "CIMG", {maya::tbhd(width, height, maya::kRgb, 1, 1, 1), maya::group("TBMP", {tile})});
}

// Headers whose claims the file cannot back: the decode refuses what it cannot size, and a
// claim it can size costs only the block it attempts, freed again on failure.
TEST(Sweep, HostileHeaders) {
    const Bytes tinyBody = iff::chunk("BODY", Bytes(6, 0x11));
    const struct {
        const char* name;
        Bytes file;
        IdpResult decode;
    } cases[] = {
        {"65535 square, 1 plane", iff::form("ILBM", {iff::bmhd(65535, 65535, 1), tinyBody}),
         IDP_ERR_READ},
        {"65535 square, 8 planes", iff::form("ILBM", {iff::bmhd(65535, 65535, 8), tinyBody}),
         IDP_ERR_BAD_DATA},
        {"65535 square, 24 planes", iff::form("ILBM", {iff::bmhd(65535, 65535, 24), tinyBody}),
         IDP_ERR_BAD_DATA},
        {"65535 square, HAM8",
         iff::form("ILBM", {iff::bmhd(65535, 65535, 8), iff::camg(iff::kCamgHam), tinyBody}),
         IDP_ERR_BAD_DATA},
        {"65535 square, chunky", iff::form("PBM ", {iff::bmhd(65535, 65535, 8, 0, 1), tinyBody}),
         IDP_ERR_BAD_DATA},
        {"65535 wide, 1 row, 24 planes, compressed",
         iff::form("ILBM", {iff::bmhd(65535, 1, 24, 1, 1), tinyBody}), IDP_ERR_READ},
        {"width 0", iff::form("ILBM", {iff::bmhd(0, 3, 4), tinyBody}), IDP_OK},
        {"width 1", iff::form("ILBM", {iff::bmhd(1, 3, 4), iff::chunk("BODY", Bytes(24))}), IDP_OK},
        {"0 planes", iff::form("ILBM", {iff::bmhd(8, 2, 0), tinyBody}), IDP_ERR_BAD_DATA},
        {"32 planes", iff::form("ILBM", {iff::bmhd(4, 2, 32), tinyBody}), IDP_ERR_READ},
        {"255 planes and a mask", iff::form("ILBM", {iff::bmhd(4, 2, 255, 1), tinyBody}),
         IDP_ERR_UNSUPPORTED},
        {"RGFX 2^31 - 1 square",
         iff::form("RGFX", {handworked::rgfx::rghd(0x7FFFFFFF, 0x7FFFFFFF, 0x002, 2),
                            iff::chunk("RBOD", Bytes(8, 0x78))}),
         IDP_ERR_BAD_DATA},
        {"RGFX 20000 square, a stream of zeros",
         iff::form("RGFX", {handworked::rgfx::rghd(20000, 20000, 0x080, 2),
                            iff::chunk("RBOD", iff::cat({iff::be32(0), handworked::zlibStream(
                                                                           Bytes(4096, 0))}))}),
         IDP_ERR_READ}, // 3.2 GB of stored pixels take 3 MB of deflate at least
        {"RGFX 5000 square, a stream of zeros",
         iff::form("RGFX", {handworked::rgfx::rghd(5000, 5000, 0x100, 2),
                            iff::chunk("RBOD", iff::cat({iff::be32(0), handworked::zlibStream(
                                                                           Bytes(1 << 20, 0))}))}),
         IDP_ERR_READ}, // 1 KB of deflate, where 300 MB of stored pixels take 290 KB
        {"IMAG DYUV 65535 square",
         iff::form("IMAG", {handworked::cdi::ihdr(65535, 65535, 65535, 3, 8),
                            iff::chunk("IDAT", Bytes(6, 0x11))}),
         IDP_ERR_BAD_DATA},
        {"IMAG RL7 65535 wide",
         iff::form("IMAG", {handworked::cdi::ihdr(65535, 0, 300, 8, 8),
                            iff::chunk("IDAT", Bytes{0x81, 0})}),
         IDP_ERR_READ},
        {"CAT of HAM8 65535 square",
         iff::group(
             "CAT ", "ILBM",
             {iff::form("ILBM", {iff::bmhd(65535, 65535, 8), iff::camg(iff::kCamgHam), tinyBody})}),
         IDP_ERR_BAD_DATA},
        {"65535 square, 8 planes, ACBM",
         iff::form("ACBM", {iff::bmhd(65535, 65535, 8), iff::chunk("ABIT", Bytes(6))}),
         IDP_ERR_BAD_DATA},
        {"65535 x 1000, 1 plane, ACBM",
         iff::form("ACBM", {iff::bmhd(65535, 1000, 1), iff::chunk("ABIT", Bytes(6))}),
         IDP_ERR_READ},
        {"65535 square, 4 planes, VDAT",
         iff::form("ILBM", {iff::bmhd(65535, 65535, 4, 0, 2), tinyBody}), IDP_ERR_BAD_DATA},
        {"65535 x 1000, 1 plane, VDAT BODY past the end",
         iff::form("ILBM",
                   {iff::bmhd(65535, 1000, 1, 0, 2), iff::rawChunk("BODY", 0xFFFF, Bytes(6))}),
         IDP_ERR_READ},
        {"RGB8 65535 square", iff::form("RGB8", {iff::bmhd(65535, 65535, 25, 0, 4), tinyBody}),
         IDP_ERR_BAD_DATA},
        {"RGBN 16384 x 8192, three runs",
         iff::form("RGBN", {iff::bmhd(16384, 8192, 13, 0, 4), tinyBody}), IDP_ERR_READ},
        {"DEEP 65535 square",
         iff::form("DEEP", {iff::dgbl(65535, 65535, 1), iff::dpel(truecolour::rgba8()),
                            iff::chunk("DBOD", Bytes(6, 0x11))}),
         IDP_ERR_BAD_DATA},
        {"DEEP 16384 x 8192, a literal run past the data",
         iff::form("DEEP", {iff::dgbl(16384, 8192, 1), iff::dpel(truecolour::rgba8()),
                            iff::chunk("DBOD", Bytes(6, 0x11))}),
         IDP_ERR_READ},
        {"TVPP 16384 x 8192, deltas past the data",
         iff::form("TVPP",
                   {iff::dgbl(16384, 8192, 5), iff::dpel(truecolour::argb8()),
                    iff::tvdc(truecolour::deltaTable()), iff::chunk("DBOD", Bytes(6, 0x11))}),
         IDP_ERR_READ},
        {"Maya 65535 square", mayaClaim(65535, 65535, 1, 1), IDP_ERR_BAD_DATA},
        {"Maya 2^32 - 1 wide", mayaClaim(0xFFFFFFFFu, 1, 1, 1), IDP_ERR_BAD_DATA},
        {"Maya 20000 square, one tile of a row", mayaClaim(20000, 20000, 20000, 1), IDP_ERR_FAIL},
        {"Maya 20000 x 1000, one tile of a column", mayaClaim(20000, 1000, 1, 1000), IDP_OK},
        {"64 planes", iff::form("ILBM", {iff::bmhd(4, 2, 64), tinyBody}), IDP_ERR_READ},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome out = exercise(c.file, NativeHost::Delivery::Exact);
        EXPECT_EQ(out.open, IDP_OK);
        EXPECT_EQ(out.decode, c.decode);
    }
}

// A block the allocator cannot give: the decode answers a failure after its one attempt, hands
// over no block and leaves nothing behind. The test environment caps single allocations at
// 1 GiB; a 2-plane picture 65535 wide needs 256 bytes of file a row to claim 64 KiB rows.
TEST(Sweep, BlockThatCannotBeAllocated) {
#ifndef QUORVANE_COUNTS_ALLOCATIONS
    GTEST_SKIP() << "needs the sanitizer allocator's cap";
#else
    const std::uint32_t rows = 16385;
    const Bytes file = iff::form(
        "ILBM", {iff::bmhd(65535, rows, 2), iff::chunk("BODY", Bytes(std::size_t(rows) * 256))});
    const std::size_t before = allocatedBytes();
    {
        NativeHost host(file);
        const std::size_t hosted = allocatedBytes();
        ImageHandle handle = nullptr;
        ASSERT_EQ(IDP_OpenImage(&host.source, &handle), IDP_OK);
        EXPECT_LT(allocatedBytes() - hosted, std::size_t(1) << 16) << "the open sizes nothing";
        DecodeParams params{};
        PageBitmap bitmap{};
        const std::uint32_t attempts = globalMemoryBooks().attempts;
        EXPECT_EQ(IDP_PageDecode(handle, &params, &bitmap), IDP_ERR_FAIL);
        EXPECT_EQ(globalMemoryBooks().attempts, attempts + 1);
        EXPECT_GT(globalMemoryBooks().largest, std::size_t(1) << 30);
        EXPECT_EQ(bitmap.dibHandle, nullptr);
        IDP_CloseImage(handle);
    }
    EXPECT_EQ(allocatedBytes(), before);
#endif
}

} // namespace
