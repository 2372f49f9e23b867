// Pictures of every kind the plug-in decodes, with the bitmap they must give worked out here
// from the pixel values put into them: DIB rows, colour table, palette, sizes and file offsets.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "support/IffBuilder.h"
#include "support/PerBitReference.h"

namespace pictures {

using iff::Bytes;

struct Case {
    const char* name;
    bool chunky; // "PBM " instead of "ILBM"
    int width;
    int height;
    int planes;
    bool mask;
    bool rle;
    std::uint32_t camg; // 0: no CAMG chunk
    int colours;        // CMAP entries, 0: no CMAP chunk
    bool for4 = false;  // a "FOR4" group instead of "FORM"
};

struct Picture {
    Bytes file;
    int width = 0;
    int height = 0;
    int bitCount = 0;
    std::uint32_t stride = 0;
    std::uint32_t paletteCount = 0;
    Bytes table;                    // the block's colour table: paletteCount RGBQUADs
    Bytes startPalette;             // the entries PageDecodeStart writes
    std::vector<Bytes> rows;        // DIB rows, top first, stride bytes each
    std::vector<std::uint8_t> mask; // with a mask plane: a pixel's bit, 1 opaque, top row first
    std::uint32_t bodyStart = 0;
    std::vector<std::uint32_t> rowEnds; // file offset just after each stored row
    std::uint32_t blockSize = 0;        // the least the block may hold
    std::uint32_t leastBody = 0;        // fewer bytes after bodyStart are refused before any block
};

inline bool isHam(const Case& c) { return (c.camg & iff::kCamgHam) != 0; }

inline std::uint32_t seedOf(const char* name) {
    std::uint32_t seed = 2166136261u;
    for (const char* p = name; *p != 0; ++p)
        seed = (seed ^ std::uint8_t(*p)) * 16777619u;
    return seed;
}

// With Extra-Half-Brite the halves follow the map; a 6-plane picture whose map holds more than
// 32 entries shows the halves of entries 0 to 31 as 32 to 63, as the Amiga does.
inline Bytes rgbQuads(const std::vector<iff::Rgb>& colours, bool halfBrite,
                      bool halvesOfFirst32 = false) {
    const std::size_t kept = halvesOfFirst32 ? 32 : colours.size();
    Bytes out;
    for (std::size_t i = 0; i < kept; ++i)
        iff::append(out, Bytes{colours[i].b, colours[i].g, colours[i].r, 0});
    if (halfBrite && kept <= 128)
        for (std::size_t i = 0; i < kept; ++i)
            iff::append(out, Bytes{std::uint8_t(colours[i].b >> 1), std::uint8_t(colours[i].g >> 1),
                                   std::uint8_t(colours[i].r >> 1), 0});
    return out;
}

inline Bytes greyRamp(int planes) {
    const int count = 1 << std::min(planes, 8);
    Bytes out;
    for (int i = 0; i < count; ++i) {
        const auto grey = std::uint8_t(i * 255 / (count - 1));
        iff::append(out, Bytes{grey, grey, grey, 0});
    }
    return out;
}

// One row of a HAM picture from its pixel values (value in the low bits, code in the two above).
inline void hamRow(const std::uint32_t* px, int width, int planes,
                   const std::vector<iff::Rgb>& colours, std::uint8_t* out) {
    const int d = planes - 2;
    Bytes cmap;
    for (const iff::Rgb& c : colours)
        iff::append(cmap, Bytes{c.r, c.g, c.b});
    reference::Ham ham{d, cmap.data(), int(colours.size())};
    for (int x = 0; x < width; ++x)
        ham.step(px[x] & ((1u << d) - 1), (px[x] >> d) & 3u, out + 3 * x);
}

inline void dibRow(const Case& c, int bitCount, const std::uint32_t* px,
                   const std::vector<iff::Rgb>& colours, std::uint8_t* out) {
    if (isHam(c))
        return hamRow(px, c.width, c.planes, colours, out);
    for (int x = 0; x < c.width; ++x) {
        if (bitCount == 1) {
            if (px[x] & 1)
                out[x / 8] |= std::uint8_t(0x80 >> (x % 8));
        } else if (bitCount == 8) {
            out[x] = std::uint8_t(px[x]);
        } else { // planes 0-7 red, 8-15 green, 16-23 blue; stored blue, green, red
            out[3 * x] = std::uint8_t(px[x] >> 16);
            out[3 * x + 1] = std::uint8_t(px[x] >> 8);
            out[3 * x + 2] = std::uint8_t(px[x]);
        }
    }
}

inline std::vector<Bytes> storedRows(const Case& c, const std::vector<std::uint32_t>& values,
                                     const std::vector<std::uint8_t>& mask) {
    if (!c.chunky)
        return iff::planarRows(c.width, c.height, c.planes, values, mask);
    return iff::chunkyRows(c.width, c.height,
                           std::vector<std::uint8_t>(values.begin(), values.end()), mask);
}

inline Picture make(const Case& c) {
    iff::Random random(seedOf(c.name));
    const std::size_t n = std::size_t(c.width) * std::size_t(c.height);
    std::vector<std::uint32_t> values(n);
    for (std::uint32_t& v : values)
        v = random.next() & ((1u << c.planes) - 1u);
    std::vector<std::uint8_t> mask;
    if (c.mask)
        for (std::size_t i = 0; i < n; ++i)
            mask.push_back(std::uint8_t(random.next() & 1));
    std::vector<iff::Rgb> colours;
    for (int i = 0; i < c.colours; ++i)
        colours.push_back({std::uint8_t(random.next()), std::uint8_t(random.next()),
                           std::uint8_t(random.next())});

    Picture p;
    p.width = c.width;
    p.height = c.height;
    p.mask = mask;
    const bool trueColour = isHam(c) || c.planes == 24;
    p.bitCount = trueColour ? 24 : c.planes == 1 && !c.chunky ? 1 : 8;
    p.stride = std::uint32_t((c.width * p.bitCount + 31) / 32 * 4);
    const bool halfBrite = (c.camg & iff::kCamgHalfBrite) != 0;
    const Bytes entries =
        rgbQuads(colours, halfBrite, halfBrite && c.planes == 6 && !isHam(c) && c.colours > 32);
    if (trueColour) {
        p.startPalette = entries;
        p.paletteCount = isHam(c) ? 0 : std::uint32_t(entries.size() / 4);
        p.table = Bytes(4 * p.paletteCount, 0);
    } else {
        p.table = c.colours > 0 ? entries : greyRamp(c.planes);
        p.startPalette = p.table;
        p.paletteCount = std::uint32_t(p.table.size() / 4);
    }
    for (int y = 0; y < c.height; ++y) {
        Bytes row(p.stride, 0);
        dibRow(c, p.bitCount, values.data() + std::size_t(y) * std::size_t(c.width), colours,
               row.data());
        p.rows.push_back(row);
    }

    const std::vector<Bytes> stored = storedRows(c, values, mask);
    const Bytes bodyChunk = iff::body(stored, c.rle);
    p.file = iff::group(c.for4 ? "FOR4" : "FORM", c.chunky ? "PBM " : "ILBM",
                        {iff::bmhd(unsigned(c.width), unsigned(c.height), unsigned(c.planes),
                                   c.mask ? 1 : 0, c.rle ? 1 : 0),
                         c.colours > 0 ? iff::cmap(colours) : Bytes(),
                         c.camg != 0 ? iff::camg(c.camg) : Bytes(),
                         iff::chunk("ANNO", Bytes{'Q', 'v', '1'}), bodyChunk});
    p.bodyStart = std::uint32_t(p.file.size() - bodyChunk.size() + 8);
    std::uint32_t end = p.bodyStart;
    // Two bytes for each 128 of a stored row, the densest ByteRun1, however the rows are stored.
    for (const Bytes& row : stored)
        p.leastBody += std::uint32_t((row.size() + 127) / 128 * 2);
    for (const Bytes& row : stored) {
        end += std::uint32_t(c.rle ? iff::byteRun1(row).size() : row.size());
        p.rowEnds.push_back(end);
    }
    const std::uint32_t bodyRowBytes =
        std::uint32_t((c.planes + (c.mask ? 1 : 0)) * iff::planeRowBytes(c.width));
    p.blockSize =
        std::max(p.stride, bodyRowBytes) * std::uint32_t(c.height) + 4 * p.paletteCount + 40;
    return p;
}

} // namespace pictures
