// RGBN, RGB8, DEEP and TVPaint pictures made from recipes, with the colour every pixel must
// show worked out from the values put into them (RGBN components n * 17, 16-bit samples
// rounded as v * 255 / 65535, alpha not shown) and the file offset where each row's bytes end.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/TrueColourBuilder.h"

namespace truecolour {

using iff::Bytes;
using iff::Element;
using iff::Rgb;

constexpr unsigned kRed = 1, kGreen = 2, kBlue = 3, kAlpha = 4, kPremultiplied = 17;

inline std::vector<Element> rgb8() { return {{kRed, 8}, {kGreen, 8}, {kBlue, 8}}; }
inline std::vector<Element> rgba8() { return {{kRed, 8}, {kGreen, 8}, {kBlue, 8}, {kAlpha, 8}}; }
// The layout of TVPaint projects: premultiplied alpha first.
inline std::vector<Element> argb8() {
    return {{kPremultiplied, 8}, {kRed, 8}, {kGreen, 8}, {kBlue, 8}};
}

// A TVDC table with its zero (the repeat escape) away from entry 0, an entry whose low byte is
// 0 (it gives the running value once) and entries whose high byte does not count.
inline std::vector<std::uint16_t> deltaTable() {
    return {1,      2,      4,      8,      16,     0,      32,     64,
            0xFF80, 0xFFC0, 0xFFE0, 0x0100, 0xFFF0, 0x01F8, 0xFFFC, 0xFFFF};
}

struct Recipe {
    std::string form; // "RGBN", "RGB8", "DEEP" or "TVPP"
    int width = 0;
    int height = 0;
    int compression = 4; // RGBN and RGB8: 4; DEEP and TVPP: 0, 1 or 5
    std::vector<Element> elements = {};
    std::uint32_t seed = 1;
    iff::CountForm counts = iff::CountForm::Shortest; // RGBN and RGB8
    std::uint32_t overrun = 0; // RGBN, RGB8 and DEEP run-length: the last run goes on this far
    bool located = false;      // DEEP: DGBL gives another size, DLOC the picture's
};

struct Picture {
    std::string name;
    Bytes file;
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels; // what each pixel shows, top row first
    std::uint32_t dataStart = 0;
    std::vector<std::uint32_t> rowEnds; // file offset just after the last byte each row needs
};

inline std::string nameOf(const Recipe& r) {
    std::string name = r.form + "_" + std::to_string(r.width) + "x" + std::to_string(r.height);
    if (r.form == "DEEP" || r.form == "TVPP") {
        name += "_c" + std::to_string(r.compression) + "_";
        for (const Element& e : r.elements)
            name += e.type == kRed     ? "r"
                    : e.type == kGreen ? "g"
                    : e.type == kBlue  ? "b"
                    : e.type == kAlpha ? "a"
                                       : "p";
        name += std::to_string(r.elements.empty() ? 0 : r.elements[0].depth);
    }
    if (r.counts == iff::CountForm::Byte)
        name += "_bytecounts";
    if (r.counts == iff::CountForm::Word)
        name += "_wordcounts";
    if (r.overrun != 0)
        name += "_overrun";
    if (r.located)
        name += "_dloc";
    return name;
}

// Runs of 1 to 7, 8 to 300 and now and then a few rows' worth of pixels, so that every count
// form appears and runs cross rows.
inline std::vector<iff::ColourRun> randomRuns(const Recipe& r, iff::Random& random) {
    const bool wide = r.form == "RGB8";
    const std::uint32_t total = std::uint32_t(r.width * r.height);
    std::vector<iff::ColourRun> runs;
    for (std::uint32_t placed = 0; placed < total;) {
        const std::uint32_t pick = random.next();
        std::uint32_t count = pick % 4 == 0   ? 8 + pick / 4 % 293
                              : pick % 9 == 1 ? 1 + pick / 16 % std::uint32_t(3 * r.width + 1)
                                              : 1 + pick / 4 % 7;
        if (count > total - placed)
            count = total - placed;
        placed += count;
        const std::uint32_t colour = random.next() & (wide ? 0xFFFFFFu : 0xFFFu);
        runs.push_back({colour, placed == total ? count + r.overrun : count});
    }
    return runs;
}

struct PixelData {
    iff::Encoded encoded;
    std::vector<Rgb> shown;
};

inline PixelData runLengthRgbData(const Recipe& r, iff::Random& random) {
    const bool wide = r.form == "RGB8";
    const std::vector<iff::ColourRun> runs = randomRuns(r, random);
    const std::uint32_t total = std::uint32_t(r.width * r.height);
    PixelData out{iff::runRecords(runs, wide, total, r.counts), {}};
    for (const iff::ColourRun& run : runs)
        for (std::uint32_t i = 0; i < run.count && out.shown.size() < total; ++i)
            out.shown.push_back(iff::runColour(run.colour, wide));
    return out;
}

inline std::uint8_t shownSample(const std::uint8_t* sample, unsigned depth) {
    if (depth == 8)
        return sample[0];
    const std::uint32_t v = std::uint32_t(sample[0]) << 8 | sample[1];
    return std::uint8_t((v * 255 + 32767) / 65535);
}

inline Rgb shownPixel(const std::uint8_t* pixel, const std::vector<Element>& elements) {
    Rgb rgb{0, 0, 0};
    for (std::size_t i = 0; i < elements.size(); ++i) {
        const unsigned depth = elements[i].depth;
        const std::uint8_t v = shownSample(pixel + i * depth / 8, depth);
        if (elements[i].type == kRed)
            rgb.r = v;
        else if (elements[i].type == kGreen)
            rgb.g = v;
        else if (elements[i].type == kBlue)
            rgb.b = v;
    }
    return rgb;
}

// Stored pixels in stretches of 1 to 12 equal ones, so that run-length data holds both kinds of
// run. Premultiplied colours stay at or below their alpha, as real ones do.
inline Bytes deepPixels(const Recipe& r, iff::Random& random, std::size_t pixelBytes) {
    const std::size_t count = std::size_t(r.width) * std::size_t(r.height);
    Bytes pixels;
    Bytes pixel(pixelBytes);
    std::uint32_t left = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (left == 0) {
            for (std::uint8_t& b : pixel)
                b = std::uint8_t(random.next() >> 7);
            std::size_t at = 0;
            for (const Element& e : r.elements) {
                if (e.type == kPremultiplied) {
                    const std::uint8_t alpha = pixel[at];
                    for (std::size_t k = 0; k < pixelBytes; ++k)
                        if (k != at)
                            pixel[k] = std::uint8_t(alpha == 0 ? 0 : pixel[k] % (alpha + 1));
                }
                at += e.depth / 8;
            }
            left = 1 + random.next() % 12;
        }
        iff::append(pixels, pixel);
        --left;
    }
    return pixels;
}

// TVDC rows: each element's samples a random walk over the table's steps and repeats.
inline PixelData deltaData(const Recipe& r, iff::Random& random) {
    const std::vector<std::uint16_t> table = deltaTable();
    PixelData out;
    for (int y = 0; y < r.height; ++y) {
        std::vector<std::vector<std::uint8_t>> samples;
        for (std::size_t e = 0; e < r.elements.size(); ++e) {
            std::vector<std::uint8_t> element;
            std::uint8_t value = 0;
            for (int x = 0; x < r.width; ++x) {
                const std::uint32_t pick = random.next();
                if (pick % 3 != 0) {
                    const std::uint16_t step = table[pick / 3 % 16];
                    value = std::uint8_t(value + step);
                }
                element.push_back(value);
            }
            samples.push_back(element);
        }
        iff::append(out.encoded.data, iff::deltaRow(samples, table));
        for (int x = 0; x < r.width; ++x) {
            Bytes pixel;
            for (const std::vector<std::uint8_t>& element : samples)
                pixel.push_back(element[std::size_t(x)]);
            out.shown.push_back(shownPixel(pixel.data(), r.elements));
            out.encoded.needed.push_back(std::uint32_t(out.encoded.data.size()));
        }
    }
    return out;
}

inline PixelData deepData(const Recipe& r, iff::Random& random) {
    if (r.compression == 5)
        return deltaData(r, random);
    std::size_t pixelBytes = 0;
    for (const Element& e : r.elements)
        pixelBytes += e.depth / 8;
    Bytes pixels = deepPixels(r, random, pixelBytes);
    PixelData out;
    for (std::size_t at = 0; at < pixels.size(); at += pixelBytes)
        out.shown.push_back(shownPixel(pixels.data() + at, r.elements));
    if (r.compression == 0) {
        out.encoded = iff::plainPixels(pixels, pixelBytes);
        return out;
    }
    // The pixels past the picture make the last run go on.
    const Bytes last(pixels.end() - long(pixelBytes), pixels.end());
    for (std::uint32_t i = 0; i < r.overrun; ++i)
        iff::append(pixels, last);
    out.encoded = iff::packPixels(pixels, pixelBytes);
    out.encoded.needed.resize(out.shown.size());
    return out;
}

// A TVPaint project's chunks before its first layer, as TVPaint writes them: a thumbnail, the
// DEEP headers, the mixer and background colours.
inline std::vector<Bytes> projectChunks(const Recipe& r) {
    return {iff::chunk("XS24", iff::cat({iff::be16(2), iff::be16(1), iff::be16(0), Bytes(6, 9)})),
            iff::dgbl(unsigned(r.width), unsigned(r.height), unsigned(r.compression)),
            iff::dpel(r.elements),
            iff::dloc(unsigned(r.width), unsigned(r.height)),
            iff::chunk("MIXR", Bytes(60, 3)),
            iff::chunk("BGP1", Bytes{0, 0x5F, 0x9F, 0xFF}),
            iff::chunk("BGP2", Bytes{0, 0, 0, 0xFF}),
            iff::chunk("ANNO", Bytes{'T', 'V', 'P'})};
}

inline std::vector<Bytes> headerChunks(const Recipe& r) {
    if (r.form == "RGBN" || r.form == "RGB8")
        return {iff::bmhd(unsigned(r.width), unsigned(r.height), r.form == "RGBN" ? 13 : 25, 0,
                          unsigned(r.compression)),
                iff::camg(0x4)};
    if (r.form == "TVPP")
        return projectChunks(r);
    std::vector<Bytes> chunks;
    if (r.located) {
        chunks.push_back(
            iff::dgbl(unsigned(r.width) + 3, unsigned(r.height) + 1, unsigned(r.compression)));
        chunks.push_back(iff::dloc(unsigned(r.width), unsigned(r.height)));
    } else {
        chunks.push_back(iff::dgbl(unsigned(r.width), unsigned(r.height), unsigned(r.compression)));
    }
    chunks.push_back(iff::dpel(r.elements));
    return chunks;
}

inline Picture make(const Recipe& r) {
    iff::Random random(r.seed);
    const bool runRecords = r.form == "RGBN" || r.form == "RGB8";
    PixelData data = runRecords ? runLengthRgbData(r, random) : deepData(r, random);

    std::vector<Bytes> chunks = headerChunks(r);
    if (r.compression == 5)
        chunks.push_back(iff::tvdc(deltaTable()));
    Bytes content = iff::id(r.form.c_str());
    for (const Bytes& c : chunks)
        iff::append(content, c);
    Picture p;
    p.name = nameOf(r);
    p.width = r.width;
    p.height = r.height;
    p.pixels = data.shown;
    p.dataStart = std::uint32_t(8 + content.size() + 8);
    iff::append(content, iff::chunk(runRecords ? "BODY" : "DBOD", data.encoded.data));
    // A project's later layers are not shown: their pixel data is all different.
    if (r.form == "TVPP")
        iff::append(content, iff::chunk("DBOD", Bytes(data.encoded.data.size() + 7, 0x3C)));
    p.file = iff::cat({iff::id("FORM"), iff::be32(std::uint32_t(content.size())), content});
    std::uint32_t end = p.dataStart;
    for (int y = 0; y < r.height; ++y) {
        if (r.width > 0)
            end = p.dataStart + data.encoded.needed[std::size_t((y + 1) * r.width - 1)];
        p.rowEnds.push_back(end);
    }
    return p;
}

// DIB rows of a picture: blue, green, red, each row padded with zeros to a multiple of 4.
inline std::vector<Bytes> dibRows(const Picture& p) {
    const std::size_t stride = (std::size_t(p.width) * 3 + 3) / 4 * 4;
    std::vector<Bytes> rows;
    for (int y = 0; y < p.height; ++y) {
        Bytes row(stride, 0);
        for (int x = 0; x < p.width; ++x) {
            const Rgb& c = p.pixels[std::size_t(y * p.width + x)];
            row[std::size_t(3 * x)] = c.b;
            row[std::size_t(3 * x + 1)] = c.g;
            row[std::size_t(3 * x + 2)] = c.r;
        }
        rows.push_back(row);
    }
    return rows;
}

// A catalogue over every form, compression, layout and count form, at odd sizes.
inline std::vector<Picture> catalogue() {
    using iff::CountForm;
    const std::vector<Element> rgb16 = {{kRed, 16}, {kGreen, 16}, {kBlue, 16}};
    const std::vector<Element> bgra = {{kBlue, 8}, {kGreen, 8}, {kRed, 8}, {kAlpha, 8}};
    const std::vector<Element> gbar16 = {{kGreen, 16}, {kBlue, 16}, {kAlpha, 16}, {kRed, 16}};
    const Recipe recipes[] = {
        {"RGBN", 1, 1, 4, {}, 1},
        {"RGBN", 17, 3, 4, {}, 2},
        {"RGBN", 23, 5, 4, {}, 3, CountForm::Byte},
        {"RGBN", 9, 4, 4, {}, 4, CountForm::Word, 40},
        {"RGB8", 1, 1, 4, {}, 5},
        {"RGB8", 17, 3, 4, {}, 6},
        {"RGB8", 31, 4, 4, {}, 7, CountForm::Byte, 3},
        {"RGB8", 8, 5, 4, {}, 8, CountForm::Word},
        {"DEEP", 1, 1, 0, rgb8(), 9},
        {"DEEP", 17, 3, 0, rgba8(), 10},
        {"DEEP", 13, 2, 0, rgb16, 11},
        {"DEEP", 7, 3, 0, bgra, 12, CountForm::Shortest, 0, true},
        {"DEEP", 1, 1, 1, rgba8(), 13},
        {"DEEP", 17, 3, 1, rgba8(), 14},
        {"DEEP", 29, 4, 1, rgb8(), 15, CountForm::Shortest, 5},
        {"DEEP", 9, 3, 1, gbar16, 16},
        {"DEEP", 1, 1, 5, rgba8(), 17},
        {"DEEP", 17, 3, 5, rgba8(), 18},
        {"DEEP", 20, 2, 5, bgra, 19},
        {"DEEP", 11, 3, 5, argb8(), 20},
        {"TVPP", 17, 3, 1, argb8(), 21},
        {"TVPP", 5, 4, 0, argb8(), 22},
        {"TVPP", 19, 3, 5, argb8(), 23},
    };
    std::vector<Picture> pictures;
    for (const Recipe& r : recipes)
        pictures.push_back(make(r));
    return pictures;
}

} // namespace truecolour
