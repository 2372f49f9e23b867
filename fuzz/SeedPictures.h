// Small pictures of every kind the plug-in reads, built with the project's IFF builder, and
// headers that claim far more than their files hold: the seed corpus of the fuzz targets.
#pragma once

#include <string>
#include <vector>

#include "tests/support/IffBuilder.h"

namespace seeds {

using iff::Bytes;

struct Picture {
    std::string name;
    Bytes file;
};

// Pixel values with runs and scattered noise, so that ByteRun1 rows hold both kinds of run.
inline std::vector<std::uint32_t> values(int width, int height, int bits, std::uint32_t seed) {
    iff::Random random(seed);
    const std::uint32_t mask = bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1u;
    std::vector<std::uint32_t> v(std::size_t(width * height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::uint32_t r = random.next();
            v[std::size_t(y * width + x)] =
                (r % 4 == 0 ? r >> 3 : std::uint32_t(x / 4 + 3 * y) * 0x01010101u) & mask;
        }
    return v;
}

inline std::vector<iff::Rgb> colours(int count, std::uint32_t seed) {
    iff::Random random(seed);
    std::vector<iff::Rgb> c;
    for (int i = 0; i < count; ++i) {
        const std::uint32_t r = random.next();
        c.push_back({std::uint8_t(r), std::uint8_t(r >> 8), std::uint8_t(r >> 16)});
    }
    return c;
}

inline std::vector<std::uint8_t> maskBits(int width, int height, std::uint32_t seed) {
    iff::Random random(seed);
    std::vector<std::uint8_t> m(std::size_t(width * height));
    for (auto& bit : m)
        bit = std::uint8_t(random.next() & 1);
    return m;
}

struct Layout {
    int width;
    int height;
    int planes;
    unsigned masking = 0;
    bool compressed = false;
    bool chunky = false;
    const char* group = "FORM";
};

// A BMHD picture whose chunks before BODY are `extra` (CMAP, CAMG, anything else).
inline Bytes picture(const Layout& l, const std::vector<Bytes>& extra, std::uint32_t seed) {
    const int valueBits = l.chunky ? 8 : l.planes;
    const std::vector<std::uint32_t> v = values(l.width, l.height, valueBits, seed);
    std::vector<Bytes> rows;
    if (l.chunky) {
        std::vector<std::uint8_t> px(v.begin(), v.end());
        rows = iff::chunkyRows(l.width, l.height, px);
        if (l.masking == 1) // a chunky mask is one plane row after the row's bytes
            for (std::size_t y = 0; y < rows.size(); ++y)
                iff::append(rows[y], Bytes(std::size_t(iff::planeRowBytes(l.width)), 0xA5));
    } else {
        rows = iff::planarRows(l.width, l.height, l.planes, v,
                               l.masking == 1 ? maskBits(l.width, l.height, seed)
                                              : std::vector<std::uint8_t>{});
    }
    Bytes content = iff::id(l.chunky ? "PBM " : "ILBM");
    iff::append(content, iff::bmhd(unsigned(l.width), unsigned(l.height), unsigned(l.planes),
                                   l.masking, l.compressed ? 1u : 0u));
    for (const Bytes& chunk : extra)
        iff::append(content, chunk);
    iff::append(content, iff::body(rows, l.compressed));
    return iff::cat({iff::id(l.group), iff::be32(std::uint32_t(content.size())), content});
}

inline Bytes withCmap(int count, std::uint32_t seed) { return iff::cmap(colours(count, seed)); }

// Hand-made ByteRun1 rows for a 1-plane picture 32 pixels wide (4 bytes a row): a no-op
// control, a replicate run cut at the row end, and a literal and a replicate run together.
inline Bytes byteRun1Edges() {
    const Bytes body = {0x80, 0x03, 0xAA, 0xBB, 0xCC, 0xDD, 0xF9,
                        0x55, 0x01, 0x12, 0x34, 0xFF, 0x56};
    return iff::form("ILBM", {iff::bmhd(32, 3, 1, 0, 1), withCmap(2, 9), iff::chunk("BODY", body)});
}

// Two planes of 2 bytes: one replicate run fills both plane rows of every stored row.
inline Bytes runAcrossPlanes() {
    const Bytes body = {0xFD, 0xFF, 0xFD, 0x0F, 0x80, 0x03, 1, 2, 3, 4};
    return iff::form("ILBM", {iff::bmhd(16, 3, 2, 0, 1), withCmap(4, 3), iff::chunk("BODY", body)});
}

inline Bytes cimg(bool withBmhd) {
    const Bytes rgba = iff::chunk("RGBA", Bytes(6 * 4 * 4, 0x7F));
    std::vector<Bytes> chunks;
    if (withBmhd)
        chunks.push_back(iff::bmhd(6, 4, 8));
    chunks.push_back(iff::tbhd(6, 4, 0));
    Bytes content = iff::id("CIMG");
    for (const Bytes& c : chunks)
        iff::append(content, c);
    iff::append(content, iff::group("FOR4", "TBMP", {rgba}));
    return iff::cat({iff::id("FOR4"), iff::be32(std::uint32_t(content.size())), content});
}

// A FOR4 file with groups the walk skips whole before the picture's own chunks.
inline Bytes nestedGroups() {
    const Bytes skippedFor4 = iff::group("FOR4", "TBMP", {iff::chunk("ANNO", Bytes(3, 'x'))});
    const Bytes otherFor4 = iff::group("FOR4", "XXXX", {iff::chunk("DATA", Bytes(4, 1))});
    const Bytes nestedForm = iff::form("ILBM", {iff::bmhd(99, 99, 3), iff::chunk("BODY", {})});
    return picture(
        {9, 3, 3, 0, true, false, "FOR4"},
        {iff::chunk("ANNO", Bytes(5, 'a')), skippedFor4, otherFor4, nestedForm, withCmap(8, 4)},
        21);
}

// Every kind of picture the walk and the decoder know, each small.
inline std::vector<Picture> pictures() {
    std::vector<Picture> all;
    for (int planes = 1; planes <= 8; ++planes)
        all.push_back({"palette-p" + std::to_string(planes),
                       picture({9 + 4 * planes, 3, planes, 0, planes % 2 == 1},
                               {withCmap(1 << planes, std::uint32_t(planes)), iff::camg(0)},
                               std::uint32_t(planes))});
    all.push_back({"grey-ramp", picture({12, 3, 4}, {}, 5)});
    all.push_back({"ehb", picture({20, 3, 6, 0, true},
                                  {withCmap(32, 6), iff::camg(iff::kCamgHalfBrite)}, 6)});
    all.push_back({"ham6", picture({21, 3, 6}, {withCmap(16, 7), iff::camg(iff::kCamgHam)}, 7)});
    all.push_back(
        {"ham8-rle", picture({19, 3, 8, 0, true}, {withCmap(64, 8), iff::camg(iff::kCamgHam)}, 8)});
    all.push_back({"ham6-mask", picture({10, 2, 6, 1}, {iff::camg(iff::kCamgHam)}, 9)});
    all.push_back({"rgb24", picture({7, 3, 24}, {}, 10)});
    all.push_back({"rgb24-rle-cmap", picture({18, 2, 24, 0, true}, {withCmap(4, 11)}, 11)});
    all.push_back({"pbm", picture({11, 3, 8, 0, true, true}, {withCmap(256, 12)}, 12)});
    all.push_back({"pbm-plain", picture({6, 3, 8, 0, false, true}, {withCmap(16, 13)}, 13)});
    all.push_back({"pbm-mask", picture({9, 2, 8, 1, false, true}, {withCmap(8, 14)}, 14)});
    all.push_back({"pbm-ham8", picture({7, 2, 8, 0, true, true},
                                       {withCmap(64, 15), iff::camg(iff::kCamgHam)}, 15)});
    all.push_back({"pbm-ham6", picture({9, 2, 6, 0, false, true},
                                       {withCmap(16, 29), iff::camg(iff::kCamgHam)}, 29)});
    all.push_back({"pbm-p1", picture({5, 2, 1, 0, false, true}, {}, 16)});
    all.push_back({"mask-p4-rle", picture({20, 3, 4, 1, true}, {withCmap(16, 17)}, 17)});
    all.push_back({"mask-p1", picture({17, 2, 1, 1}, {withCmap(2, 18)}, 18)});
    all.push_back({"masking2", picture({8, 2, 3, 2}, {withCmap(8, 19)}, 19)});
    all.push_back({"byterun1-edges", byteRun1Edges()});
    all.push_back({"run-across-planes", runAcrossPlanes()});
    all.push_back({"cimg", cimg(false)});
    all.push_back({"cimg-bmhd", cimg(true)});
    all.push_back({"for4-nested", nestedGroups()});
    all.push_back({"cmap-ragged", picture({6, 2, 6}, {iff::chunk("CMAP", Bytes(100, 0x42))}, 20)});
    all.push_back({"camg-empty", picture({6, 2, 2}, {iff::chunk("CAMG", {})}, 22)});
    all.push_back(
        {"chunk-after-body", iff::cat({picture({4, 1, 2}, {}, 23), iff::camg(iff::kCamgHam)})});
    all.push_back({"width0", picture({0, 5, 4}, {withCmap(16, 24)}, 24)});
    all.push_back({"width1", picture({1, 2, 1}, {}, 25)});
    all.push_back({"planes32", picture({3, 2, 32}, {}, 26)});
    all.push_back({"planes0", picture({5, 2, 0}, {}, 27)});
    return all;
}

// A header that claims a picture of `width` x `height` with a body of a few bytes.
inline Bytes claim(unsigned width, unsigned height, unsigned planes) {
    return iff::form("ILBM",
                     {iff::bmhd(width, height, planes), iff::chunk("BODY", Bytes(8, 0x5A))});
}

// Headers whose pictures are far larger than their files.
inline std::vector<Picture> claims() {
    return {{"claim-65535x65535-p24", claim(65535, 65535, 24)},
            {"claim-65535x65535-p8", claim(65535, 65535, 8)},
            {"claim-65535x65535-p1", claim(65535, 65535, 1)},
            {"claim-32768x65535-p8", claim(32768, 65535, 8)},
            {"claim-65535x1-p255", claim(65535, 1, 255)},
            {"claim-tbhd-huge",
             iff::group("FOR4", "CIMG",
                        {iff::tbhd(0xFFFFFFFFu, 0x80000000u, 1), iff::chunk("BODY", {})})}};
}

} // namespace seeds
