// The benchmark's pictures, made once per run: one scene (smooth shading, hard-edged shapes,
// fine stripes and a dithered sky) stored as every kind the plug-in reads, plain and ByteRun1.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/IffBuilder.h"

namespace bench {

enum class Colour { Indexed, HalfBrite, Ham, TrueColour };

// One line a kind: adding a kind to the benchmark is adding its line here.
struct Kind {
    const char* name;
    const char* group; // "ILBM" or "PBM "
    int planes;
    Colour colour;
};

inline const Kind kKinds[] = {
    {"1 plane", "ILBM", 1, Colour::Indexed},
    {"4 planes", "ILBM", 4, Colour::Indexed},
    {"8 planes", "ILBM", 8, Colour::Indexed},
    {"EHB", "ILBM", 6, Colour::HalfBrite},
    {"HAM6", "ILBM", 6, Colour::Ham},
    {"HAM8", "ILBM", 8, Colour::Ham},
    {"24 planes", "ILBM", 24, Colour::TrueColour},
    {"PBM", "PBM ", 8, Colour::Indexed},
};

struct Picture {
    std::string name; // kind, compression and size, as the table prints it
    const Kind* kind;
    bool compressed;
    int width, height;
    iff::Bytes file;
};

struct Rgb {
    int r, g, b;
};

inline int clampByte(double v) { return v < 0 ? 0 : v > 255 ? 255 : int(v); }

// The scene at (x, y): shaded background, a sun, hills with stripes, a few flat blocks.
inline Rgb scene(int x, int y, int width, int height) {
    const double u = double(x) / width, v = double(y) / height;
    Rgb c{clampByte(60 + 150 * v + 30 * std::sin(9 * u)), clampByte(90 + 120 * (1 - v) * u),
          clampByte(200 - 120 * v + 40 * std::cos(7 * u + 3 * v))};
    const double dx = u - 0.7, dy = v - 0.25;
    if (dx * dx + dy * dy < 0.012)
        c = {250, 220, 90};
    const double hill = 0.62 + 0.08 * std::sin(11 * u) + 0.04 * std::sin(37 * u);
    if (v > hill) {
        const int stripe = (x / 3 + y / 5) % 7 < 3 ? 30 : 0;
        c = {clampByte(40 + stripe + 60 * (v - hill)), clampByte(120 + stripe - 80 * (v - hill)),
             clampByte(40 + 20 * std::sin(50 * u))};
    }
    if (((x / (width / 16 + 1)) + (y / (height / 12 + 1))) % 9 == 0 && v > 0.85)
        c = {200, 60, 50};
    return c;
}

constexpr int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

// A palette index of `levels` from the scene's brightness; the sky is dithered.
inline std::uint32_t indexAt(int x, int y, int width, int height, int levels) {
    const Rgb c = scene(x, y, width, height);
    const double lum = (0.3 * c.r + 0.59 * c.g + 0.11 * c.b) / 256.0;
    const bool sky = y < height / 2;
    const double dither = sky ? (kBayer[y % 4][x % 4] + 0.5) / 16.0 : 0.5;
    const int level = int(lum * (levels - 1) + dither);
    return std::uint32_t(level < levels ? level : levels - 1);
}

inline std::vector<iff::Rgb> rampPalette(int count) {
    std::vector<iff::Rgb> colours;
    for (int i = 0; i < count; ++i) {
        const double t = count > 1 ? double(i) / (count - 1) : 0;
        colours.push_back({std::uint8_t(clampByte(255 * t)), std::uint8_t(clampByte(40 + 200 * t)),
                           std::uint8_t(clampByte(255 * (1 - t) * t * 4))});
    }
    return colours;
}

// A greedy HAM encoder: each pixel takes the colour-map entry or the one-component change
// that lands closest to the scene.
class HamEncoder {
  public:
    HamEncoder(int dataPlanes, const std::vector<iff::Rgb>& colours)
        : bits_(dataPlanes), colours_(colours), nearest_(1 << 15) {
        // The nearest map entry of every colour at 5 bits a component, found once.
        for (int i = 0; i < int(nearest_.size()); ++i) {
            const Rgb c{(i >> 10) << 3 | 4, ((i >> 5) & 31) << 3 | 4, (i & 31) << 3 | 4};
            int best = 0;
            for (int k = 1; k < int(colours_.size()); ++k)
                if (distance(fromMap(k), c) < distance(fromMap(best), c))
                    best = k;
            nearest_[std::size_t(i)] = std::uint8_t(best);
        }
    }

    // `first`: the row's first pixel, which takes a map entry, as decoders disagree on the
    // colour a row starts from (black, or colour 0 as the display hardware did).
    std::uint32_t encode(const Rgb& want, Rgb& current, bool first) const {
        const int shift = 8 - bits_;
        const int top = (1 << bits_) - 1;
        auto value = [&](int component) {
            return component >> shift > top ? top : component >> shift;
        };
        int bestCode = 0, bestValue = nearest(want);
        Rgb best = fromMap(bestValue);
        const Rgb changed[3] = {{current.r, current.g, value(want.b) << shift},
                                {value(want.r) << shift, current.g, current.b},
                                {current.r, value(want.g) << shift, current.b}};
        const int values[3] = {value(want.b), value(want.r), value(want.g)};
        for (int code = 1; code <= 3 && !first; ++code)
            if (distance(changed[code - 1], want) < distance(best, want)) {
                best = changed[code - 1];
                bestCode = code;
                bestValue = values[code - 1];
            }
        current = best;
        return std::uint32_t(bestValue) | std::uint32_t(bestCode) << bits_;
    }

  private:
    static int distance(const Rgb& a, const Rgb& b) {
        return (a.r - b.r) * (a.r - b.r) + (a.g - b.g) * (a.g - b.g) + (a.b - b.b) * (a.b - b.b);
    }
    Rgb fromMap(int i) const { return {colours_[i].r, colours_[i].g, colours_[i].b}; }
    int nearest(const Rgb& want) const {
        return nearest_[std::size_t((want.r >> 3) << 10 | (want.g >> 3) << 5 | want.b >> 3)];
    }
    int bits_;
    std::vector<iff::Rgb> colours_;
    std::vector<std::uint8_t> nearest_;
};

// The stored value of every pixel (plane bits, or chunky bytes) and the colour map.
inline std::vector<std::uint32_t> pixelValues(const Kind& kind, int width, int height,
                                              std::vector<iff::Rgb>& colours) {
    std::vector<std::uint32_t> values(std::size_t(width) * std::size_t(height));
    if (kind.colour == Colour::Ham) {
        const int dataPlanes = kind.planes - 2;
        colours = rampPalette(1 << dataPlanes);
        const HamEncoder encoder(dataPlanes, colours);
        for (int y = 0; y < height; ++y) {
            Rgb current{0, 0, 0};
            for (int x = 0; x < width; ++x)
                values[std::size_t(y) * width + x] =
                    encoder.encode(scene(x, y, width, height), current, x == 0);
        }
        return values;
    }
    if (kind.colour == Colour::TrueColour) {
        iff::Random noise(5);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const Rgb c = scene(x, y, width, height);
                const int grain = int(noise.next() % 7) - 3;
                values[std::size_t(y) * width + x] =
                    iff::trueColourValue(std::uint32_t(clampByte(c.r + grain)) << 16 |
                                         std::uint32_t(clampByte(c.g + grain)) << 8 |
                                         std::uint32_t(clampByte(c.b + grain)));
            }
        return values;
    }
    const int levels = kind.colour == Colour::HalfBrite ? 64 : 1 << kind.planes;
    colours = rampPalette(kind.colour == Colour::HalfBrite ? 32 : levels);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            values[std::size_t(y) * width + x] = indexAt(x, y, width, height, levels);
    return values;
}

// The pixel data as encoders write it: ByteRun1 runs that stop at the end of every plane row
// (every stored row of a chunky picture).
inline iff::Bytes bodyOf(const std::vector<iff::Bytes>& rows, bool compressed,
                         std::size_t planeRow) {
    if (!compressed)
        return iff::body(rows, false);
    iff::Bytes data;
    for (const iff::Bytes& row : rows)
        for (std::size_t at = 0; at < row.size(); at += planeRow)
            iff::append(data, iff::byteRun1(iff::Bytes(
                                  row.begin() + long(at),
                                  row.begin() + long(std::min(row.size(), at + planeRow)))));
    return iff::chunk("BODY", data);
}

inline Picture makePicture(const Kind& kind, bool compressed, int size) {
    std::vector<iff::Rgb> colours;
    const std::vector<std::uint32_t> values = pixelValues(kind, size, size, colours);
    const bool chunky = std::string(kind.group) == "PBM ";
    std::vector<iff::Bytes> rows;
    if (chunky) {
        const std::vector<std::uint8_t> bytes(values.begin(), values.end());
        rows = iff::chunkyRows(size, size, bytes);
    } else {
        rows = iff::planarRows(size, size, kind.planes, values);
    }
    const std::uint32_t camg = kind.colour == Colour::Ham         ? iff::kCamgHam
                               : kind.colour == Colour::HalfBrite ? iff::kCamgHalfBrite
                                                                  : 0;
    iff::Bytes file =
        iff::form(kind.group,
                  {iff::bmhd(unsigned(size), unsigned(size), unsigned(kind.planes), 0, compressed),
                   colours.empty() ? iff::Bytes{} : iff::cmap(colours), iff::camg(camg),
                   bodyOf(rows, compressed,
                          chunky ? rows[0].size() : std::size_t(iff::planeRowBytes(size)))});
    std::string name = std::string(kind.name) + (compressed ? ", ByteRun1" : ", plain");
    return {name, &kind, compressed, size, size, std::move(file)};
}

} // namespace bench
