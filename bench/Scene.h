// The benchmark's scene: smooth shading, a sun, hills with fine stripes, flat blocks and a
// dithered sky, as colours, palette indices and HAM codes.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "support/IffBuilder.h"

namespace bench {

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

// The scene for the true-colour kinds beyond 24 planes: as shaded, with a little grain in the
// sky (where the indexed kinds dither), so that some of it compresses and some does not.
inline iff::Rgb trueColourAt(int x, int y, int width, int height) {
    const Rgb c = scene(x, y, width, height);
    int grain = 0;
    if (y < height / 2) {
        std::uint32_t h = std::uint32_t(x) * 73856093u ^ std::uint32_t(y) * 19349663u;
        h ^= h >> 13;
        h *= 0x5BD1E995u;
        h ^= h >> 15;
        grain = int(h % 7) - 3;
    }
    return {std::uint8_t(clampByte(c.r + grain)), std::uint8_t(clampByte(c.g + grain)),
            std::uint8_t(clampByte(c.b + grain))};
}

} // namespace bench
