// Pictures with per-line palettes (SHAM, CTBL, PCHG, BEAM, RAST) and the colours they must show,
// worked out here from the layouts of the chunks and the values put into them: each row's
// palette is the colour map with the row's record (or the PCHG changes up to the row) written
// over it, 4-bit values times 17, and every pixel takes its colour from its row's palette.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "support/IffBuilder.h"
#include "support/LinePaletteBuilder.h"

namespace linepal {

using iff::Bytes;
using iff::Rgb;

enum class Chunk { Sham, Ctbl, Pchg12, Pchg32, Beam, Rast };

constexpr std::uint32_t kLace = 0x4;

struct Recipe {
    const char* name;
    Chunk chunk;
    int width;
    int height;
    int planes;
    std::uint32_t camg = 0; // iff::kCamgHam, iff::kCamgHalfBrite, kLace; 0: no CAMG chunk
    bool rle = false;
    bool chunky = false;
    bool huffman = false;   // PCHG: Huffman-coded
    int startLine = 0;      // PCHG: the first line of its mask
    int records = 0;        // SHAM, CTBL: palettes in the chunk; 0: one a row (a pair with LACE)
    int recordColours = 16; // BEAM, RAST: colours a record
    int cmapColours = -1;   // -1: 2^planes entries (16 or 64 for HAM)
    std::uint32_t seed = 1;
};

struct Picture {
    std::string name;
    Bytes file;
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels; // top row first
    std::vector<bool> loads; // HAM: the pixels whose code is 0
    bool ham = false;
    std::uint32_t bodyStart = 0;
    std::vector<std::uint32_t> rowEnds; // file offset just after each stored row
};

inline std::uint32_t rgbOf(const Rgb& c) { return std::uint32_t(c.r) << 16 | c.g << 8 | c.b; }
inline Rgb colourOf(std::uint32_t v) {
    return {std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v)};
}
inline std::uint32_t fourBit(unsigned r, unsigned g, unsigned b) {
    return (r * 17u) << 16 | (g * 17u) << 8 | b * 17u;
}
inline std::uint32_t wordColour(unsigned w) { return fourBit(w >> 8 & 15, w >> 4 & 15, w & 15); }
inline std::uint32_t steColour(unsigned w) {
    const auto v = [](unsigned f) { return ((f & 7u) << 1) | (f >> 3); };
    return fourBit(v(w >> 8 & 15), v(w >> 4 & 15), v(w & 15));
}
inline std::uint32_t half(std::uint32_t v) {
    return (v >> 17 & 0x7F) << 16 | (v >> 9 & 0x7F) << 8 | (v >> 1 & 0x7F);
}

inline bool isHam(const Recipe& r) { return (r.camg & iff::kCamgHam) != 0; }
inline bool isHalfBrite(const Recipe& r) {
    return (r.camg & iff::kCamgHalfBrite) != 0 && r.planes == 6 && !isHam(r);
}

// The registers before any row's changes: the colour map (for Extra-Half-Brite with its halves,
// of entries 0 to 31 when the map holds more), a grey ramp for an indexed picture without one.
inline std::vector<std::uint32_t> startRegisters(const Recipe& r, const std::vector<Rgb>& map) {
    std::vector<std::uint32_t> regs(256, 0);
    if (map.empty() && !isHam(r)) {
        const int count = 1 << std::min(r.planes, 8);
        for (int i = 0; i < count; ++i)
            regs[std::size_t(i)] = std::uint32_t(i * 255 / (count - 1)) * 0x010101u;
        return regs;
    }
    for (std::size_t i = 0; i < map.size(); ++i)
        regs[i] = rgbOf(map[i]);
    if (isHalfBrite(r))
        for (std::size_t i = 0; i < 32; ++i)
            regs[32 + i] = half(regs[i]);
    return regs;
}

struct Content {
    std::vector<iff::Words> records; // SHAM, CTBL, BEAM, RAST
    unsigned lineCount = 0;          // PCHG
    std::vector<iff::PchgLine> lines;
};

inline Content makeContent(const Recipe& r, iff::Random& random) {
    Content c;
    const auto word = [&] { return std::uint16_t(random.next() & 0xFFF); };
    int count = r.height;
    int colours = r.recordColours;
    if (r.chunk == Chunk::Sham || r.chunk == Chunk::Ctbl) {
        colours = 16;
        if (r.records > 0)
            count = r.records;
        else if (r.chunk == Chunk::Sham && (r.camg & kLace) != 0)
            count = (r.height + 1) / 2;
    }
    if (r.chunk != Chunk::Pchg12 && r.chunk != Chunk::Pchg32) {
        for (int i = 0; i < count; ++i) {
            iff::Words w;
            for (int k = 0; k < colours; ++k)
                w.push_back(word());
            c.records.push_back(w);
        }
        return c;
    }
    // Lines from startLine to a little past the last row; about half of them change 1 to 4
    // registers. 32-bit records reach every register, a few past the 256 kept.
    const bool wide = r.chunk == Chunk::Pchg32;
    c.lineCount = unsigned(std::max(0, r.height + 3 - r.startLine));
    for (unsigned line = 0; line < c.lineCount; ++line) {
        if (random.next() % 2 == 0)
            continue;
        iff::PchgLine l{line, {}};
        const unsigned changes = 1 + random.next() % 4;
        for (unsigned k = 0; k < changes; ++k) {
            const std::uint32_t v = random.next();
            const unsigned reg = wide ? (v % 16 == 0 ? 256 + v % 300 : v % 256) : v % 32;
            l.changes.push_back({reg, wide ? random.next() & 0xFFFFFF : random.next() & 0xFFF});
        }
        c.lines.push_back(l);
    }
    return c;
}

inline Bytes paletteChunk(const Recipe& r, const Content& c) {
    switch (r.chunk) {
    case Chunk::Sham:
        return iff::sham(c.records);
    case Chunk::Ctbl:
        return iff::ctbl(c.records);
    case Chunk::Beam:
        return iff::beam(c.records);
    case Chunk::Rast:
        return iff::rast(c.records);
    default:
        return iff::pchg(r.startLine, c.lineCount, c.lines, r.chunk == Chunk::Pchg32, r.huffman);
    }
}

// Row y's registers: the start registers with the row's record written over them, or with the
// PCHG changes of every line up to y applied in line order.
struct RowRegisters {
    const Recipe& r;
    const Content& c;
    std::vector<std::uint32_t> regs;
    std::size_t nextChange = 0; // PCHG lines in `c.lines` are in line order

    void toRow(int y) {
        if (r.chunk == Chunk::Pchg12 || r.chunk == Chunk::Pchg32) {
            while (nextChange < c.lines.size() &&
                   r.startLine + int(c.lines[nextChange].line) <= y) {
                for (const iff::PchgChange& ch : c.lines[nextChange].changes)
                    if (ch.reg < 256)
                        regs[ch.reg] = r.chunk == Chunk::Pchg32 ? ch.rgb : wordColour(ch.rgb);
                ++nextChange;
            }
        } else {
            const int n = int(c.records.size());
            const bool pairs = r.chunk == Chunk::Sham &&
                               ((r.camg & kLace) != 0 || (n < r.height && r.height <= 2 * n));
            const int index = std::min(pairs ? y / 2 : y, n - 1);
            const iff::Words& w = c.records[std::size_t(index)];
            for (std::size_t i = 0; i < w.size() && i < 256; ++i)
                regs[i] = r.chunk == Chunk::Rast ? steColour(w[i]) : wordColour(w[i]);
        }
        if (isHalfBrite(r))
            for (std::size_t i = 0; i < 32; ++i)
                regs[32 + i] = half(regs[i]);
    }
};

inline Picture make(const Recipe& r) {
    iff::Random random(r.seed);
    const bool ham = isHam(r);
    const int dataBits = r.planes - 2;
    const int valueBits = r.chunky && !ham ? std::min(r.planes, 8) : r.planes;
    std::vector<std::uint32_t> values(std::size_t(r.width) * std::size_t(r.height));
    for (std::uint32_t& v : values)
        v = random.next() & ((1u << valueBits) - 1u);
    const int mapCount = r.cmapColours >= 0 ? r.cmapColours
                         : ham              ? 1 << dataBits
                                            : 1 << std::min(r.planes, 8);
    std::vector<Rgb> map;
    for (int i = 0; i < mapCount; ++i)
        map.push_back(colourOf(random.next()));
    const Content content = makeContent(r, random);

    Picture p;
    p.name = r.name;
    p.width = r.width;
    p.height = r.height;
    p.ham = ham;
    RowRegisters rows{r, content, startRegisters(r, map)};
    for (int y = 0; y < r.height; ++y) {
        rows.toRow(y);
        std::uint32_t current = 0;
        for (int x = 0; x < r.width; ++x) {
            const std::uint32_t v = values[std::size_t(y * r.width + x)];
            if (!ham) {
                p.pixels.push_back(colourOf(rows.regs[v & 0xFF]));
                continue;
            }
            const std::uint32_t value = v & ((1u << dataBits) - 1u), code = v >> dataBits & 3u;
            const std::uint32_t modified = value << (8 - dataBits);
            if (code == 0)
                current = rows.regs[value];
            else if (code == 1)
                current = (current & 0xFFFF00u) | modified;
            else if (code == 2)
                current = (current & 0x00FFFFu) | modified << 16;
            else
                current = (current & 0xFF00FFu) | modified << 8;
            p.pixels.push_back(colourOf(current));
            p.loads.push_back(code == 0);
        }
    }

    std::vector<Bytes> stored;
    if (r.chunky)
        stored = iff::chunkyRows(r.width, r.height,
                                 std::vector<std::uint8_t>(values.begin(), values.end()));
    else
        stored = iff::planarRows(r.width, r.height, r.planes, values);
    // ByteRun1 a plane row (or a chunky row) at a time, as writers do and every reader takes.
    const auto piece = std::size_t(r.chunky ? r.width + r.width % 2 : iff::planeRowBytes(r.width));
    Bytes data;
    for (const Bytes& row : stored) {
        for (std::size_t at = 0; r.rle && at < row.size(); at += piece)
            iff::append(
                data, iff::byteRun1(Bytes(row.begin() + long(at), row.begin() + long(at + piece))));
        if (!r.rle)
            iff::append(data, row);
        p.rowEnds.push_back(std::uint32_t(data.size()));
    }
    const Bytes body = iff::chunk("BODY", data);
    p.file = iff::form(
        r.chunky ? "PBM " : "ILBM",
        {iff::bmhd(unsigned(r.width), unsigned(r.height), unsigned(r.planes), 0, r.rle ? 1u : 0u),
         map.empty() ? Bytes() : iff::cmap(map), r.camg != 0 ? iff::camg(r.camg) : Bytes(),
         paletteChunk(r, content), body});
    p.bodyStart = std::uint32_t(p.file.size() - body.size() + 8);
    for (std::uint32_t& end : p.rowEnds)
        end += p.bodyStart;
    return p;
}

// The rows a 24-bit DIB holds: blue, green, red, each row padded to four bytes.
inline std::vector<Bytes> dibRows(const Picture& p) {
    const std::size_t stride = (std::size_t(p.width) * 3 + 3) / 4 * 4;
    std::vector<Bytes> rows;
    for (int y = 0; y < p.height; ++y) {
        Bytes row(stride, 0);
        for (int x = 0; x < p.width; ++x) {
            const Rgb& c = p.pixels[std::size_t(y * p.width + x)];
            row[3 * std::size_t(x)] = c.b;
            row[3 * std::size_t(x) + 1] = c.g;
            row[3 * std::size_t(x) + 2] = c.r;
        }
        rows.push_back(row);
    }
    return rows;
}

using iff::kCamgHalfBrite;
using iff::kCamgHam;

// One picture of every kind and way of combining them, small and of odd sizes.
inline std::vector<Recipe> catalogue() {
    return {
        {"sham_ham6", Chunk::Sham, 17, 5, 6, kCamgHam, true},
        {"sham_ham6_lace", Chunk::Sham, 9, 7, 6, kCamgHam | kLace},
        {"sham_p4_pairs", Chunk::Sham, 11, 6, 4, 0, false, false, false, 0, 3},
        {"sham_p5_short", Chunk::Sham, 7, 9, 5, 0, true, false, false, 0, 2},
        {"ctbl_p4", Chunk::Ctbl, 19, 5, 4, kLace, true},
        {"ctbl_p1_short", Chunk::Ctbl, 33, 4, 1, 0, false, false, false, 0, 2},
        {"ctbl_ham6", Chunk::Ctbl, 5, 3, 6, kCamgHam},
        {"pchg12_p5", Chunk::Pchg12, 23, 6, 5, 0, true},
        {"pchg12_p8_huffman", Chunk::Pchg12, 16, 7, 8, 0, false, false, true},
        {"pchg12_start_above", Chunk::Pchg12, 9, 5, 4, 0, false, false, false, -3},
        {"pchg12_start_below", Chunk::Pchg12, 9, 6, 3, 0, true, false, true, 2},
        {"pchg32_p8", Chunk::Pchg32, 13, 5, 8, 0, true},
        {"pchg32_ham8_huffman", Chunk::Pchg32, 21, 4, 8, kCamgHam, true, false, true},
        {"pchg12_ehb", Chunk::Pchg12, 15, 6, 6, kCamgHalfBrite, true},
        {"pchg32_ehb_map64", Chunk::Pchg32, 10, 4, 6, kCamgHalfBrite, false, false, false, 0, 0, 16,
         64},
        {"pchg12_pbm", Chunk::Pchg12, 12, 5, 8, 0, true, true},
        {"pchg32_pbm_ham8", Chunk::Pchg32, 7, 4, 8, kCamgHam, false, true, true},
        {"beam_p4", Chunk::Beam, 17, 4, 4},
        {"beam_p6_32", Chunk::Beam, 9, 3, 6, 0, true, false, false, 0, 0, 32},
        {"beam_ham8", Chunk::Beam, 6, 3, 8, kCamgHam, false, false, false, 0, 0, 64},
        {"rast_p4", Chunk::Rast, 20, 5, 4, 0, true},
        {"rast_p2_few", Chunk::Rast, 5, 3, 2, 0, false, false, false, 0, 0, 3},
        {"sham_pbm_nomap", Chunk::Sham, 6, 4, 4, 0, false, true, false, 0, 0, 16, 0},
    };
}

inline std::vector<Picture> pictures() {
    std::vector<Picture> all;
    std::uint32_t seed = 101;
    for (Recipe r : catalogue()) {
        r.seed = seed++;
        all.push_back(make(r));
    }
    return all;
}

} // namespace linepal
