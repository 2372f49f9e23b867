// DEEP pictures of one grey element (8 or 16 bits) and of cyan, magenta, yellow and black ink,
// plain and run-length, with the colour each pixel must show worked out here: grey as stored
// (16 bits rounded as v * 255 / 65535), ink as 65535 (1 - X / 255)(1 - K / 255) rounded in
// floating point and brought to 8 bits as (v - v / 256 + 128) / 256.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "support/TrueColourPictures.h"

namespace deeplayouts {

using iff::Bytes;
using iff::Element;
using iff::Rgb;
using truecolour::Picture;

constexpr unsigned kYellow = 5, kCyan = 6, kMagenta = 7, kBlack = 8;

inline std::uint8_t light(unsigned ink, unsigned black) {
    const long light16 = std::lround(65535.0 * (1.0 - ink / 255.0) * (1.0 - black / 255.0));
    return std::uint8_t((light16 - (light16 >> 8) + 128) >> 8);
}

struct Layout {
    std::string name;
    std::vector<Element> elements;
};

inline std::vector<Layout> layouts() {
    return {
        {"grey8", {{truecolour::kRed, 8}}},
        {"grey16", {{kBlack, 16}}},
        {"cmyk", {{kCyan, 8}, {kMagenta, 8}, {kYellow, 8}, {kBlack, 8}}},
        {"kymc", {{kBlack, 8}, {kYellow, 8}, {kMagenta, 8}, {kCyan, 8}}},
    };
}

// Samples of bands and noise (so that runs form), and what each pixel shows.
inline Picture pictureOf(const Layout& l, int width, int height, unsigned compression,
                         std::uint32_t seed) {
    iff::Random random(seed);
    const std::size_t pixelBytes = l.elements.size() * l.elements[0].depth / 8;
    Bytes stored;
    Picture p;
    p.name = "DEEP_" + l.name + "_" + std::to_string(width) + "x" + std::to_string(height) + "_c" +
             std::to_string(compression);
    p.width = width;
    p.height = height;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            Bytes pixel;
            for (std::size_t b = 0; b < pixelBytes; ++b) {
                const std::uint32_t r = random.next();
                pixel.push_back(std::uint8_t(r % 3 == 0 ? r >> 7 : (x / 5 * 41 + y * 3 + b * 70)));
            }
            iff::append(stored, pixel);
            if (l.elements.size() == 1) {
                const std::uint8_t grey =
                    pixelBytes == 1 ? pixel[0] : truecolour::shownSample(pixel.data(), 16);
                p.pixels.push_back({grey, grey, grey});
                continue;
            }
            unsigned ink[9] = {};
            for (std::size_t e = 0; e < 4; ++e)
                ink[l.elements[e].type] = pixel[e];
            p.pixels.push_back({light(ink[kCyan], ink[kBlack]), light(ink[kMagenta], ink[kBlack]),
                                light(ink[kYellow], ink[kBlack])});
        }
    const iff::Encoded encoded = compression == 1 ? iff::packPixels(stored, pixelBytes)
                                                  : iff::plainPixels(stored, pixelBytes);
    const Bytes head =
        iff::cat({iff::id("DEEP"), iff::dgbl(unsigned(width), unsigned(height), compression),
                  iff::dpel(l.elements)});
    const Bytes content = iff::cat({head, iff::chunk("DBOD", encoded.data)});
    p.file = iff::cat({iff::id("FORM"), iff::be32(std::uint32_t(content.size())), content});
    p.dataStart = std::uint32_t(8 + head.size() + 8);
    for (int y = 0; y < height; ++y)
        p.rowEnds.push_back(p.dataStart + encoded.needed[std::size_t((y + 1) * width - 1)]);
    return p;
}

inline std::vector<Picture> catalogue() {
    std::vector<Picture> all;
    std::uint32_t seed = 900;
    for (const Layout& l : layouts())
        for (const unsigned compression : {0u, 1u})
            all.push_back(pictureOf(l, 13, 3, compression, seed++));
    return all;
}

} // namespace deeplayouts
