// Writes IFF files for tests and sample pictures: chunks with their sizes and pad bytes,
// nested groups, BMHD/CMAP/CAMG records, bitplane and chunky bodies, ByteRun1 rows, ACBM planes,
// VDAT columns and deep ILBM rows.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace iff {

using Bytes = std::vector<std::uint8_t>;

inline void append(Bytes& to, const Bytes& from) { to.insert(to.end(), from.begin(), from.end()); }

inline Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts)
        append(all, part);
    return all;
}

inline Bytes be16(unsigned v) { return {std::uint8_t(v >> 8), std::uint8_t(v)}; }

inline Bytes be32(std::uint32_t v) {
    return {std::uint8_t(v >> 24), std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v)};
}

inline Bytes id(const char* fourCc) { return Bytes(fourCc, fourCc + 4); }

// A chunk whose size field says `size`, whatever data follows; no pad byte is added.
inline Bytes rawChunk(const char* fourCc, std::uint32_t size, const Bytes& data) {
    return cat({id(fourCc), be32(size), data});
}

// A well-formed chunk: header, data and the pad byte after an odd size.
inline Bytes chunk(const char* fourCc, const Bytes& data) {
    Bytes out = rawChunk(fourCc, std::uint32_t(data.size()), data);
    if (data.size() % 2 != 0)
        out.push_back(0);
    return out;
}

// A group ("FORM" or "FOR4", or a nested one) of the given type around its chunks.
inline Bytes group(const char* groupId, const char* type, std::initializer_list<Bytes> chunks) {
    Bytes content = id(type);
    for (const Bytes& c : chunks)
        append(content, c);
    return cat({id(groupId), be32(std::uint32_t(content.size())), content});
}

inline Bytes form(const char* type, std::initializer_list<Bytes> chunks) {
    return group("FORM", type, chunks);
}

inline Bytes bmhd(unsigned width, unsigned height, unsigned planes, unsigned masking = 0,
                  unsigned compression = 0) {
    Bytes data = cat({be16(width), be16(height), be16(0), be16(0)});
    data.push_back(std::uint8_t(planes));
    data.push_back(std::uint8_t(masking));
    data.push_back(std::uint8_t(compression));
    data.push_back(0); // pad
    append(data, cat({be16(0), Bytes{10, 11}, be16(width), be16(height)}));
    return chunk("BMHD", data);
}

inline Bytes tbhd(std::uint32_t width, std::uint32_t height, std::uint32_t compression = 0) {
    return chunk("TBHD", cat({be32(width), be32(height), Bytes(12, 0), be32(compression)}));
}

struct Rgb {
    std::uint8_t r, g, b;
};

inline Bytes cmap(const std::vector<Rgb>& colours) {
    Bytes data;
    for (const Rgb& c : colours)
        append(data, Bytes{c.r, c.g, c.b});
    return chunk("CMAP", data);
}

inline Bytes camg(std::uint32_t mode) { return chunk("CAMG", be32(mode)); }

constexpr std::uint32_t kCamgHam = 0x800;
constexpr std::uint32_t kCamgHalfBrite = 0x80;

inline int planeRowBytes(int width) { return (width + 15) / 16 * 2; }

// ByteRun1 for one row: literal runs, and replicate runs for three or more equal bytes.
inline Bytes byteRun1(const Bytes& row) {
    Bytes out;
    std::size_t i = 0;
    while (i < row.size()) {
        std::size_t same = 1;
        while (i + same < row.size() && same < 128 && row[i + same] == row[i])
            ++same;
        if (same >= 3) {
            out.push_back(std::uint8_t(257 - same));
            out.push_back(row[i]);
            i += same;
            continue;
        }
        std::size_t literal = 0;
        while (i + literal < row.size() && literal < 128) {
            std::size_t run = 1;
            while (i + literal + run < row.size() && run < 3 &&
                   row[i + literal + run] == row[i + literal])
                ++run;
            if (run >= 3)
                break;
            ++literal;
        }
        out.push_back(std::uint8_t(literal - 1));
        out.insert(out.end(), row.begin() + long(i), row.begin() + long(i + literal));
        i += literal;
    }
    return out;
}

// Stored rows of a bitplane picture: `values` holds width x height pixel values whose bit k
// goes to plane k; `mask` (optional, width x height of 0/1) adds a mask plane after them.
inline std::vector<Bytes> planarRows(int width, int height, int planes,
                                     const std::vector<std::uint32_t>& values,
                                     const std::vector<std::uint8_t>& mask = {}) {
    const int prb = planeRowBytes(width);
    const int stored = planes + (mask.empty() ? 0 : 1);
    std::vector<Bytes> rows;
    for (int y = 0; y < height; ++y) {
        Bytes row(std::size_t(prb * stored), 0);
        for (int x = 0; x < width; ++x) {
            const std::uint32_t v = values[std::size_t(y * width + x)];
            for (int k = 0; k < planes; ++k)
                if ((v >> k) & 1u)
                    row[std::size_t(k * prb + x / 8)] |= std::uint8_t(0x80 >> (x % 8));
            if (!mask.empty() && mask[std::size_t(y * width + x)] != 0)
                row[std::size_t(planes * prb + x / 8)] |= std::uint8_t(0x80 >> (x % 8));
        }
        rows.push_back(row);
    }
    return rows;
}

// Stored rows of a chunky picture: a byte per pixel, made up to an even count; `mask`
// (optional, width x height of 0/1) adds one mask plane row after each row's bytes.
inline std::vector<Bytes> chunkyRows(int width, int height, const std::vector<std::uint8_t>& px,
                                     const std::vector<std::uint8_t>& mask = {}) {
    std::vector<Bytes> rows;
    for (int y = 0; y < height; ++y) {
        Bytes row(px.begin() + long(y * width), px.begin() + long((y + 1) * width));
        if (width % 2 != 0)
            row.push_back(0);
        if (!mask.empty()) {
            const auto begin = mask.begin() + long(y * width);
            const std::vector<std::uint32_t> bits(begin, begin + width);
            append(row, planarRows(width, 1, 1, bits)[0]);
        }
        rows.push_back(row);
    }
    return rows;
}

inline Bytes body(const std::vector<Bytes>& rows, bool compressed) {
    Bytes data;
    for (const Bytes& row : rows)
        append(data, compressed ? byteRun1(row) : row);
    return chunk("BODY", data);
}

// ACBM's ABIT data from stored ILBM rows: all rows of plane 0, then of plane 1, and so on.
inline Bytes contiguousPlanes(const std::vector<Bytes>& rows, int planeRowBytes) {
    Bytes data;
    const std::size_t prb = std::size_t(planeRowBytes);
    const std::size_t planes = rows.empty() || prb == 0 ? 0 : rows[0].size() / prb;
    for (std::size_t p = 0; p < planes; ++p)
        for (const Bytes& row : rows)
            data.insert(data.end(), row.begin() + long(p * prb), row.begin() + long((p + 1) * prb));
    return data;
}

// The words of plane `plane` of stored ILBM rows in VDAT order: down each 16-pixel column,
// column after column.
inline std::vector<std::uint16_t> columnWords(const std::vector<Bytes>& rows, int planeRowBytes,
                                              int plane) {
    std::vector<std::uint16_t> words;
    for (int c = 0; c < planeRowBytes / 2; ++c)
        for (const Bytes& row : rows) {
            const std::size_t at = std::size_t(plane * planeRowBytes + 2 * c);
            words.push_back(std::uint16_t(row[at] << 8 | row[at + 1]));
        }
    return words;
}

struct VdatStyle {
    bool countedRuns = false; // every run as command 0 or 1 with a 16-bit count
    bool evenCommands = true; // a 0 command byte after odd commands, as DeluxePaint writes
    bool oddChunk = false;    // one unused byte after the words, so a pad byte follows
};

// One VDAT chunk coding `words`: repeats of equal words, literal stretches between them.
inline Bytes vdat(const std::vector<std::uint16_t>& words, const VdatStyle& style = {}) {
    Bytes commands;
    Bytes data;
    const auto word = [&](std::size_t i) { append(data, be16(words[i])); };
    std::size_t i = 0;
    while (i < words.size()) {
        std::size_t same = 1;
        while (i + same < words.size() && same < 65535 && words[i + same] == words[i])
            ++same;
        if (same >= 2) {
            if (same <= 127 && !style.countedRuns) {
                commands.push_back(std::uint8_t(same));
            } else {
                commands.push_back(1);
                append(data, be16(unsigned(same)));
            }
            word(i);
            i += same;
            continue;
        }
        std::size_t literal = 1;
        while (i + literal < words.size() && literal < 65535 &&
               (i + literal + 1 >= words.size() || words[i + literal + 1] != words[i + literal]))
            ++literal;
        if (literal <= 128 && !style.countedRuns) {
            commands.push_back(std::uint8_t(256 - literal));
        } else {
            commands.push_back(0);
            append(data, be16(unsigned(literal)));
        }
        for (std::size_t k = 0; k < literal; ++k)
            word(i + k);
        i += literal;
    }
    if (style.evenCommands && commands.size() % 2 != 0)
        commands.push_back(0);
    Bytes chunkData = cat({be16(unsigned(commands.size() + 2)), commands, data});
    if (style.oddChunk && chunkData.size() % 2 == 0)
        chunkData.push_back(0xEE);
    return chunk("VDAT", chunkData);
}

// A compression-2 BODY of stored ILBM rows: one VDAT for each of the first `planes` planes.
inline Bytes verticalRunsBody(const std::vector<Bytes>& rows, int width, int planes,
                              const VdatStyle& style = {}) {
    Bytes data;
    for (int p = 0; p < planes; ++p)
        append(data, vdat(columnWords(rows, planeRowBytes(width), p), style));
    return chunk("BODY", data);
}

// Stored rows of a deep ILBM: `samples` holds `channels` samples a pixel (red, green, blue, then
// alpha), pixel by pixel, each of `bits` bits. Plane c * bits + k holds bit k of channel c for
// 8 bits; for 16 the channel's big-endian value, high byte first, each byte lowest plane first.
inline int deepPlaneBit(int bits, int k) { return bits == 16 ? (k + 8) % 16 : k; }

inline std::vector<Bytes> deepRows(int width, int height, int channels, int bits,
                                   const std::vector<std::uint16_t>& samples) {
    const int prb = planeRowBytes(width);
    std::vector<Bytes> rows;
    for (int y = 0; y < height; ++y) {
        Bytes row(std::size_t(prb * channels * bits), 0);
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < channels; ++c) {
                const unsigned v = samples[std::size_t((y * width + x) * channels + c)];
                for (int k = 0; k < bits; ++k)
                    if ((v >> deepPlaneBit(bits, k)) & 1u)
                        row[std::size_t((c * bits + k) * prb + x / 8)] |=
                            std::uint8_t(0x80 >> (x % 8));
            }
        rows.push_back(row);
    }
    return rows;
}

// 24-bit colour values (0xRRGGBB) as the 24 plane values that ILBM stores: red in planes
// 0-7, green in 8-15, blue in 16-23.
inline std::uint32_t trueColourValue(std::uint32_t rgb) {
    return ((rgb >> 16) & 0xFF) | (((rgb >> 8) & 0xFF) << 8) | ((rgb & 0xFF) << 16);
}

// A fixed-seed generator, so fixtures are the same on every run.
struct Random {
    std::uint32_t state;
    explicit Random(std::uint32_t seed) : state(seed ? seed : 1) {}
    std::uint32_t next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
};

} // namespace iff
