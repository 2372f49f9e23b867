// What the bitplane families share: colour maps, the HAM rule worked out per bit, and ByteRun1
// bodies compressed piece by piece.
#pragma once

#include <cstdint>
#include <vector>

#include "support/IffBuilder.h"
#include "support/PerBitReference.h"

namespace fixtures {

inline std::vector<iff::Rgb> randomColours(int count, iff::Random& random) {
    std::vector<iff::Rgb> colours;
    for (int i = 0; i < count; ++i) {
        const std::uint32_t v = random.next();
        colours.push_back({std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)});
    }
    return colours;
}

// Hold-and-modify by the per-bit rule: each row starts black; code 0 takes a colour map entry
// (black past the map), 1 sets blue, 2 red, 3 green to the value shifted up to 8 bits. `loads`
// gets 1 for each pixel of code 0, 0 for the others.
inline std::vector<iff::Rgb> hamPixels(int width, int height, int dataBits,
                                       const std::vector<iff::Rgb>& colours,
                                       const std::vector<std::uint32_t>& values,
                                       iff::Bytes& loads) {
    iff::Bytes cmap;
    for (const iff::Rgb& colour : colours)
        iff::append(cmap, iff::Bytes{colour.r, colour.g, colour.b});
    std::vector<iff::Rgb> out;
    for (int y = 0; y < height; ++y) {
        reference::Ham ham{dataBits, cmap.data(), int(colours.size())};
        for (int x = 0; x < width; ++x) {
            const std::uint32_t v = values[std::size_t(y * width + x)];
            const unsigned code = (v >> dataBits) & 3u;
            std::uint8_t bgr[3];
            ham.step(v & ((1u << dataBits) - 1u), code, bgr);
            out.push_back({bgr[2], bgr[1], bgr[0]});
            loads.push_back(code == 0 ? 1 : 0);
        }
    }
    return out;
}

// A BODY with each stored row compressed a piece (a plane row, or a chunky row's pixel bytes)
// at a time, as every reader takes ByteRun1.
inline iff::Bytes piecewiseBody(const std::vector<iff::Bytes>& rows, std::size_t pieceBytes) {
    iff::Bytes data;
    for (const iff::Bytes& row : rows)
        for (std::size_t at = 0; at < row.size(); at += pieceBytes) {
            const std::size_t end = at + pieceBytes < row.size() ? at + pieceBytes : row.size();
            iff::append(data,
                        iff::byteRun1(iff::Bytes(row.begin() + long(at), row.begin() + long(end))));
        }
    return iff::chunk("BODY", data);
}

} // namespace fixtures
