// Writes the pixel data of the true-colour pictures for tests: RGBN and RGB8 run records, the
// DEEP chunks, run-length pixels and TVDC delta streams. Each encoder also says, for every
// pixel, how many bytes of the data a decoder must have read to know it, so that tests can
// check that each row asks for its own bytes and no more.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "support/IffBuilder.h"

namespace iff {

// Pixel data and, for pixel i in row order, the data bytes up to the end of what shows it.
struct Encoded {
    Bytes data;
    std::vector<std::uint32_t> needed;
};

// One colour for `count` pixels: 0xRGB (4 bits a component) for RGBN, 0xRRGGBB for RGB8.
struct ColourRun {
    std::uint32_t colour;
    std::uint32_t count;
};

// How a run record writes its count: in the record when it fits, else in the byte or the
// 16-bit word after it; or always in the byte or always in the word when the count fits there.
enum class CountForm { Shortest, Byte, Word };

// Run records for RGBN or RGB8 (`rgb8`). Runs longer than 65535 are split; a run of count 0 is
// written as the empty record (count 0, byte 0, word 0). The genlock bit is set on every other
// record: it must not show. `pixels` is where the picture ends: runs past it are cut there.
inline Encoded runRecords(const std::vector<ColourRun>& runs, bool rgb8, std::uint32_t pixels,
                          CountForm form = CountForm::Shortest) {
    Encoded out;
    const std::uint32_t inRecord = rgb8 ? 127 : 7;
    bool genlock = false;
    const auto record = [&](std::uint32_t colour, std::uint32_t count) {
        const std::uint32_t shortCount =
            count != 0 && count <= inRecord && form == CountForm::Shortest ? count : 0;
        if (rgb8) {
            append(out.data,
                   Bytes{std::uint8_t(colour >> 16), std::uint8_t(colour >> 8),
                         std::uint8_t(colour), std::uint8_t((genlock ? 0x80 : 0) | shortCount)});
        } else {
            append(out.data, be16(((colour & 0xFFF) << 4) | (genlock ? 8u : 0u) | shortCount));
        }
        genlock = !genlock;
        if (shortCount == 0) {
            const bool inByte = count != 0 && count <= 255 && form != CountForm::Word;
            out.data.push_back(std::uint8_t(inByte ? count : 0));
            if (!inByte)
                append(out.data, be16(count));
        }
        for (std::uint32_t i = 0; i < count && out.needed.size() < pixels; ++i)
            out.needed.push_back(std::uint32_t(out.data.size()));
    };
    for (const ColourRun& run : runs) {
        std::uint32_t left = run.count;
        do {
            const std::uint32_t count = left < 65535 ? left : 65535;
            record(run.colour, count);
            left -= count;
        } while (left != 0);
    }
    return out;
}

// The colour an RGBN or RGB8 run shows.
inline Rgb runColour(std::uint32_t colour, bool rgb8) {
    if (rgb8)
        return {std::uint8_t(colour >> 16), std::uint8_t(colour >> 8), std::uint8_t(colour)};
    return {std::uint8_t((colour >> 8 & 15) * 17), std::uint8_t((colour >> 4 & 15) * 17),
            std::uint8_t((colour & 15) * 17)};
}

struct Element {
    unsigned type;  // 1 red, 2 green, 3 blue, 4 alpha, 17 premultiplied alpha
    unsigned depth; // bits
};

inline Bytes dgbl(unsigned width, unsigned height, unsigned compression) {
    return chunk("DGBL", cat({be16(width), be16(height), be16(compression), Bytes{1, 1}}));
}

inline Bytes dpel(const std::vector<Element>& elements) {
    Bytes data = be32(std::uint32_t(elements.size()));
    for (const Element& e : elements)
        append(data, cat({be16(e.type), be16(e.depth)}));
    return chunk("DPEL", data);
}

inline Bytes dloc(unsigned width, unsigned height) {
    return chunk("DLOC", cat({be16(width), be16(height), be16(0), be16(0)}));
}

inline Bytes tvdc(const std::vector<std::uint16_t>& table) {
    Bytes data;
    for (std::uint16_t entry : table)
        append(data, be16(entry));
    return chunk("TVDC", data);
}

// Stored pixels of `pixelBytes` bytes each, as they are.
inline Encoded plainPixels(const Bytes& pixels, std::size_t pixelBytes) {
    Encoded out{pixels, {}};
    for (std::size_t end = pixelBytes; end <= pixels.size(); end += pixelBytes)
        out.needed.push_back(std::uint32_t(end));
    return out;
}

// Run-length coding over whole pixels for the whole picture (runs cross rows): a control byte
// n >= 0 before n + 1 stored pixels, n < 0 before one pixel shown 1 - n times. Two or more
// equal pixels make a repeat run (up to 128, or 129 with control -128 when `longRepeats`).
inline Encoded packPixels(const Bytes& pixels, std::size_t pixelBytes, bool longRepeats = true) {
    Encoded out;
    const std::size_t count = pixels.size() / pixelBytes;
    const auto same = [&](std::size_t a, std::size_t b) {
        return std::equal(pixels.begin() + long(a * pixelBytes),
                          pixels.begin() + long((a + 1) * pixelBytes),
                          pixels.begin() + long(b * pixelBytes));
    };
    const auto pixel = [&](std::size_t i) {
        return Bytes(pixels.begin() + long(i * pixelBytes),
                     pixels.begin() + long((i + 1) * pixelBytes));
    };
    const std::size_t longest = longRepeats ? 129 : 128;
    std::size_t i = 0;
    while (i < count) {
        std::size_t run = 1;
        while (i + run < count && run < longest && same(i, i + run))
            ++run;
        if (run >= 2) {
            out.data.push_back(std::uint8_t(1 - int(run)));
            append(out.data, pixel(i));
            out.needed.insert(out.needed.end(), run, std::uint32_t(out.data.size()));
            i += run;
            continue;
        }
        std::size_t literal = 1;
        while (i + literal < count && literal < 128 &&
               !(i + literal + 1 < count && same(i + literal, i + literal + 1)))
            ++literal;
        out.data.push_back(std::uint8_t(literal - 1));
        for (std::size_t k = 0; k < literal; ++k) {
            append(out.data, pixel(i + k));
            out.needed.push_back(std::uint32_t(out.data.size()));
        }
        i += literal;
    }
    return out;
}

// TVDC for one row: each element's samples (`samples[e]`, one per pixel) as a nibble stream,
// high nibble first, ending on a byte boundary. A sample equal to the running value is written
// as the table's zero entry and a repeat count (or, alone, as an entry whose low byte is 0
// when the table has one); any other must be one table entry's low byte away.
inline Bytes deltaRow(const std::vector<std::vector<std::uint8_t>>& samples,
                      const std::vector<std::uint16_t>& table) {
    int zero = -1, still = -1;
    for (int i = 0; i < 16; ++i) {
        if (table[std::size_t(i)] == 0 && zero < 0)
            zero = i;
        else if ((table[std::size_t(i)] & 0xFF) == 0 && still < 0)
            still = i;
    }
    Bytes out;
    for (const std::vector<std::uint8_t>& element : samples) {
        std::vector<std::uint8_t> nibbles;
        std::uint8_t value = 0;
        for (std::size_t x = 0; x < element.size();) {
            if (element[x] == value) {
                std::size_t run = 1;
                while (x + run < element.size() && run < 16 && element[x + run] == value)
                    ++run;
                if (run == 1 && still >= 0) {
                    nibbles.push_back(std::uint8_t(still));
                } else {
                    nibbles.push_back(std::uint8_t(zero));
                    nibbles.push_back(std::uint8_t(run - 1));
                }
                x += run;
                continue;
            }
            int step = -1;
            for (int i = 0; i < 16 && step < 0; ++i)
                if (table[std::size_t(i)] != 0 &&
                    std::uint8_t(value + table[std::size_t(i)]) == element[x])
                    step = i;
            if (step < 0) {
                std::fprintf(stderr, "deltaRow: %d is no table step from %d\n", element[x], value);
                std::abort();
            }
            nibbles.push_back(std::uint8_t(step));
            value = element[x];
            ++x;
        }
        if (nibbles.size() % 2 != 0)
            nibbles.push_back(0);
        for (std::size_t k = 0; k < nibbles.size(); k += 2)
            out.push_back(std::uint8_t(nibbles[k] << 4 | nibbles[k + 1]));
    }
    return out;
}

} // namespace iff
