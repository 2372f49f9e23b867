// The writers of the benchmark's pictures: the scene stored as each kind, through the tests'
// file builders, with the pixels each picture must decode to.
#include <algorithm>
#include <cstdlib>
#include <string>

#include "Pictures.h"
#include "Scene.h"
#include "support/GroupPictures.h"
#include "support/HandWorkedPictures.h"
#include "support/MayaBuilder.h"
#include "support/TrueColourPictures.h"

namespace bench {

namespace {

using iff::Bytes;

std::size_t pixelCount(int size) { return std::size_t(size) * std::size_t(size); }

Pixels indices(int size, const std::vector<std::uint32_t>& values) {
    return {false, size, size, std::vector<std::uint8_t>(values.begin(), values.end())};
}

// The true-colour scene, top row first.
std::vector<iff::Rgb> trueColourScene(int size) {
    std::vector<iff::Rgb> colours;
    colours.reserve(pixelCount(size));
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            colours.push_back(trueColourAt(x, y, size, size));
    return colours;
}

Pixels rgbPixels(int size, const std::vector<iff::Rgb>& colours) {
    Pixels out{true, size, size, {}};
    out.bytes.reserve(3 * colours.size());
    for (const iff::Rgb& c : colours)
        out.bytes.insert(out.bytes.end(), {c.r, c.g, c.b});
    return out;
}

// The stored value of every pixel (plane bits, or chunky bytes) and the colour map.
std::vector<std::uint32_t> pixelValues(const Kind& kind, int width, int height,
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
    if (kind.colour == Colour::Direct) {
        // Each 8-bit component widened to a third of the planes by repeating its bits.
        const int bits = kind.planes / 3;
        const auto widened = [bits](std::uint32_t c) {
            return bits <= 8 ? c >> (8 - bits) : (c << (bits - 8) | c >> (16 - bits));
        };
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const Rgb c = scene(x, y, width, height);
                values[std::size_t(y) * width + x] =
                    widened(c.r) | widened(c.g) << bits | widened(c.b) << (2 * bits);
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

// What the plane values show: indices, or red, green, blue from 24 planes; nothing for HAM.
Pixels shownValues(const Kind& kind, int size, const std::vector<std::uint32_t>& values) {
    if (kind.colour == Colour::Ham)
        return {};
    if (kind.colour == Colour::Direct) {
        const int bits = kind.planes / 3;
        const std::uint32_t most = (1u << bits) - 1u;
        const auto shown = [&](std::uint32_t v) {
            return std::uint8_t(((v & most) * 255u + most / 2) / most);
        };
        Pixels out{true, size, size, {}};
        for (std::uint32_t v : values)
            out.bytes.insert(out.bytes.end(), {shown(v), shown(v >> bits), shown(v >> (2 * bits))});
        return out;
    }
    if (kind.colour != Colour::TrueColour)
        return indices(size, values);
    Pixels out{true, size, size, {}};
    out.bytes.reserve(3 * values.size());
    for (std::uint32_t v : values) // red in planes 0-7, green in 8-15, blue in 16-23
        out.bytes.insert(out.bytes.end(),
                         {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16)});
    return out;
}

// The pixel data as encoders write it: ByteRun1 runs that stop at the end of every plane row
// (every stored row of a chunky picture).
Bytes bodyOf(const std::vector<Bytes>& rows, bool compressed, std::size_t planeRow) {
    if (!compressed)
        return iff::body(rows, false);
    Bytes data;
    for (const Bytes& row : rows)
        for (std::size_t at = 0; at < row.size(); at += planeRow)
            iff::append(data, iff::byteRun1(
                                  Bytes(row.begin() + long(at),
                                        row.begin() + long(std::min(row.size(), at + planeRow)))));
    return iff::chunk("BODY", data);
}

// One plane's VDAT: runs of `shortest` words or more as repeats, the words between them as
// literal stretches; empty when the commands would not fit their 16-bit count.
Bytes vdatOf(const std::vector<std::uint16_t>& words, std::size_t shortest) {
    Bytes commands, data;
    std::size_t literal = 0; // words waiting before the next run
    const auto flush = [&](std::size_t end) {
        for (std::size_t at = end - literal; at < end;) {
            const std::size_t n = std::min<std::size_t>(end - at, 65535);
            if (n <= 128) {
                commands.push_back(std::uint8_t(256 - n));
            } else {
                commands.push_back(0);
                iff::append(data, iff::be16(unsigned(n)));
            }
            for (std::size_t k = 0; k < n; ++k)
                iff::append(data, iff::be16(words[at + k]));
            at += n;
        }
        literal = 0;
    };
    for (std::size_t i = 0; i < words.size();) {
        std::size_t same = 1;
        while (i + same < words.size() && same < 65535 && words[i + same] == words[i])
            ++same;
        if (same < shortest) {
            literal += same;
            i += same;
            continue;
        }
        flush(i);
        if (same <= 127) {
            commands.push_back(std::uint8_t(same));
        } else {
            commands.push_back(1);
            iff::append(data, iff::be16(unsigned(same)));
        }
        iff::append(data, iff::be16(words[i]));
        i += same;
    }
    flush(words.size());
    if (commands.size() % 2 != 0)
        commands.push_back(0); // as DeluxePaint pads them
    if (commands.size() + 2 > 0xFFFF)
        return {};
    return iff::chunk("VDAT", iff::cat({iff::be16(unsigned(commands.size() + 2)), commands, data}));
}

// A compression-2 body: one VDAT a plane, each with the shortest repeats that let its commands
// fit (runs of two words and more in small pictures; longer ones in large, busy planes).
Bytes verticalRunsOf(const std::vector<Bytes>& rows, int size, int planes) {
    Bytes data;
    for (int p = 0; p < planes; ++p) {
        const std::vector<std::uint16_t> words =
            iff::columnWords(rows, iff::planeRowBytes(size), p);
        Bytes plane;
        for (std::size_t shortest = 2; plane.empty(); ++shortest)
            plane = vdatOf(words, shortest);
        iff::append(data, plane);
    }
    return iff::chunk("BODY", data);
}

std::uint32_t camgOf(const Kind& kind) {
    return kind.colour == Colour::Ham         ? iff::kCamgHam
           : kind.colour == Colour::HalfBrite ? iff::kCamgHalfBrite
                                              : 0;
}

// ---- DEEP ----

// A quantising TVDC coder for one row: each sample becomes the table step (or repeat) that
// lands nearest to it from the running value, and `samples` is left holding what decodes.
Bytes nearestDeltaRow(std::vector<std::vector<std::uint8_t>>& samples,
                      const std::vector<std::uint16_t>& table) {
    Bytes out;
    for (std::vector<std::uint8_t>& element : samples) {
        std::vector<std::uint8_t> nibbles;
        int value = 0;
        for (std::size_t x = 0; x < element.size();) {
            if (element[x] == value) {
                std::size_t run = 1;
                while (x + run < element.size() && run < 16 && element[x + run] == value)
                    ++run;
                nibbles.insert(nibbles.end(), {0, std::uint8_t(run - 1)}); // table[0] is 0
                x += run;
                continue;
            }
            int best = 1;
            for (int i = 2; i < 16; ++i)
                if (std::abs(((value + table[std::size_t(i)]) & 0xFF) - element[x]) <
                    std::abs(((value + table[std::size_t(best)]) & 0xFF) - element[x]))
                    best = i;
            nibbles.push_back(std::uint8_t(best));
            value = (value + table[std::size_t(best)]) & 0xFF;
            element[x++] = std::uint8_t(value);
        }
        if (nibbles.size() % 2 != 0)
            nibbles.push_back(0);
        for (std::size_t k = 0; k < nibbles.size(); k += 2)
            out.push_back(std::uint8_t(nibbles[k] << 4 | nibbles[k + 1]));
    }
    return out;
}

// Steps of 1 to 128 up and 1 to 64 down, entry 0 the repeat escape.
const std::vector<std::uint16_t> kDeltaTable = {
    0, 1, 2, 4, 8, 16, 32, 64, 128, 0xFFC0, 0xFFE0, 0xFFF0, 0xFFF8, 0xFFFC, 0xFFFE, 0xFFFF};

// The component of `c` a DPEL element type holds, or null for alpha.
std::uint8_t* componentOf(iff::Rgb& c, unsigned type) {
    return type == truecolour::kRed     ? &c.r
           : type == truecolour::kGreen ? &c.g
           : type == truecolour::kBlue  ? &c.b
                                        : nullptr;
}

// The stored sample of an element: the colour's component, or an opaque alpha.
std::uint8_t sampleOf(iff::Rgb c, unsigned type) {
    const std::uint8_t* component = componentOf(c, type);
    return component != nullptr ? *component : 255;
}

// DBOD data in `elements` order (alpha always 255) for compression 0, 1 (runs over whole
// pixels that stop at each row's end, as TVPaint writes them) or 5; `colours` becomes what
// the data shows.
Bytes deepBody(const std::vector<iff::Element>& elements, int code, int size,
               std::vector<iff::Rgb>& colours) {
    Bytes data;
    for (int y = 0; y < size; ++y) {
        iff::Rgb* row = colours.data() + std::size_t(y) * std::size_t(size);
        if (code == 5) {
            std::vector<std::vector<std::uint8_t>> samples(elements.size());
            for (std::size_t e = 0; e < elements.size(); ++e)
                for (int x = 0; x < size; ++x)
                    samples[e].push_back(sampleOf(row[x], elements[e].type));
            iff::append(data, nearestDeltaRow(samples, kDeltaTable));
            for (std::size_t e = 0; e < elements.size(); ++e)
                for (int x = 0; x < size; ++x)
                    if (std::uint8_t* c = componentOf(row[x], elements[e].type))
                        *c = samples[e][std::size_t(x)];
            continue;
        }
        Bytes pixels;
        for (int x = 0; x < size; ++x)
            for (const iff::Element& e : elements)
                pixels.push_back(sampleOf(row[x], e.type));
        iff::append(data, code == 0 ? pixels : iff::packPixels(pixels, elements.size()).data);
    }
    return data;
}

// ---- CD-i ----

// YUV of an RGB colour by the CD-i matrix, each within 0 to 255.
void yuvOf(const iff::Rgb& c, double yuv[3]) {
    const double y = 0.299 * c.r + 0.587 * c.g + 0.114 * c.b;
    yuv[0] = y;
    yuv[1] = std::clamp(128 + (c.b - y) / 1.733, 0.0, 255.0);
    yuv[2] = std::clamp(128 + (c.r - y) / 1.371, 0.0, 255.0);
}

// The code of the delta that takes `value` nearest to `target` without leaving 0 to 255.
int nearestDelta(int& value, double target) {
    int best = 0;
    for (int k = 1; k < 16; ++k) {
        const int next = value + handworked::cdi::kDelta[k];
        if (next >= 0 && next <= 255 &&
            std::abs(next - target) < std::abs(value + handworked::cdi::kDelta[best] - target))
            best = k;
    }
    value += handworked::cdi::kDelta[best];
    return best;
}

// Delta-YUV rows, each from (16, 128, 128): a pair of pixels steps U and V towards the pair's
// mean, Y towards each pixel's own.
Bytes dyuvRows(const std::vector<iff::Rgb>& colours, int size) {
    Bytes data;
    data.reserve(colours.size());
    for (int y = 0; y < size; ++y) {
        int yy = 16, u = 128, v = 128;
        const iff::Rgb* row = colours.data() + std::size_t(y) * std::size_t(size);
        for (int x = 0; x < size; x += 2) {
            double first[3], second[3];
            yuvOf(row[x], first);
            yuvOf(row[x + 1], second);
            const int du = nearestDelta(u, (first[1] + second[1]) / 2);
            const int dv = nearestDelta(v, (first[2] + second[2]) / 2);
            const int dy0 = nearestDelta(yy, first[0]);
            const int dy1 = nearestDelta(yy, second[0]);
            data.push_back(std::uint8_t(du << 4 | dy0));
            data.push_back(std::uint8_t(dv << 4 | dy1));
        }
    }
    return data;
}

// What delta-YUV rows show, by the CD-i formula.
Pixels dyuvShown(const Bytes& data, int size) {
    Pixels out{true, size, size, {}};
    out.bytes.reserve(3 * pixelCount(size));
    for (int y = 0; y < size; ++y) {
        const Bytes bgr = handworked::cdi::dyuvRow(data.data() + std::size_t(y) * std::size_t(size),
                                                   size, 16, 128, 128);
        for (std::size_t at = 0; at < bgr.size(); at += 3)
            out.bytes.insert(out.bytes.end(), {bgr[at + 2], bgr[at + 1], bgr[at]});
    }
    return out;
}

// RL7 rows: a run of one is its index, a longer run the index with bit 7 and a count.
Bytes rl7Rows(const std::vector<std::uint32_t>& values, int size) {
    Bytes data;
    for (int y = 0; y < size; ++y) {
        const std::uint32_t* row = values.data() + std::size_t(y) * std::size_t(size);
        for (int x = 0; x < size;) {
            int run = 1;
            while (x + run < size && run < 255 && row[x + run] == row[x])
                ++run;
            if (run == 1)
                data.push_back(std::uint8_t(row[x]));
            else
                data.insert(data.end(), {std::uint8_t(0x80 | row[x]), std::uint8_t(run)});
            x += run;
        }
    }
    return data;
}

std::vector<std::uint32_t> sceneIndices(int size, int levels) {
    std::vector<std::uint32_t> values;
    values.reserve(pixelCount(size));
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            values.push_back(indexAt(x, y, size, size, levels));
    return values;
}

} // namespace

Made bitplanes(const Kind& kind, const Packing& packing, int size) {
    std::vector<iff::Rgb> colours;
    const std::vector<std::uint32_t> values = pixelValues(kind, size, size, colours);
    const bool chunky = std::string(kind.group) == "PBM ";
    std::vector<Bytes> rows;
    if (chunky) {
        const std::vector<std::uint8_t> bytes(values.begin(), values.end());
        rows = iff::chunkyRows(size, size, bytes);
    } else {
        rows = iff::planarRows(size, size, kind.planes, values);
    }
    const Bytes body =
        packing.code == 2 ? verticalRunsOf(rows, size, kind.planes)
                          : bodyOf(rows, packing.code == 1,
                                   chunky ? rows[0].size() : std::size_t(iff::planeRowBytes(size)));
    Bytes file = iff::form(kind.group, {iff::bmhd(unsigned(size), unsigned(size),
                                                  unsigned(kind.planes), 0, unsigned(packing.code)),
                                        colours.empty() ? Bytes{} : iff::cmap(colours),
                                        iff::camg(camgOf(kind)), body});
    return {std::move(file), shownValues(kind, size, values)};
}

// The bitplane picture as an animation's first frame, a delta frame after it.
Made animFrame(const Kind& kind, const Packing& packing, int size) {
    Made made = bitplanes(kind, packing, size);
    made.file = groups::around("FORM", "ANIM", {made.file, groups::deltaFrame()});
    return made;
}

Made contiguousPlanes(const Kind& kind, const Packing&, int size) {
    std::vector<iff::Rgb> colours;
    const std::vector<std::uint32_t> values = pixelValues(kind, size, size, colours);
    const Bytes planes = iff::contiguousPlanes(iff::planarRows(size, size, kind.planes, values),
                                               iff::planeRowBytes(size));
    Bytes file = iff::form(
        kind.group, {iff::bmhd(unsigned(size), unsigned(size), unsigned(kind.planes)),
                     iff::cmap(colours), iff::camg(camgOf(kind)), iff::chunk("ABIT", planes)});
    return {std::move(file), shownValues(kind, size, values)};
}

// RGBN keeps 4 bits a component (each shown as n * 17), RGB8 8; runs go on across rows.
Made runRecords(const Kind& kind, const Packing& packing, int size) {
    const bool rgb8 = kind.planes == 25;
    const std::vector<iff::Rgb> colours = trueColourScene(size);
    std::vector<iff::ColourRun> runs;
    std::vector<iff::Rgb> shown;
    shown.reserve(colours.size());
    for (const iff::Rgb& c : colours) {
        const auto four = [](std::uint8_t v) { return std::uint32_t(v + 8) / 17; };
        const std::uint32_t colour = rgb8 ? std::uint32_t(c.r) << 16 | std::uint32_t(c.g) << 8 | c.b
                                          : four(c.r) << 8 | four(c.g) << 4 | four(c.b);
        if (!runs.empty() && runs.back().colour == colour)
            ++runs.back().count;
        else
            runs.push_back({colour, 1});
        shown.push_back(iff::runColour(colour, rgb8));
    }
    truecolour::Recipe recipe{kind.group, size, size, packing.code};
    std::vector<Bytes> chunks = truecolour::headerChunks(recipe);
    chunks.push_back(
        iff::chunk("BODY", iff::runRecords(runs, rgb8, std::uint32_t(colours.size())).data));
    Bytes content = iff::id(kind.group);
    for (const Bytes& c : chunks)
        iff::append(content, c);
    return {iff::cat({iff::id("FORM"), iff::be32(std::uint32_t(content.size())), content}),
            rgbPixels(size, shown)};
}

// DEEP as red, green, blue and alpha with DGBL, DPEL and DLOC; TVPaint's first layer as
// premultiplied alpha first, after the chunks TVPaint writes.
Made deepPixels(const Kind& kind, const Packing& packing, int size) {
    const bool project = std::string(kind.group) == "TVPP";
    const bool grey = kind.planes == 8; // one element, shown as grey
    const std::vector<iff::Element> elements =
        project ? truecolour::argb8()
        : grey  ? std::vector<iff::Element>{{truecolour::kRed, 8}}
                : truecolour::rgba8();
    std::vector<iff::Rgb> colours = trueColourScene(size);
    const Bytes data = deepBody(elements, packing.code, size, colours);
    if (grey)
        for (iff::Rgb& c : colours)
            c.g = c.b = c.r;
    truecolour::Recipe recipe{kind.group, size, size, packing.code, elements};
    std::vector<Bytes> chunks;
    if (project) {
        chunks = truecolour::projectChunks(recipe);
    } else {
        chunks = {iff::dgbl(unsigned(size), unsigned(size), unsigned(packing.code)),
                  iff::dpel(elements), iff::dloc(unsigned(size), unsigned(size))};
        if (packing.code == 5)
            chunks.push_back(iff::tvdc(kDeltaTable));
    }
    chunks.push_back(iff::chunk("DBOD", data));
    Bytes content = iff::id(kind.group);
    for (const Bytes& c : chunks)
        iff::append(content, c);
    return {iff::cat({iff::id("FORM"), iff::be32(std::uint32_t(content.size())), content}),
            rgbPixels(size, colours)};
}

// 64 x 64 tiles as Maya writes them, run-length where that is smaller when compressed.
Made mayaTiles(const Kind& kind, const Packing& packing, int size) {
    const std::vector<iff::Rgb> colours = trueColourScene(size);
    maya::Image image{size, size, kind.planes / 8, 1, {}};
    image.samples.reserve(colours.size() * std::size_t(image.channels));
    for (const iff::Rgb& c : colours) {
        image.samples.insert(image.samples.end(), {c.r, c.g, c.b});
        if (image.channels == 4)
            image.samples.push_back(255);
    }
    return {maya::file(image, maya::tiling(64, 64, packing.code == 1)).bytes,
            rgbPixels(size, colours)};
}

Made rgfxPixels(const Kind&, const Packing& packing, int size) {
    const std::vector<iff::Rgb> colours = trueColourScene(size);
    Bytes stored;
    stored.reserve(3 * colours.size());
    for (const iff::Rgb& c : colours)
        stored.insert(stored.end(), {c.r, c.g, c.b});
    return {handworked::rgfx::file(size, size, handworked::rgfx::kRgb24, packing.code == 2, stored,
                                   {}, 16),
            rgbPixels(size, colours)};
}

// CLUT8 and RL7 rows of the scene's indices (256 and 128 levels), or its delta-YUV rows.
Made cdiImage(const Kind& kind, const Packing& packing, int size) {
    const unsigned model = unsigned(packing.code);
    Bytes data;
    Bytes palette;
    Pixels shown;
    if (model == 3) {
        data = dyuvRows(trueColourScene(size), size);
        shown = dyuvShown(data, size);
    } else {
        const int levels = model == 8 ? 128 : 256;
        const std::vector<std::uint32_t> values = sceneIndices(size, levels);
        data = model == 8 ? rl7Rows(values, size) : Bytes(values.begin(), values.end());
        palette = handworked::cdi::plte(0, rampPalette(levels));
        shown = indices(size, values);
    }
    const unsigned lineSize = model == 8 ? 0 : unsigned(size);
    Bytes file =
        iff::form(kind.group, {handworked::cdi::ihdr(unsigned(size), lineSize, unsigned(size),
                                                     model, unsigned(kind.planes)),
                               handworked::cdi::ipar(), palette, iff::chunk("IDAT", data)});
    return {std::move(file), std::move(shown)};
}

} // namespace bench
