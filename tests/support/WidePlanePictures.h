// Bitplane pictures whose planes are wider than an 8-bit index: direct colour (DCOL, and a
// multiple of three planes), 48 and 64 planes in the 16-bit writers' order, and 9 to 16 planes
// through a long colour map or as grey. The colour every pixel must show is worked out here from
// the values put into the planes, scaled as (v * 255 + m / 2) / m with m = 2^bits - 1.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/IffBuilder.h"
#include "support/TrueColourPictures.h"

namespace wideplanes {

using iff::Bytes;
using iff::Rgb;
using truecolour::Picture;

inline std::uint8_t scaled(std::uint32_t v, int bits) {
    const std::uint32_t most = (1u << bits) - 1u;
    return std::uint8_t((v * 255u + most / 2) / most);
}

// A 16-bit value as the 48- and 64-plane writers put it in a component's 16 planes: the high
// byte in the first eight, lowest plane first, then the low byte.
inline std::uint64_t ilbm64Planes(std::uint32_t v) { return (v >> 8 | (v & 0xFFu) << 8) & 0xFFFFu; }

// Stored rows of `planes` planes, plane k holding bit k of each pixel's value, and a mask plane
// after them where `mask` (0/1 a pixel) is given.
inline std::vector<Bytes> planeRows(int width, int height, int planes,
                                    const std::vector<std::uint64_t>& values,
                                    const std::vector<std::uint8_t>& mask = {}) {
    const int prb = iff::planeRowBytes(width);
    const int stored = planes + (mask.empty() ? 0 : 1);
    std::vector<Bytes> rows;
    for (int y = 0; y < height; ++y) {
        Bytes row(std::size_t(prb * stored), 0);
        for (int x = 0; x < width; ++x) {
            const std::size_t i = std::size_t(y * width + x);
            for (int k = 0; k < stored; ++k) {
                const bool set = k < planes ? ((values[i] >> k) & 1u) != 0 : mask[i] != 0;
                if (set)
                    row[std::size_t(k * prb + x / 8)] |= std::uint8_t(0x80 >> (x % 8));
            }
        }
        rows.push_back(row);
    }
    return rows;
}

enum class Reading { Direct, Ilbm64, Mapped, Grey };

// How a picture's planes hold colour, and the chunks it has before its pixels.
struct Layout {
    std::string name;
    int planes;
    Reading reading;
    int bits[3] = {}; // Direct: red, green, blue, each lowest plane first
    bool dcol = false;
    int mapEntries = 0; // a CMAP of this many colours
};

inline std::vector<Layout> layouts() {
    std::vector<Layout> all = {
        {"dcol_5_6_4", 15, Reading::Direct, {5, 6, 4}, true},
        {"dcol_2_2_2_over_a_map", 6, Reading::Direct, {2, 2, 2}, true, 64},
        {"dcol_16_16_16", 48, Reading::Direct, {16, 16, 16}, true},
        {"dcol_1_1_1", 3, Reading::Direct, {1, 1, 1}, true},
        {"planes48", 48, Reading::Ilbm64},
        {"planes64", 64, Reading::Ilbm64},
        {"planes9_map300", 9, Reading::Mapped, {}, false, 300},
        {"planes12_map300", 12, Reading::Mapped, {}, false, 300},
        {"planes12_map16", 12, Reading::Mapped, {}, false, 16},
        {"planes16_map257", 16, Reading::Mapped, {}, false, 257},
    };
    for (const int planes : {9, 12, 15, 18, 21, 27, 30, 33, 36, 45}) {
        const int k = planes / 3;
        all.push_back({"planes" + std::to_string(planes), planes, Reading::Direct, {k, k, k}});
    }
    for (const int planes : {10, 11, 13, 14, 16})
        all.push_back({"planes" + std::to_string(planes) + "_grey", planes, Reading::Grey});
    return all;
}

inline std::vector<Rgb> mapOf(const Layout& l) {
    std::vector<Rgb> map;
    for (int i = 0; i < l.mapEntries; ++i)
        map.push_back({std::uint8_t(i), std::uint8_t(i >> 8 | 0x40), std::uint8_t(255 - i)});
    return map;
}

inline Bytes chunksOf(const Layout& l) {
    Bytes chunks;
    if (l.mapEntries > 0)
        iff::append(chunks, iff::cmap(mapOf(l)));
    if (l.dcol)
        iff::append(chunks, iff::chunk("DCOL", {std::uint8_t(l.bits[0]), std::uint8_t(l.bits[1]),
                                                std::uint8_t(l.bits[2]), 0}));
    return chunks;
}

// A picture's plane values and the colours they show.
struct Content {
    std::vector<std::uint64_t> values;
    std::vector<Rgb> pixels;
};

// Bands four pixels wide (so ByteRun1 rows hold runs) and a third of the pixels random; mapped
// indices now and then past the map.
inline Content contentOf(const Layout& l, int width, int height, std::uint32_t seed) {
    iff::Random random(seed);
    const std::vector<Rgb> map = mapOf(l);
    Content c;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const auto sample = [&](int bits) {
                const std::uint32_t r = random.next();
                const std::uint32_t v = r % 3 == 0 ? r >> 5 : std::uint32_t(x / 4 * 37 + y * 11);
                return v & ((1u << bits) - 1u);
            };
            std::uint64_t value = 0;
            Rgb shown{};
            switch (l.reading) {
            case Reading::Direct: {
                const std::uint32_t r = sample(l.bits[0]), g = sample(l.bits[1]),
                                    b = sample(l.bits[2]);
                value =
                    r | std::uint64_t(g) << l.bits[0] | std::uint64_t(b) << (l.bits[0] + l.bits[1]);
                shown = {scaled(r, l.bits[0]), scaled(g, l.bits[1]), scaled(b, l.bits[2])};
                break;
            }
            case Reading::Ilbm64: {
                const std::uint32_t r = sample(16), g = sample(16), b = sample(16), a = sample(16);
                value = ilbm64Planes(r) | ilbm64Planes(g) << 16 | ilbm64Planes(b) << 32;
                if (l.planes == 64)
                    value |= ilbm64Planes(a) << 48;
                shown = {scaled(r, 16), scaled(g, 16), scaled(b, 16)};
                break;
            }
            case Reading::Mapped: {
                const std::uint32_t pick = random.next();
                const std::uint32_t index =
                    pick % 4 == 0 ? sample(l.planes) : pick / 4 % std::uint32_t(l.mapEntries + 8);
                value = index & ((1u << l.planes) - 1u);
                shown = value < map.size() ? map[std::size_t(value)] : Rgb{0, 0, 0};
                break;
            }
            case Reading::Grey: {
                const std::uint32_t v = sample(l.planes);
                value = v;
                shown = {scaled(v, l.planes), scaled(v, l.planes), scaled(v, l.planes)};
                break;
            }
            }
            c.values.push_back(value);
            c.pixels.push_back(shown);
        }
    return c;
}

enum class Storage { Rows, Runs, Acbm, Vdat };

// The picture stored one way; for ILBM rows, where each row's bytes end. ACBM and VDAT store
// every plane (VDAT cannot hold a mask plane here).
inline Picture pictureOf(const Layout& l, int width, int height, Storage storage, bool mask,
                         std::uint32_t seed) {
    const Content content = contentOf(l, width, height, seed);
    std::vector<std::uint8_t> maskBits;
    iff::Random random(seed ^ 0x5A5Au);
    if (mask)
        for (int i = 0; i < width * height; ++i)
            maskBits.push_back(std::uint8_t(random.next() & 1u));
    const std::vector<Bytes> rows = planeRows(width, height, l.planes, content.values, maskBits);
    Picture p;
    p.name = l.name + "_" + std::to_string(width) + "x" + std::to_string(height) +
             (storage == Storage::Runs   ? "_rle"
              : storage == Storage::Acbm ? "_acbm"
              : storage == Storage::Vdat ? "_vdat"
                                         : "") +
             (mask ? "_mask" : "");
    p.width = width;
    p.height = height;
    p.pixels = content.pixels;
    const unsigned compression = storage == Storage::Runs ? 1 : storage == Storage::Vdat ? 2 : 0;
    const Bytes header = iff::cat({iff::bmhd(unsigned(width), unsigned(height), unsigned(l.planes),
                                             mask ? 1 : 0, compression),
                                   chunksOf(l)});
    Bytes data;
    if (storage == Storage::Acbm) {
        p.file = iff::form(
            "ACBM",
            {header, iff::chunk("ABIT", iff::contiguousPlanes(rows, iff::planeRowBytes(width)))});
        return p;
    }
    if (storage == Storage::Vdat) {
        p.file = iff::form("ILBM", {header, iff::verticalRunsBody(rows, width, l.planes)});
        return p;
    }
    std::vector<std::uint32_t> ends;
    for (const Bytes& row : rows) {
        iff::append(data, storage == Storage::Runs ? iff::byteRun1(row) : row);
        ends.push_back(std::uint32_t(data.size()));
    }
    p.file = iff::form("ILBM", {header, iff::chunk("BODY", data)});
    p.dataStart = std::uint32_t(12 + header.size() + 8);
    for (const std::uint32_t end : ends)
        p.rowEnds.push_back(p.dataStart + end);
    return p;
}

// Every layout as ILBM rows, plain and ByteRun1, at an odd size; some with a mask plane, and a
// few wider than the kernels' strips of 256 pixels.
inline std::vector<Picture> catalogue() {
    std::vector<Picture> all;
    std::uint32_t seed = 1;
    for (const Layout& l : layouts()) {
        all.push_back(pictureOf(l, 19, 3, Storage::Rows, false, seed++));
        all.push_back(pictureOf(l, 19, 3, Storage::Runs, l.planes % 2 == 1, seed++));
    }
    for (const Layout& l : layouts())
        if (l.name == "dcol_5_6_4" || l.name == "planes48" || l.name == "planes12_map300" ||
            l.name == "planes13_grey" || l.name == "planes27")
            all.push_back(pictureOf(l, 261, 2, Storage::Runs, false, seed++));
    return all;
}

} // namespace wideplanes
