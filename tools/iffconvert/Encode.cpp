/*
 * Builds a whole BMP file in memory, and the rows and palette that a PNG encoder needs, from a
 * decoded page. Both outputs get a colour table that covers every index the pixels use, counted by
 * one shared helper. The BMP keeps the page's packed bytes and opens a gap for added entries,
 * while the PNG rows are copied one at a time without their padding.
 */
#include "tools/iffconvert/Encode.h"

#include <algorithm>
#include <cstring>

namespace convert {

namespace {

// Shifting byte by byte gives little-endian order on any machine: 1078, or 0x436, is stored as 36
// 04 00 00.
void putLe32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = std::uint8_t(v >> (8 * i));
}

// Entries enough for every index the rows use, at least the page's own table, as PNG decoders
// may refuse an index past the palette; the entries added are black.
std::uint32_t paletteEntries(const host::Page& page) {
    // For indexed pages only: both callers check that first, as the shift below is undefined for
    // 32 bits. This holds the highest index found plus one. With 4 bits, a table of 10 and a
    // highest index of 12, it reaches 13, the table counts as min(10, 16) = 10, and the answer is
    // 13.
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
    // Header plus the page's own colours: the offset in the packed bytes where the pixels begin.
    const std::size_t table = host::Page::kHeaderBytes + 4 * std::size_t(colours);
    // The vector starts zeroed, which makes the added entries black and leaves the file header's
    // reserved bytes at 0.
    std::vector<std::uint8_t> file(14 + dib.size() + 4 * std::size_t(entries - colours));
    file[0] = 'B';
    file[1] = 'M';
    putLe32(&file[2], std::uint32_t(file.size()));
    putLe32(&file[10], 14 + host::Page::kHeaderBytes + 4 * entries);
    const auto rest = std::copy(dib.begin(), dib.begin() + long(table), file.begin() + 14);
    // The pixels land behind the added entries. Growing from 10 colours to 13 leaves a gap of 12
    // bytes, and the pixel offset written above already counts it.
    std::copy(dib.begin() + long(table), dib.end(), rest + 4 * long(entries - colours));
    // The bitmap header's colour count must match the grown table, or readers would take the wrong
    // number of entries.
    putLe32(&file[14 + 32], entries);
    return file;
}

PngPicture pngPicture(const host::Page& page) {
    PngPicture png;
    png.width = std::uint32_t(page.width());
    png.height = std::uint32_t(page.height());
    png.indexed = page.indexed();
    png.bitDepth = png.indexed ? int(page.bitCount()) : 8;
    // Rows are packed without padding: 13 pixels at 4 bits are 52 bits, so (52 + 7) / 8 gives 7
    // bytes.
    png.rowBytes = png.indexed ? (std::size_t(png.width) * page.bitCount() + 7) / 8
                               : std::size_t(png.width) * 3;
    png.rows.resize(png.rowBytes * png.height);
    for (std::int32_t y = 0; y < page.height(); ++y) {
        const std::uint8_t* in = page.row(y);
        std::uint8_t* out = png.rows.data() + std::size_t(y) * png.rowBytes;
        if (page.bitCount() == 32) {
            for (std::uint32_t x = 0; x < png.width; ++x)
                std::memcpy(out + 3 * std::size_t(x), in + 4 * std::size_t(x), 3);
        } else {
            // Copies only the bytes that hold pixels, leaving out the padding that fills a DIB row
            // to a multiple of four.
            std::memcpy(out, in, png.rowBytes);
        }
    }
    if (png.indexed) {
        const std::uint32_t entries = paletteEntries(page);
        for (std::uint32_t i = 0; i < entries; ++i) {
            const std::uint8_t* bgrx = page.colour(i);
            // The colour table stores blue first and a PNG palette red first, so the three bytes
            // are turned round and the fourth is dropped.
            png.palette.insert(png.palette.end(), {bgrx[2], bgrx[1], bgrx[0]});
        }
    }
    return png;
}

} // namespace convert
