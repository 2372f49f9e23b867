/*
 * Turns a decoded host::Page into the bytes of a BMP file, or into a PngPicture that encodePng
 * writes as a PNG. pngPicture settles how the alpha is held, as palette transparency or as RGBA,
 * before pixelsOf lays out the rows, and pngHeader describes the outcome to the PngWriter. Page
 * colours are read blue first and PNG's are red first, so they are swapped on the way.
 * squarePixels fills a second page with the pixel shape stretched out.
 */
#include "iffconvert/Encode.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/Results.h"

namespace convert {

namespace {

void putLe32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = std::uint8_t(v >> (8 * i));
}

// Entries enough for every index the rows use, at least the page's own table, as PNG decoders
// may refuse an index past the palette; the entries added are black.
std::uint32_t paletteEntries(const host::Page& page) {
    // With 8 colours at 4 bits and 11 as the highest index in the rows the answer is 12; with none
    // above 7 it is 8. Meant for indexed pages, as the shift below needs a bit count under 32.
    std::uint32_t used = 0;
    for (std::int32_t y = 0; y < page.height(); ++y) {
        const std::uint8_t* row = page.row(y);
        for (std::int32_t x = 0; x < page.width(); ++x)
            used = std::max(used, host::Page::indexAt(row, x, page.bitCount()) + 1);
    }
    return std::max(used, std::min(page.colours(), 1u << page.bitCount()));
}

} // namespace

std::vector<std::uint8_t> bmpFile(const host::Page& page) {
    const std::vector<std::uint8_t>& dib = page.dib();
    const std::uint32_t colours = page.colours();
    // Readers refuse an index past the colour table, so the table grows to cover every index.
    const std::uint32_t entries =
        page.indexed() ? std::max(colours, paletteEntries(page)) : colours;
    const std::size_t table = host::Page::kHeaderBytes + 4 * std::size_t(colours);
    // The vector starts as zeros, so the reserved bytes and the added palette entries need no
    // writing. entries is never below colours, which keeps the unsigned difference from wrapping.
    std::vector<std::uint8_t> file(14 + dib.size() + 4 * std::size_t(entries - colours));
    file[0] = 'B';
    file[1] = 'M';
    putLe32(&file[2], std::uint32_t(file.size()));
    putLe32(&file[10], 14 + host::Page::kHeaderBytes + 4 * entries);
    // Header and old table go first, then the pixels behind the gap for the added entries: from 2
    // colours to 4 the gap is 8 bytes. The pixel offset written above counts it too, or readers
    // would start inside the table.
    const auto rest = std::copy(dib.begin(), dib.begin() + long(table), file.begin() + 14);
    std::copy(dib.begin() + long(table), dib.end(), rest + 4 * long(entries - colours));
    // The header copied from the page still has the old colour count at its offset 32.
    putLe32(&file[14 + 32], entries);
    return file;
}

namespace {

// Colours of a premultiplied pixel divided by its alpha, as PNG holds straight alpha.
void unpremultiply(std::uint8_t* bgr, std::uint8_t alpha) {
    // Rounded to nearest: 64 at alpha 128 gives (16320 + 64) / 128 = 128. A colour above its alpha
    // would pass 255 and is held there, and alpha 0 gives black instead of a division by zero.
    for (int i = 0; i < 3; ++i)
        bgr[i] =
            alpha == 0 ? 0 : std::uint8_t(std::min(255u, (bgr[i] * 255u + alpha / 2u) / alpha));
}

bool anyTransparent(const host::Page& page) {
    return std::any_of(page.alpha.begin(), page.alpha.end(),
                       [](std::uint8_t a) { return a != 255; });
}

// The one alpha of each palette index, or false when an index shows with two.
bool alphaByIndex(const host::Page& page, std::vector<std::uint8_t>& byIndex) {
    std::vector<int> seen(256, -1);
    for (std::int32_t y = 0; y < page.height(); ++y) {
        const std::uint8_t* row = page.row(y);
        const std::uint8_t* alpha = page.alphaRow(y);
        for (std::int32_t x = 0; x < page.width(); ++x) {
            int& a = seen[host::Page::indexAt(row, x, page.bitCount())];
            if (a >= 0 && a != alpha[x])
                return false;
            a = alpha[x];
        }
    }
    byIndex.clear();
    // The list ends at the last index that is not opaque, with 255 for the opaque and unused ones
    // before it: index 3 alone at alpha 0 gives 255, 255, 255, 0.
    for (std::size_t i = 0; i < seen.size(); ++i)
        if (seen[i] >= 0 && seen[i] != 255) {
            byIndex.resize(i + 1, 255);
            byIndex[i] = std::uint8_t(seen[i]);
        }
    return true;
}

PngPicture pixelsOf(const host::Page& page, bool rgba) {
    PngPicture png;
    png.width = std::uint32_t(page.width());
    png.height = std::uint32_t(page.height());
    png.indexed = page.indexed() && !rgba;
    png.alpha = rgba;
    png.bitDepth = png.indexed ? int(page.bitCount()) : 8;
    // Index rows are packed and rounded up to whole bytes: 10 pixels at 4 bits take 5 bytes, 3
    // pixels at 1 bit take 1.
    png.rowBytes = png.indexed ? (std::size_t(png.width) * page.bitCount() + 7) / 8
                               : std::size_t(png.width) * (rgba ? 4 : 3);
    png.rows.resize(png.rowBytes * png.height);
    std::vector<std::uint8_t> bgrx(std::size_t(png.width) * 4);
    for (std::int32_t y = 0; y < page.height(); ++y) {
        std::uint8_t* out = png.rows.data() + std::size_t(y) * png.rowBytes;
        if (png.indexed) {
            std::memcpy(out, page.row(y), png.rowBytes);
            continue;
        }
        page.rowAsBgrx(y, bgrx.data());
        for (std::uint32_t x = 0; x < png.width; ++x) {
            std::uint8_t* pixel = out + std::size_t(x) * (rgba ? 4 : 3);
            const std::uint8_t* bgr = &bgrx[4 * std::size_t(x)];
            pixel[0] = bgr[2];
            pixel[1] = bgr[1];
            pixel[2] = bgr[0];
            if (!rgba)
                continue;
            // pngPicture asks for rgba just when the page has alpha, so there is an alpha row to
            // read.
            pixel[3] = page.alphaRow(y)[x];
            if (page.alphaKind == IDP_ALPHA_PREMULTIPLIED)
                unpremultiply(pixel, pixel[3]);
        }
    }
    if (png.indexed) {
        const std::uint32_t entries = paletteEntries(page);
        for (std::uint32_t i = 0; i < entries; ++i) {
            const std::uint8_t* entry = page.colour(i);
            png.palette.insert(png.palette.end(), {entry[2], entry[1], entry[0]});
        }
    }
    return png;
}

} // namespace

PngPicture pngPicture(const host::Page& page, std::optional<std::uint32_t> transparentIndex) {
    // An alpha that is 255 throughout is dropped, so such a picture stays indexed or RGB. An
    // indexed page keeps its palette if each index has a single alpha, and becomes RGBA otherwise.
    const bool alpha = page.hasAlpha() && anyTransparent(page);
    std::vector<std::uint8_t> byIndex;
    const bool indexedAlpha = alpha && page.indexed() && alphaByIndex(page, byIndex);
    PngPicture png = pixelsOf(page, alpha && !indexedAlpha);
    if (!png.indexed)
        return png;
    if (indexedAlpha) {
        png.transparency = std::move(byIndex);
    } else if (!alpha && transparentIndex && *transparentIndex < png.palette.size() / 3) {
        // Index 5 gives six entries, five of 255 and a last one of 0. An alpha that shows anything
        // takes precedence over this index.
        png.transparency.assign(*transparentIndex + 1, 255);
        png.transparency.back() = 0;
    }
    // tRNS holds no more entries than the palette.
    if (png.transparency.size() > png.palette.size() / 3)
        png.transparency.resize(png.palette.size() / 3);
    return png;
}

PngHeader pngHeader(const PngPicture& picture) {
    PngHeader header;
    header.width = picture.width;
    header.height = picture.height;
    header.colour = picture.indexed ? PngColour::Indexed
                    : picture.alpha ? PngColour::Rgba
                                    : PngColour::Rgb;
    header.bitDepth = picture.bitDepth;
    header.palette = picture.palette;
    header.transparency = picture.transparency;
    return header;
}

bool encodePng(const PngPicture& picture, const std::vector<PngChunk>& chunks,
               const PngSettings& settings, std::vector<std::uint8_t>& file, std::string& problem) {
    PngWriter writer(pngHeader(picture), settings);
    bool ok = writer.problem().empty();
    // The chunks go ahead of the image data, and after the first refusal no further chunk or image
    // call is made, so the problem told is that one.
    for (const PngChunk& c : chunks)
        ok = ok && writer.chunk(c.type, c.data);
    if (ok && writer.image(picture.rows.data(), picture.rowBytes) && writer.finish(file))
        return true;
    problem = writer.problem();
    return false;
}

std::string squarePixels(const host::Page& page, const host::PixelShape& shape, host::Page& out) {
    const double wide = std::round(page.width() * shape.stretchX());
    const double high = std::round(page.height() * shape.stretchY());
    // Checked while still a double, as converting a value out of range to int32_t is undefined.
    if (wide > 0x7FFFFFFF || high > 0x7FFFFFFF)
        return "the picture is too large to make its pixels square";
    const auto width = std::int32_t(wide);
    const auto height = std::int32_t(high);
    if (std::string problem =
            host::Page::checkGeometry(width, height, page.bitCount(), page.colours());
        !problem.empty())
        return problem;
    // `out` must be another page than `page`, whose rows are still read below.
    out.allocate(width, height, page.bitCount(), page.colours(),
                 page.dib().data() + host::Page::kHeaderBytes);
    if (page.hasAlpha())
        out.allocateAlpha(page.alphaKind);
    const std::uint32_t bits = page.bitCount();
    for (std::int32_t y = 0; y < height; ++y) {
        // The source row, rounded down, with the product in 64 bits so it can't overflow. From 200
        // rows to 240, row 1 takes row 0 and row 239 takes 199, so the result stays below
        // page.height().
        const std::int32_t from = std::int32_t(std::int64_t(y) * page.height() / height);
        const std::uint8_t* in = page.row(from);
        std::uint8_t* to = out.row(y);
        for (std::int32_t x = 0; x < width; ++x) {
            const std::int32_t sx = std::int32_t(std::int64_t(x) * page.width() / width);
            // Below 8 bits several pixels share a byte, so they are set one index at a time.
            if (bits >= 8)
                std::memcpy(to + std::size_t(x) * bits / 8, in + std::size_t(sx) * bits / 8,
                            bits / 8);
            else
                host::Page::setIndex(to, x, bits, host::Page::indexAt(in, sx, bits));
            if (page.hasAlpha())
                out.alphaRow(y)[x] = page.alphaRow(from)[sx];
        }
    }
    out.rowsDecoded = height;
    return {};
}

} // namespace convert
