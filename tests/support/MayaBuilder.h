// Writes Maya IFF files ("FOR4 ... CIMG") for tests and seeds: chunks padded to 4 bytes, a
// TBHD, tiles as RGBA chunks (raw, or one run-length stream per byte plane) in any order, and
// the 24-bit DIB rows the pictures hold, worked out from their samples.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "support/IffBuilder.h"

namespace maya {

using iff::Bytes;

constexpr std::uint32_t kRgb = 0x1;
constexpr std::uint32_t kAlpha = 0x2;
constexpr std::uint32_t kZBuffer = 0x4;

// A chunk whose data is padded with zeros to a multiple of 4; the size counts the data only.
inline Bytes chunk(const char* fourCc, const Bytes& data) {
    Bytes out = iff::rawChunk(fourCc, std::uint32_t(data.size()), data);
    out.resize(out.size() + (4 - data.size() % 4) % 4, 0);
    return out;
}

inline Bytes group(const char* type, const std::vector<Bytes>& chunks) {
    Bytes content = iff::id(type);
    for (const Bytes& c : chunks)
        iff::append(content, c);
    return iff::cat({iff::id("FOR4"), iff::be32(std::uint32_t(content.size())), content});
}

// The 32-byte TBHD that Maya and OpenImageIO write: pixel aspect 1:1, origin 0, 0.
inline Bytes tbhd(std::uint32_t width, std::uint32_t height, std::uint32_t flags,
                  unsigned sampleBytes, unsigned tiles, std::uint32_t compression) {
    return chunk("TBHD",
                 iff::cat({iff::be32(width), iff::be32(height), iff::be16(1), iff::be16(1),
                           iff::be32(flags), iff::be16(sampleBytes == 2 ? 1 : 0), iff::be16(tiles),
                           iff::be32(compression), iff::be32(0), iff::be32(0)}));
}

// Run-length packets of one byte plane: a repeat for two or more equal bytes, literals between.
inline Bytes runs(const Bytes& plane) {
    Bytes out;
    std::size_t i = 0;
    while (i < plane.size()) {
        std::size_t same = 1;
        while (i + same < plane.size() && same < 128 && plane[i + same] == plane[i])
            ++same;
        if (same >= 2) {
            out.push_back(std::uint8_t(0x80 | (same - 1)));
            out.push_back(plane[i]);
            i += same;
            continue;
        }
        std::size_t literal = 1;
        while (i + literal < plane.size() && literal < 128 &&
               !(i + literal + 1 < plane.size() && plane[i + literal] == plane[i + literal + 1]))
            ++literal;
        out.push_back(std::uint8_t(literal - 1));
        out.insert(out.end(), plane.begin() + long(i), plane.begin() + long(i + literal));
        i += literal;
    }
    return out;
}

// A picture's samples: R, G, B (and A) per pixel, 8 or 16 bits, display rows top first.
struct Image {
    int width = 0;
    int height = 0;
    int channels = 3;    // 3: RGB, 4: RGBA
    int sampleBytes = 1; // 1 or 2
    std::vector<std::uint16_t> samples;

    // Sample `channel` (0 red, 1 green, 2 blue, 3 alpha) of a pixel; file rows count from the
    // bottom of the picture.
    std::uint16_t at(int x, int fileRow, int channel) const {
        const int row = height - 1 - fileRow;
        return samples[std::size_t((row * width + x) * channels + channel)];
    }
};

// Runs of equal pixels, noise, and samples next to the 16-to-8-bit rounding steps.
inline Image image(int width, int height, int channels, int sampleBytes, std::uint32_t seed) {
    Image im{width, height, channels, sampleBytes, {}};
    iff::Random random(seed);
    const std::uint32_t top = sampleBytes == 2 ? 0xFFFFu : 0xFFu;
    std::vector<std::uint16_t> pixel(std::size_t(channels), 0);
    for (int i = 0; i < width * height; ++i) {
        const std::uint32_t r = random.next();
        if (r % 3 != 0) // a new pixel; otherwise the last one again
            for (auto& s : pixel) {
                const std::uint32_t v = random.next();
                // 257k + 128 and 257k + 129 sit on either side of a rounding step.
                s = std::uint16_t(sampleBytes == 2 && v % 4 == 0
                                      ? (257 * (v >> 8 & 0xFF) + 128 + (v >> 16 & 1)) & top
                                      : v & top);
            }
        im.samples.insert(im.samples.end(), pixel.begin(), pixel.end());
    }
    return im;
}

struct Rect {
    int x1, y1, x2, y2; // inclusive; rows count from the bottom
    int width() const { return x2 - x1 + 1; }
    int height() const { return y2 - y1 + 1; }
};

inline Bytes rectangle(const Rect& r) {
    return iff::cat({iff::be16(unsigned(r.x1)), iff::be16(unsigned(r.y1)),
                     iff::be16(unsigned(r.x2)), iff::be16(unsigned(r.y2))});
}

inline void putSample(Bytes& out, const Image& im, std::uint16_t v) {
    if (im.sampleBytes == 2)
        out.push_back(std::uint8_t(v >> 8));
    out.push_back(std::uint8_t(v));
}

// Raw pixels: rows from the bottom, each pixel's channels in reverse order (A, B, G, R).
inline Bytes rawPixels(const Image& im, const Rect& r) {
    Bytes out;
    for (int y = r.y1; y <= r.y2; ++y)
        for (int x = r.x1; x <= r.x2; ++x)
            for (int c = im.channels - 1; c >= 0; --c)
                putSample(out, im, im.at(x, y, c));
    return out;
}

// The byte planes A, B, G, R (16-bit: all high bytes, then all low bytes), each compressed.
inline Bytes runPlanes(const Image& im, const Rect& r) {
    Bytes out;
    for (int part = 0; part < im.sampleBytes; ++part) {
        const int shift = im.sampleBytes == 2 && part == 0 ? 8 : 0;
        for (int c = im.channels - 1; c >= 0; --c) {
            Bytes plane;
            for (int y = r.y1; y <= r.y2; ++y)
                for (int x = r.x1; x <= r.x2; ++x)
                    plane.push_back(std::uint8_t(im.at(x, y, c) >> shift));
            iff::append(out, runs(plane));
        }
    }
    return out;
}

inline Bytes rgba(const Rect& r, const Bytes& pixels) {
    return chunk("RGBA", iff::cat({rectangle(r), pixels}));
}

// A tile as a writer stores it: run-length when `compress` and that is smaller, else raw.
inline Bytes tile(const Image& im, const Rect& r, bool compress) {
    const Bytes raw = rawPixels(im, r);
    if (!compress)
        return rgba(r, raw);
    const Bytes packed = runPlanes(im, r);
    return rgba(r, packed.size() < raw.size() ? packed : raw);
}

// A ZBUF chunk for the tile: raw big-endian floats, all 1.5.
inline Bytes zbuffer(const Rect& r) {
    Bytes data = rectangle(r);
    for (int i = 0; i < r.width() * r.height(); ++i)
        iff::append(data, iff::be32(0x3FC00000u));
    return chunk("ZBUF", data);
}

enum class Order { Maya, Reversed, Scattered };

struct Layout {
    int tileWidth = 64;
    int tileHeight = 64;
    bool compress = true;      // TBHD compression 1, tiles run-length where that is smaller
    Order order = Order::Maya; // Maya: rows of tiles from the bottom, each left to right
    bool zbuffer = false;      // a ZBUF chunk after every tile (and the Z flag)
    std::string author;        // an AUTH chunk before the tiles when not empty
};

inline Layout tiling(int tileWidth, int tileHeight, bool compress = true, Order order = Order::Maya,
                     bool zbuffer = false, std::string author = {}) {
    return {tileWidth, tileHeight, compress, order, zbuffer, std::move(author)};
}

inline std::vector<Rect> tiles(const Image& im, const Layout& l) {
    std::vector<Rect> out;
    for (int y = 0; y < im.height; y += l.tileHeight)
        for (int x = 0; x < im.width; x += l.tileWidth)
            out.push_back({x, y, std::min(x + l.tileWidth, im.width) - 1,
                           std::min(y + l.tileHeight, im.height) - 1});
    if (l.order == Order::Reversed)
        std::reverse(out.begin(), out.end());
    if (l.order == Order::Scattered) {
        iff::Random random(std::uint32_t(out.size()) * 2654435761u);
        for (std::size_t i = out.size(); i > 1; --i)
            std::swap(out[i - 1], out[random.next() % i]);
    }
    return out;
}

struct File {
    Bytes bytes;
    std::size_t needed = 0; // a prefix this long holds every byte the pixels need
};

inline File file(const Image& im, const Layout& l) {
    const std::vector<Rect> rects = tiles(im, l);
    std::vector<Bytes> chunks;
    for (const Rect& r : rects) {
        chunks.push_back(tile(im, r, l.compress));
        if (l.zbuffer)
            chunks.push_back(zbuffer(r));
    }
    std::vector<Bytes> header;
    const std::uint32_t flags =
        kRgb | (im.channels == 4 ? kAlpha : 0u) | (l.zbuffer ? kZBuffer : 0u);
    header.push_back(tbhd(std::uint32_t(im.width), std::uint32_t(im.height), flags,
                          unsigned(im.sampleBytes), unsigned(rects.size()), l.compress ? 1 : 0));
    if (!l.author.empty())
        header.push_back(chunk("AUTH", Bytes(l.author.begin(), l.author.end())));
    header.push_back(group("TBMP", chunks));
    File f{group("CIMG", header), 0};
    // The pixels end with the last RGBA chunk's data, before its padding.
    std::size_t at = f.bytes.size();
    for (auto c = chunks.rbegin(); c != chunks.rend(); ++c) {
        at -= c->size();
        if (std::equal(c->begin(), c->begin() + 4, "RGBA")) {
            f.needed = at + 8 +
                       (std::size_t((*c)[4]) << 24 | std::size_t((*c)[5]) << 16 |
                        std::size_t((*c)[6]) << 8 | (*c)[7]);
            break;
        }
    }
    return f;
}

// 8 bits from 16, to the nearest: v * 255 / 65535 never falls half-way.
inline std::uint8_t eightBits(const Image& im, std::uint16_t v) {
    if (im.sampleBytes == 1)
        return std::uint8_t(v);
    return std::uint8_t((2u * 255u * v + 65535u) / (2u * 65535u));
}

// The DIB rows, top first, each blue, green, red per pixel and padded to a multiple of 4.
inline std::vector<Bytes> dibRows(const Image& im) {
    const std::size_t stride = (std::size_t(im.width) * 3 + 3) / 4 * 4;
    std::vector<Bytes> rows;
    for (int row = 0; row < im.height; ++row) {
        Bytes out(stride, 0);
        for (int x = 0; x < im.width; ++x)
            for (int c = 0; c < 3; ++c)
                out[std::size_t(3 * x + c)] = eightBits(im, im.at(x, im.height - 1 - row, 2 - c));
        rows.push_back(out);
    }
    return rows;
}

} // namespace maya
