// Pictures of the kinds no Debian decoder reads (RGFX, CD-i IMAG, HAM5 and HAM7) and CAT groups
// around pictures, each with the DIB it must decode to. The expected pixels come from the
// documented layouts: worked out by hand for the small named cases (the arithmetic is beside
// them), and for the generated ones by plain per-pixel rules written here from the layouts,
// in floating point where the layout gives a formula, sharing no code with the decoder.
#pragma once

#include <zlib.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "support/GroupPictures.h"
#include "support/IffBuilder.h"

namespace handworked {

using iff::Bytes;

struct Picture {
    std::string name;
    Bytes file;
    int width = 0;
    int height = 0;
    int bitCount = 8;          // 8: palette indices, 24: blue, green, red
    Bytes palette;             // the colour table, RGBQUAD entries (indexed pictures)
    std::vector<Bytes> pixels; // each row's pixel bytes, without padding, top row first
    // As GetPageInfo describes the picture.
    std::int32_t colorKind = 0, bitsPerSample = 0, samplesPerPixel = 0;
};

inline int stride(const Picture& p) { return (p.width * p.bitCount + 31) / 32 * 4; }

// Row `y` as the DIB holds it: the pixels, then zero padding up to the stride.
inline Bytes dibRow(const Picture& p, int y) {
    Bytes row = p.pixels[std::size_t(y)];
    row.resize(std::size_t(stride(p)), 0);
    return row;
}

inline Bytes quads(const std::vector<iff::Rgb>& colours, std::size_t count) {
    Bytes out(4 * count, 0);
    for (std::size_t i = 0; i < colours.size() && i < count; ++i) {
        out[4 * i] = colours[i].b;
        out[4 * i + 1] = colours[i].g;
        out[4 * i + 2] = colours[i].r;
    }
    return out;
}

inline Bytes greyQuads(int count) {
    Bytes out;
    for (int i = 0; i < count; ++i) {
        const auto grey = std::uint8_t(i * 255 / (count - 1));
        iff::append(out, Bytes{grey, grey, grey, 0});
    }
    return out;
}

// RFC 1950 framing (header, deflate data, Adler-32), as SView5 writes it.
inline Bytes zlibStream(const Bytes& data, int level = 9) {
    uLongf size = compressBound(uLong(data.size()));
    Bytes out(size);
    if (compress2(out.data(), &size, data.data(), uLong(data.size()), level) != Z_OK)
        return {};
    out.resize(size);
    return out;
}

inline Bytes be32f(float f) {
    std::uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return iff::be32(bits);
}

inline Bytes groupWithSize(const char* groupId, const char* type, std::uint32_t shortBy,
                           std::initializer_list<Bytes> chunks) {
    Bytes g = iff::group(groupId, type, chunks);
    const Bytes size = iff::be32(std::uint32_t(g.size() - 8) - shortBy);
    std::copy(size.begin(), size.end(), g.begin() + 4);
    return g;
}

// ---- RGFX ----

namespace rgfx {

constexpr std::uint32_t kChunky8 = 0x001, kRgb24 = 0x002, kRgb32 = 0x004, kRgb15 = 0x010,
                        kRgb16 = 0x020, kRgb48 = 0x040, kRgb64 = 0x080, kRgb96 = 0x100,
                        kRgb128 = 0x200;
constexpr std::uint32_t kHasAlpha = 0x40000000u;

inline int pixelBytes(std::uint32_t type) {
    switch (type & 0x3FFFFFFFu) {
    case kChunky8:
        return 1;
    case kRgb24:
        return 3;
    case kRgb32:
        return 4;
    case kRgb15:
    case kRgb16:
        return 2;
    case kRgb48:
        return 6;
    case kRgb64:
        return 8;
    case kRgb96:
        return 12;
    case kRgb128:
        return 16;
    default:
        return 0;
    }
}

inline Bytes rghd(std::uint32_t width, std::uint32_t height, std::uint32_t type,
                  std::uint32_t compression) {
    const std::uint32_t bpp = std::uint32_t(pixelBytes(type));
    return iff::chunk(
        "RGHD",
        iff::cat({iff::be32(0), iff::be32(0), iff::be32(width), iff::be32(height), iff::be32(width),
                  iff::be32(height), iff::be32(24), iff::be32(8 * bpp), iff::be32(width * bpp),
                  iff::be32(compression), iff::be32(1), iff::be32(1), iff::be32(type)}));
}

inline Bytes rcol(const std::vector<iff::Rgb>& colours, bool transparent = false) {
    Bytes data = iff::cat({iff::be32(transparent ? 1 : 0), iff::be32(255)});
    for (std::size_t i = 0; i < 256; ++i) {
        const iff::Rgb c = i < colours.size() ? colours[i] : iff::Rgb{0, 0, 0};
        iff::append(data, Bytes{c.r, c.g, c.b});
    }
    return iff::chunk("RCOL", data);
}

// The body: plain rows, or the inflated size followed by one zlib stream of them all.
inline Bytes rbod(const Bytes& stored, bool compressed) {
    if (!compressed)
        return iff::chunk("RBOD", stored);
    return iff::chunk("RBOD",
                      iff::cat({iff::be32(std::uint32_t(stored.size())), zlibStream(stored)}));
}

// A picture in SView5's chunk order, its FORM size `shortBy` bytes short as in real files.
inline Bytes file(int width, int height, std::uint32_t type, bool compressed, const Bytes& stored,
                  const Bytes& colours = {}, std::uint32_t shortBy = 0) {
    return groupWithSize(
        "FORM", "RGFX", shortBy,
        {rghd(std::uint32_t(width), std::uint32_t(height), type, compressed ? 2 : 0),
         iff::chunk("RSCM",
                    iff::cat({iff::be32(0), iff::be32(0xFFFFFFFFu), iff::be32(0xFFFFFFFFu)})),
         iff::chunk("RDIP", iff::be32(0)), colours, iff::chunk("RFLG", iff::be32(0x10)),
         rbod(stored, compressed)});
}

// Components as 8 bits by the documented rules.
inline std::uint8_t from5(unsigned v) { return std::uint8_t(v * 8 + v / 4); }
inline std::uint8_t from16(unsigned v) { return std::uint8_t(std::lround(v / 257.0)); }
inline std::uint8_t fromFloat(float f) {
    if (std::isnan(f))
        return 0;
    return std::uint8_t(std::lround(std::fmin(std::fmax(double(f), 0.0), 1.0) * 255.0));
}

} // namespace rgfx

// A generated RGFX picture of every pixel type: random stored bytes (floats from a list of
// edge values and random fractions) and the colour each documented rule gives them.
inline Picture rgfxGenerated(std::uint32_t type, bool compressed, int width, int height,
                             std::uint32_t seed) {
    iff::Random random(seed);
    const std::uint32_t base = type & 0x3FFFFFFFu;
    const bool alpha = base == rgfx::kRgb32 || base == rgfx::kRgb64 || base == rgfx::kRgb128;
    Picture p;
    p.name = "rgfx type " + std::to_string(base) + (compressed ? " zlib" : "") + " " +
             std::to_string(width) + "x" + std::to_string(height);
    p.width = width;
    p.height = height;
    p.bitCount = base == rgfx::kChunky8 ? 8 : 24;
    p.colorKind = base == rgfx::kChunky8 ? 4 : 1;
    p.samplesPerPixel = base == rgfx::kChunky8 ? 1 : 3;
    p.bitsPerSample = base == rgfx::kRgb15 || base == rgfx::kRgb16    ? 5
                      : base == rgfx::kRgb48 || base == rgfx::kRgb64  ? 16
                      : base == rgfx::kRgb96 || base == rgfx::kRgb128 ? 32
                                                                      : 8;
    const float specials[] = {0.0f, 1.0f, 0.5f, -0.75f, 3.5f, NAN, 1.0f / 255, 0.999f};
    Bytes stored;
    for (int y = 0; y < height; ++y) {
        Bytes row;
        for (int x = 0; x < width; ++x) {
            std::uint8_t rgb[3] = {};
            if (base == rgfx::kChunky8) {
                const auto index = std::uint8_t(random.next());
                stored.push_back(index);
                row.push_back(index);
                continue;
            }
            if (base == rgfx::kRgb15 || base == rgfx::kRgb16) {
                const auto v = std::uint16_t(random.next());
                iff::append(stored, iff::be16(v));
                rgb[0] = rgfx::from5((v >> 10) & 31u);
                rgb[1] = rgfx::from5((v >> 5) & 31u);
                rgb[2] = rgfx::from5(v & 31u);
            } else {
                if (alpha) // alpha first; dropped
                    iff::append(stored, base == rgfx::kRgb32   ? Bytes{std::uint8_t(random.next())}
                                        : base == rgfx::kRgb64 ? iff::be16(random.next() & 0xFFFF)
                                                               : be32f(0.25f));
                for (std::uint8_t& c : rgb) {
                    const std::uint32_t r = random.next();
                    if (base == rgfx::kRgb24 || base == rgfx::kRgb32) {
                        c = std::uint8_t(r);
                        stored.push_back(c);
                    } else if (base == rgfx::kRgb48 || base == rgfx::kRgb64) {
                        iff::append(stored, iff::be16(r & 0xFFFF));
                        c = rgfx::from16(r & 0xFFFF);
                    } else {
                        const float f = r % 3 == 0 ? specials[(r >> 8) % 8]
                                                   : float((r >> 8) % 100000) / 100000.0f;
                        iff::append(stored, be32f(f));
                        c = rgfx::fromFloat(f);
                    }
                }
            }
            iff::append(row, Bytes{rgb[2], rgb[1], rgb[0]});
        }
        p.pixels.push_back(row);
    }
    Bytes colours;
    if (base == rgfx::kChunky8) {
        std::vector<iff::Rgb> table;
        for (int i = 0; i < 256; ++i)
            table.push_back({std::uint8_t(random.next()), std::uint8_t(random.next()),
                             std::uint8_t(random.next())});
        colours = rgfx::rcol(table, true);
        p.palette = quads(table, 256);
    }
    p.file = rgfx::file(width, height, type | (alpha ? rgfx::kHasAlpha : 0), compressed, stored,
                        colours, 16);
    return p;
}

inline std::vector<Picture> rgfxPictures() {
    std::vector<Picture> all;
    {
        // Indices keep their RCOL entries: 0 = (10, 20, 30), 1 = (40, 50, 60), 255 =
        // (250, 251, 252), the rest black.
        std::vector<iff::Rgb> table(256, {0, 0, 0});
        table[0] = {10, 20, 30};
        table[1] = {40, 50, 60};
        table[255] = {250, 251, 252};
        Picture p;
        p.name = "rgfx chunky8 by hand";
        p.width = 3;
        p.height = 1;
        p.file = rgfx::file(3, 1, rgfx::kChunky8, false, {0, 1, 255}, rgfx::rcol(table));
        p.palette = quads(table, 256);
        p.pixels = {{0, 1, 255}};
        p.colorKind = 4, p.bitsPerSample = 8, p.samplesPerPixel = 1;
        all.push_back(p);
    }
    {
        // Without RCOL the 256 indices are a grey ramp.
        Picture p;
        p.name = "rgfx chunky8 without RCOL";
        p.width = 2;
        p.height = 2;
        p.file = rgfx::file(2, 2, rgfx::kChunky8, true, {7, 8, 200, 201});
        p.palette = greyQuads(256);
        p.pixels = {{7, 8}, {200, 201}};
        p.colorKind = 4, p.bitsPerSample = 8, p.samplesPerPixel = 1;
        all.push_back(p);
    }
    {
        // 0x7C00: red 31 -> 31 * 8 + 31 / 4 = 255; 0x03E0: green 255; 0x0001: blue 1 -> 8;
        // 0x4210: every field 16 -> 128 + 4 = 132. Bit 15 (alpha in Rgb16) is dropped.
        for (const std::uint32_t type : {rgfx::kRgb15, rgfx::kRgb16}) {
            Picture p;
            p.name = type == rgfx::kRgb15 ? "rgfx rgb15 by hand" : "rgfx rgb16 by hand";
            p.width = 4;
            p.height = 1;
            const std::uint8_t top = type == rgfx::kRgb16 ? 0x80 : 0x00;
            p.file = rgfx::file(4, 1, type, false,
                                {std::uint8_t(top | 0x7C), 0x00, 0x03, 0xE0, top, 0x01,
                                 std::uint8_t(top | 0x42), 0x10});
            p.bitCount = 24;
            p.pixels = {{0, 0, 255, 0, 255, 0, 8, 0, 0, 132, 132, 132}};
            p.colorKind = 1, p.bitsPerSample = 5, p.samplesPerPixel = 3;
            all.push_back(p);
        }
    }
    {
        // v / 257 rounded: 0xFFFF -> 255; 0x0080 = 128 -> 0.498 -> 0; 0x0081 -> 0.502 -> 1;
        // 0x8080 = 128 * 257 -> 128; 0x7F7F -> 127.
        Picture p;
        p.name = "rgfx rgb48 by hand";
        p.width = 2;
        p.height = 1;
        p.file = rgfx::file(2, 1, rgfx::kRgb48, true,
                            {0xFF, 0xFF, 0x00, 0x80, 0x00, 0x81, 0x80, 0x80, 0x7F, 0x7F, 0, 0});
        p.bitCount = 24;
        p.pixels = {{1, 0, 255, 0, 127, 128}};
        p.colorKind = 1, p.bitsPerSample = 16, p.samplesPerPixel = 3;
        all.push_back(p);
    }
    {
        // round(clamp(f) * 255): 1.0 -> 255, 0.5 -> 127.5 -> 128, 0 -> 0; -0.25 -> 0, 2 -> 255,
        // NaN -> 0; 0.2f = 0.2000000030 -> 51.0000008 -> 51, 0.1f -> 25.5000004 -> 26,
        // 0.9f = 0.8999999762 -> 229.4999939 -> 229. Alpha (first) is dropped.
        Picture p;
        p.name = "rgfx rgb128 by hand";
        p.width = 3;
        p.height = 1;
        p.file = rgfx::file(3, 1, rgfx::kRgb128 | rgfx::kHasAlpha, false,
                            iff::cat({be32f(0.0f), be32f(1.0f), be32f(0.5f), be32f(0.0f),
                                      be32f(1.0f), be32f(-0.25f), be32f(2.0f), be32f(NAN),
                                      be32f(0.5f), be32f(0.2f), be32f(0.1f), be32f(0.9f)}));
        p.bitCount = 24;
        p.pixels = {{0, 128, 255, 0, 255, 0, 229, 26, 51}};
        p.colorKind = 1, p.bitsPerSample = 32, p.samplesPerPixel = 3;
        all.push_back(p);
    }
    std::uint32_t seed = 100;
    for (bool compressed : {false, true})
        for (const std::uint32_t type :
             {rgfx::kChunky8, rgfx::kRgb24, rgfx::kRgb32, rgfx::kRgb15, rgfx::kRgb16, rgfx::kRgb48,
              rgfx::kRgb64, rgfx::kRgb96, rgfx::kRgb128})
            all.push_back(rgfxGenerated(type, compressed, 5, 3, seed++));
    all.push_back(rgfxGenerated(rgfx::kRgb24, true, 31, 9, seed++));  // a longer stream
    all.push_back(rgfxGenerated(rgfx::kRgb24, false, 23, 4, seed++)); // rows of whole 5-pixel steps
    return all;
}

// ---- CD-i IMAG ----

namespace cdi {

inline Bytes ihdr(unsigned width, unsigned lineSize, unsigned height, unsigned model,
                  unsigned depth, unsigned dyuvKind = 0, Bytes start = {16, 128, 128}) {
    return iff::chunk("IHDR", iff::cat({iff::be16(width), iff::be16(lineSize), iff::be16(height),
                                        iff::be16(model), iff::be16(depth),
                                        Bytes{std::uint8_t(dyuvKind)}, start}));
}

inline Bytes plte(unsigned first, const std::vector<iff::Rgb>& colours) {
    Bytes data = iff::cat({iff::be16(first), iff::be16(unsigned(colours.size()))});
    for (const iff::Rgb& c : colours)
        iff::append(data, Bytes{c.r, c.g, c.b});
    return iff::chunk("PLTE", data);
}

inline Bytes ipar() { return iff::chunk("IPAR", Bytes(22, 0)); }

// The CD-i colour formula in floating point, each channel trunc(clamp(value + 0.5)).
inline void yuvToBgr(int y, int u, int v, std::uint8_t* out) {
    const double b = y + 1.733 * (u - 128);
    const double r = y + 1.371 * (v - 128);
    const double g = (y - 0.299 * r - 0.114 * b) / 0.587;
    const auto channel = [](double c) {
        return std::uint8_t(std::fmin(std::fmax(c + 0.5, 0.0), 255.0));
    };
    out[0] = channel(b);
    out[1] = channel(g);
    out[2] = channel(r);
}

constexpr int kDelta[16] = {0, 1, 4, 9, 16, 27, 44, 79, -128, -79, -44, -27, -16, -9, -4, -1};

// One delta-YUV row from its start values.
inline Bytes dyuvRow(const std::uint8_t* in, int width, int y, int u, int v) {
    Bytes out(std::size_t(3 * width));
    for (int x = 0; x < width; x += 2) {
        u = (u + kDelta[in[x] >> 4] + 256) % 256;
        v = (v + kDelta[in[x + 1] >> 4] + 256) % 256;
        y = (y + kDelta[in[x] & 15] + 256) % 256;
        yuvToBgr(y, u, v, &out[std::size_t(3 * x)]);
        y = (y + kDelta[in[x + 1] & 15] + 256) % 256;
        if (x + 1 < width)
            yuvToBgr(y, u, v, &out[std::size_t(3 * x + 3)]);
    }
    return out;
}

} // namespace cdi

inline Picture cdiIndexed(const char* name, int width, int height, int bitsPerSample,
                          int paletteCount, Bytes file, std::vector<Bytes> rows,
                          const std::vector<iff::Rgb>& table) {
    Picture p;
    p.name = name;
    p.width = width;
    p.height = height;
    p.file = std::move(file);
    p.pixels = std::move(rows);
    p.palette = quads(table, std::size_t(paletteCount));
    p.colorKind = 4, p.bitsPerSample = bitsPerSample, p.samplesPerPixel = 1;
    return p;
}

// A delta-YUV picture of random codes; `yuvs` (3 bytes a row) goes before or after IDAT.
inline Picture cdiDyuvGenerated(const char* name, int width, int height, int kind,
                                const Bytes& yuvs, bool yuvsFirst, std::uint32_t seed) {
    iff::Random random(seed);
    const int lineSize = (width + 1) / 2 * 2 + 2;
    Bytes idat;
    Picture p;
    p.name = name;
    p.width = width;
    p.height = height;
    p.bitCount = 24;
    p.colorKind = 1, p.bitsPerSample = 8, p.samplesPerPixel = 3;
    const Bytes start = {std::uint8_t(random.next()), std::uint8_t(random.next()),
                         std::uint8_t(random.next())};
    for (int y = 0; y < height; ++y) {
        Bytes row(static_cast<std::size_t>(lineSize));
        for (std::uint8_t& b : row)
            b = std::uint8_t(random.next());
        const bool own = kind == 1 && std::size_t(3 * y + 3) <= yuvs.size();
        const std::uint8_t* s = own ? &yuvs[std::size_t(3 * y)] : start.data();
        p.pixels.push_back(cdi::dyuvRow(row.data(), width, s[0], s[1], s[2]));
        iff::append(idat, row);
    }
    const Bytes header = cdi::ihdr(unsigned(width), unsigned(lineSize), unsigned(height), 3, 8,
                                   unsigned(kind), start);
    const Bytes yuvsChunk = yuvs.empty() ? Bytes() : iff::chunk("YUVS", yuvs);
    p.file = yuvsFirst
                 ? iff::form("IMAG", {header, cdi::ipar(), yuvsChunk, iff::chunk("IDAT", idat)})
                 : iff::form("IMAG", {header, cdi::ipar(), iff::chunk("IDAT", idat), yuvsChunk});
    return p;
}

inline std::vector<Picture> cdiPictures() {
    std::vector<Picture> all;
    const std::vector<iff::Rgb> three = {{255, 0, 0}, {0, 255, 0}, {1, 2, 3}};
    // Rows of 3 bytes on a 4-byte line; PLTE entries 0 to 2, the other 253 black.
    all.push_back(
        cdiIndexed("cdi clut8", 3, 2, 8, 256,
                   iff::form("IMAG", {cdi::ihdr(3, 4, 2, 4, 8), cdi::ipar(), cdi::plte(0, three),
                                      iff::chunk("IDAT", {0, 1, 2, 0xEE, 2, 1, 0, 0xEE})}),
                   {{0, 1, 2}, {2, 1, 0}}, three));
    // 0x85 is index 5: the eighth bit is no part of a 7-bit index. 128 entries.
    all.push_back(cdiIndexed("cdi clut7", 3, 1, 7, 128,
                             iff::form("IMAG", {cdi::ihdr(3, 4, 1, 5, 8), cdi::plte(0, three),
                                                iff::chunk("IDAT", {0x00, 0x02, 0x85, 0})}),
                             {{0, 2, 5}}, three));
    {
        // High nibble first; a line size of 0 gives the longword stride, 4 bytes. PLTE from
        // entry 14: entries 0 to 13 black.
        std::vector<iff::Rgb> table(16, {0, 0, 0});
        table[14] = {9, 8, 7};
        table[15] = {6, 5, 4};
        all.push_back(cdiIndexed(
            "cdi clut4", 3, 2, 4, 16,
            iff::form("IMAG", {cdi::ihdr(3, 0, 2, 6, 4), cdi::plte(14, {{9, 8, 7}, {6, 5, 4}}),
                               iff::chunk("IDAT", {0x12, 0x30, 0, 0, 0xFE, 0xA0, 0, 0})}),
            {{1, 2, 3}, {15, 14, 10}}, table));
    }
    // RL7: 0x05 one pixel; 0x83 0x02 two of colour 3; 0x81 0x00 colour 1 to the row's end;
    // 0x82 0x09 nine of colour 2, cut to the four the row has. Rows follow without padding.
    all.push_back(cdiIndexed(
        "cdi rl7", 4, 3, 7, 128,
        iff::form("IMAG", {cdi::ihdr(4, 0, 3, 8, 8), cdi::plte(0, three),
                           iff::chunk("IDAT", {0x05, 0x83, 0x02, 0x07, 0x81, 0x00, 0x82, 0x09})}),
        {{5, 3, 3, 7}, {1, 1, 1, 1}, {2, 2, 2, 2}}, three));
    {
        // From (Y, U, V) = (16, 128, 128): 0x07 0x03 gives Y 16 + 79 = 95, then 95 + 9 = 104,
        // both grey. 0x10 0x20: U 129, V 132, Y stays 104: B = 104 + 1.733 = 105.73 -> 106,
        // R = 104 + 1.371 * 4 = 109.48 -> 109, G = (104 - 0.299 R - 0.114 B) / 0.587 = 100.87
        // -> 101, twice.
        Picture p;
        p.name = "cdi dyuv by hand";
        p.width = 4;
        p.height = 1;
        p.bitCount = 24;
        p.file = iff::form("IMAG", {cdi::ihdr(4, 4, 1, 3, 8), cdi::ipar(),
                                    iff::chunk("IDAT", {0x07, 0x03, 0x10, 0x20})});
        p.pixels = {{95, 95, 95, 104, 104, 104, 106, 101, 109, 106, 101, 109}};
        p.colorKind = 1, p.bitsPerSample = 8, p.samplesPerPixel = 3;
        all.push_back(p);
    }
    {
        // One start value a row, from the YUVS after IDAT: (200, 128, 128) is grey 200;
        // (50, 0, 255): B = 50 - 221.8 -> 0, R = 50 + 174.1 = 224.1 -> 224,
        // G = (50 - 67.01 + 19.59) / 0.587 = 4.39 -> 4.
        Picture p;
        p.name = "cdi dyuv yuvs after idat by hand";
        p.width = 2;
        p.height = 2;
        p.bitCount = 24;
        p.file = iff::form("IMAG", {cdi::ihdr(2, 4, 2, 3, 8, 1), cdi::ipar(),
                                    iff::chunk("IDAT", Bytes(8, 0)),
                                    iff::chunk("YUVS", {200, 128, 128, 50, 0, 255})});
        p.pixels = {{200, 200, 200, 200, 200, 200}, {0, 4, 224, 0, 4, 224}};
        p.colorKind = 1, p.bitsPerSample = 8, p.samplesPerPixel = 3;
        all.push_back(p);
    }
    iff::Random random(7);
    Bytes yuvs;
    for (int i = 0; i < 3 * 5; ++i)
        yuvs.push_back(std::uint8_t(random.next()));
    all.push_back(cdiDyuvGenerated("cdi dyuv one start value", 9, 5, 0, {}, false, 11));
    all.push_back(cdiDyuvGenerated("cdi dyuv yuvs after idat", 10, 5, 1, yuvs, false, 12));
    all.push_back(cdiDyuvGenerated("cdi dyuv yuvs first", 7, 5, 1, yuvs, true, 13));
    all.push_back(cdiDyuvGenerated("cdi dyuv kind 1 without yuvs", 6, 3, 1, {}, false, 14));
    all.push_back(cdiDyuvGenerated("cdi dyuv yuvs for 2 of 5 rows", 6, 5, 1,
                                   Bytes(yuvs.begin(), yuvs.begin() + 6), false, 15));
    return all;
}

// ---- HAM5 and HAM7 ----

// The documented rules: HAM5 value = planes 0-3, code = plane 4 (0 load, 1 blue), value x 17;
// HAM7 value = planes 0-4, code = planes 5 (low) and 6 (high), value x 255 / 31 truncated.
// Each row starts from black; a load beyond the colour map gives black.
inline Bytes oddHamRow(const std::uint32_t* values, int width, int planes,
                       const std::vector<iff::Rgb>& colours) {
    const int dataBits = planes == 5 ? 4 : 5;
    const unsigned largest = (1u << dataBits) - 1u;
    Bytes out;
    int r = 0, g = 0, b = 0;
    for (int x = 0; x < width; ++x) {
        const unsigned value = values[x] & largest;
        const unsigned code = (values[x] >> dataBits) & (planes == 5 ? 1u : 3u);
        const int modified = int(value * 255 / largest);
        if (code == 0) {
            const bool inMap = value < colours.size();
            r = inMap ? colours[value].r : 0;
            g = inMap ? colours[value].g : 0;
            b = inMap ? colours[value].b : 0;
        } else if (code == 1) {
            b = modified;
        } else if (code == 2) {
            r = modified;
        } else {
            g = modified;
        }
        iff::append(out, Bytes{std::uint8_t(b), std::uint8_t(g), std::uint8_t(r)});
    }
    return out;
}

inline Picture oddHamPicture(const std::string& name, int width, int height, int planes,
                             const std::vector<std::uint32_t>& values, int cmapCount, bool mask,
                             bool compressed, std::uint32_t seed) {
    iff::Random random(seed);
    std::vector<iff::Rgb> colours;
    for (int i = 0; i < cmapCount; ++i)
        colours.push_back({std::uint8_t(random.next()), std::uint8_t(random.next()),
                           std::uint8_t(random.next())});
    std::vector<std::uint8_t> maskBits;
    if (mask)
        for (int i = 0; i < width * height; ++i)
            maskBits.push_back(std::uint8_t(random.next() & 1));
    Picture p;
    p.name = name;
    p.width = width;
    p.height = height;
    p.bitCount = 24;
    p.colorKind = 1, p.bitsPerSample = 4, p.samplesPerPixel = 3;
    for (int y = 0; y < height; ++y)
        p.pixels.push_back(
            oddHamRow(values.data() + std::size_t(y * width), width, planes, colours));
    p.file = iff::form(
        "ILBM", {iff::bmhd(unsigned(width), unsigned(height), unsigned(planes), mask ? 1 : 0,
                           compressed ? 1 : 0),
                 iff::cmap(colours), iff::camg(iff::kCamgHam),
                 iff::body(iff::planarRows(width, height, planes, values, maskBits), compressed)});
    return p;
}

inline std::vector<Picture> oddHamPictures() {
    std::vector<Picture> all;
    // HAM5, values as code << 4 | value: load 1; blue 15 -> 255; blue 1 -> 17; load 3.
    all.push_back(
        oddHamPicture("ham5 by hand", 4, 1, 5, {0x01, 0x1F, 0x11, 0x03}, 16, false, false, 1));
    // HAM7, values as code << 5 | value: load 31; red 31 -> 255; green 16 -> 131;
    // blue 1 -> 8; a load of 9 beyond the 8-entry map -> black.
    all.push_back(oddHamPicture("ham7 by hand", 5, 1, 7, {0x1F, 0x5F, 0x70, 0x21, 0x09}, 32, false,
                                false, 2));
    all.push_back(oddHamPicture("ham7 short map", 3, 1, 7, {0x21, 0x09, 0x40}, 8, false, false, 3));
    std::uint32_t seed = 40;
    for (const int planes : {5, 7})
        for (const bool compressed : {false, true})
            for (const int width : {1, 17, 33}) {
                iff::Random random(seed);
                std::vector<std::uint32_t> values(std::size_t(width * 3));
                for (std::uint32_t& v : values)
                    v = random.next() & ((1u << planes) - 1u);
                all.push_back(oddHamPicture("ham" + std::to_string(planes) + " w" +
                                                std::to_string(width) + (compressed ? " rle" : ""),
                                            width, 3, planes, values, planes == 5 ? 16 : 32,
                                            width == 17, compressed, seed++));
            }
    return all;
}

// ---- CAT groups ----

// A picture in a CAT: the first member FORM of a readable type is the picture, whatever
// precedes it; the expected pixels are the member's own.
inline Picture inCat(Picture member, const std::string& name, const char* hint,
                     std::initializer_list<Bytes> before, std::uint32_t shortBy = 0) {
    Bytes content = iff::id(hint);
    for (const Bytes& b : before)
        iff::append(content, b);
    iff::append(content, member.file);
    member.file =
        iff::cat({iff::id("CAT "), iff::be32(std::uint32_t(content.size()) - shortBy), content});
    member.name = name;
    return member;
}

inline std::vector<Picture> catPictures() {
    const Picture ham = oddHamPictures()[0];
    const Picture rgfx = rgfxPictures()[0];
    const Picture cdi = cdiPictures()[4];
    const Bytes sound =
        iff::form("8SVX", {iff::chunk("VHDR", Bytes(20, 1)), iff::chunk("BODY", Bytes(9, 2))});
    const Bytes list =
        iff::group("LIST", "ILBM", {iff::group("PROP", "ILBM", {iff::bmhd(2, 2, 1)})});
    std::vector<Picture> all;
    all.push_back(inCat(ham, "cat of one ILBM", "ILBM", {}));
    all.push_back(inCat(rgfx, "cat of a sound, a list and an RGFX", "    ", {sound, list}));
    Picture nested = inCat(cdi, "inner", "IMAG", {sound});
    all.push_back(inCat(nested, "cat in a cat", "    ", {iff::group("CAT ", "    ", {})}));
    // As in real files, the CAT's size is 4 short: its member ends past it.
    all.push_back(inCat(ham, "cat 4 bytes short", "ILBM", {sound}, 4));
    // An animation opens as its first frame; a LIST is looked into like a CAT, a member of an
    // odd size passed over with its pad byte.
    Picture anim = ham;
    anim.name = "anim, its first frame";
    anim.file = groups::around("FORM", "ANIM", {groups::oddAnno(), ham.file, groups::deltaFrame()});
    all.push_back(anim);
    Picture listed = ham;
    listed.name = "list of an odd member and an ILBM";
    listed.file = groups::around("LIST", "ILBM", {groups::oddMember(), ham.file});
    all.push_back(listed);
    return all;
}

inline std::vector<Picture> all() {
    std::vector<Picture> pictures;
    for (auto* list : {&rgfxPictures, &cdiPictures, &oddHamPictures, &catPictures})
        for (Picture& p : list())
            pictures.push_back(std::move(p));
    return pictures;
}

} // namespace handworked
