// The plain per-bit rules that the table-driven kernels must match exactly.
#pragma once

#include <cstddef>
#include <cstdint>

namespace reference {

// Plane rows lie one after another, and the top bit of a byte is the leftmost pixel. With
// planeRowBytes 4, plane 2 and x 10 read byte 2 * 4 + 1 = 9, shifted right by 5.
inline int bit(const std::uint8_t* planes, std::size_t planeRowBytes, int plane, int x) {
    return (planes[std::size_t(plane) * planeRowBytes + std::size_t(x / 8)] >> (7 - x % 8)) & 1;
}

inline void mergeIndexed(const std::uint8_t* planes, std::size_t prb, int planeCount, int width,
                         std::uint8_t* out) {
    for (int x = 0; x < width; ++x) {
        unsigned value = 0;
        // Plane 0 gives the lowest bit, so planes 0 and 2 set make 5. Planes past the eighth are
        // ignored, as the result is one byte.
        for (int k = 0; k < planeCount && k < 8; ++k)
            value |= unsigned(bit(planes, prb, k, x)) << k;
        out[x] = std::uint8_t(value);
    }
}

inline void mergeTrueColour(const std::uint8_t* planes, std::size_t prb, int width,
                            std::uint8_t* out) {
    for (int x = 0; x < width; ++x)
        for (int channel = 0; channel < 3; ++channel) { // blue, green, red
            const int firstPlane = 16 - 8 * channel;
            unsigned value = 0;
            for (int k = 0; k < 8; ++k)
                value |= unsigned(bit(planes, prb, firstPlane + k, x)) << k;
            out[3 * x + channel] = std::uint8_t(value);
        }
}

// Blue, green, red per pixel from deep planes: channel c (red, green, blue) of `bits` bits in
// planes c * bits to c * bits + bits - 1, plane k its bit k for 8 bits; for 16 the first eight
// planes are the high byte; 16-bit samples rounded to the nearest of 0-255.
inline void mergeDeep(const std::uint8_t* planes, std::size_t prb, int bits, int width,
                      std::uint8_t* out) {
    for (int x = 0; x < width; ++x)
        for (int channel = 0; channel < 3; ++channel) { // blue, green, red
            const int firstPlane = (2 - channel) * bits;
            unsigned value = 0;
            for (int k = 0; k < bits; ++k)
                value |= unsigned(bit(planes, prb, firstPlane + k, x))
                         << (bits == 16 ? (k + 8) % 16 : k);
            const double scaled = bits == 16 ? value * 255.0 / 65535.0 : value;
            out[3 * x + channel] = std::uint8_t(int(scaled + 0.5));
        }
}

// Hold-and-modify from values and codes; `cmap` holds `cmapCount` RGB triples.
struct Ham {
    int dataPlanes;
    const std::uint8_t* cmap;
    int cmapCount;
    // The colour carries over from pixel to pixel. Both row functions make a new Ham on each call,
    // so a row that opens with a modify code changes black.
    std::uint8_t r = 0, g = 0, b = 0;

    void step(unsigned value, unsigned code, std::uint8_t* out) {
        // The low bits stay zero: with 6 data planes, 21 becomes 84.
        const auto modified = std::uint8_t(value << (8 - dataPlanes));
        if (code == 0) {
            // Without a map, or with a value at or past cmapCount, the pixel is black and nothing
            // outside the map is read.
            const bool inMap = cmap != nullptr && int(value) < cmapCount;
            r = inMap ? cmap[3 * value] : 0;
            g = inMap ? cmap[3 * value + 1] : 0;
            b = inMap ? cmap[3 * value + 2] : 0;
        } else if (code == 1) {
            b = modified;
        } else if (code == 2) {
            r = modified;
        } else {
            g = modified;
        }
        out[0] = b;
        out[1] = g;
        out[2] = r;
    }
};

inline void hamPlanar(const std::uint8_t* planes, std::size_t prb, int dataPlanes, int width,
                      const std::uint8_t* cmap, int cmapCount, std::uint8_t* out) {
    Ham ham{dataPlanes, cmap, cmapCount};
    for (int x = 0; x < width; ++x) {
        unsigned value = 0;
        for (int k = 0; k < dataPlanes; ++k)
            value |= unsigned(bit(planes, prb, k, x)) << k;
        // The code sits in the two planes above the data, the upper one counting 2, so dataPlanes
        // + 2 planes are read.
        const unsigned code =
            unsigned(2 * bit(planes, prb, dataPlanes + 1, x) + bit(planes, prb, dataPlanes, x));
        ham.step(value, code, out + 3 * x);
    }
}

inline void hamChunky(const std::uint8_t* pixels, int dataPlanes, int width,
                      const std::uint8_t* cmap, int cmapCount, std::uint8_t* out) {
    Ham ham{dataPlanes, cmap, cmapCount};
    // With 6 data planes, 0x95 splits into value 21 and code 2, which sets red to 84 and holds
    // green and blue.
    for (int x = 0; x < width; ++x)
        ham.step(pixels[x] & ((1u << dataPlanes) - 1), (pixels[x] >> dataPlanes) & 3u, out + 3 * x);
}

} // namespace reference
