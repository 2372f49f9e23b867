#include "kinds/linepalette/LinePalette.h"

#include "iff/ByteOrder.h"
#include "iff/ChunkCursor.h"
#include "kinds/bitplanes/ColourTable.h"

namespace {

constexpr std::uint32_t kPaletteBytes = 32; // sixteen colour words

// Atari STE colour words hold each value's low bit in the top bit of its nibble.
unsigned steWord(unsigned word) {
    const auto value = [word](int shift) {
        const unsigned f = (word >> shift) & 15u;
        return (((f & 7u) << 1) | (f >> 3)) << shift;
    };
    return value(8) | value(4) | value(0);
}

std::uint32_t smaller(std::uint32_t a, std::uint32_t b) { return a < b ? a : b; }

} // namespace

void LinePalette::start(InputWindow& window, const PictureHeader& header) {
    window_ = &window;
    header_ = &header;
    chunk_ = nullptr;
    place_ = header.linePalettes.chunk();
    unchanged_ = false;
    failure_ = kOk;
    halfBrite_ = showsHalfBrite(header);
    loadStartColours(header, colours_);
}

LinePalette::RowRecords LinePalette::rowRecords() const {
    const std::uint32_t size = place_.size;
    const auto height = std::uint32_t(header_->info.height);
    const std::uint32_t rowBytes = height > 0 ? size / height : 0; // BEAM and RAST
    RowRecords r;
    switch (header_->linePalettes.used) {
    case LinePaletteKind::Sham: // a version word, then 16 colours a record
        r = {2, kPaletteBytes, size > 2 ? (size - 2) / kPaletteBytes : 0, 16};
        // Laced pictures, and pictures taller than the records, have one for each pair of rows.
        r.pairs = header_->bitmap.viewMode.lace || (r.count < height && height <= 2 * r.count);
        break;
    case LinePaletteKind::Ctbl:
        r = {0, kPaletteBytes, size / kPaletteBytes, 16};
        break;
    case LinePaletteKind::Beam: // size / height bytes a row, all colour words
        r = {0, rowBytes, height, smaller(rowBytes / 2, 256)};
        break;
    default: // RAST: size / height bytes a row, a word and then colour words
        r = {2, rowBytes, height, smaller(rowBytes > 2 ? (rowBytes - 2) / 2 : 0, 256)};
        r.atari = true;
        break;
    }
    return r;
}

// A RAST after the pixel data is looked for among the chunks that follow them in the group,
// then just after a group that is the whole file (or after its pad byte), asking for their
// bytes in order; the first RAST is used when it holds a record a row. Where the file ends
// first, the rows keep the colour map.
Result LinePalette::findLateRast() {
    const std::uint64_t groupEnd = header_->groupEnd;
    const auto height = std::uint32_t(header_->info.height);
    // Reads the chunk header at the cursor and takes a RAST of a record a row: answers whether
    // it was a RAST, or IDP_ERR_READ when the host refuses its bytes.
    const auto rastAt = [this, height](ChunkCursor& cursor, bool& rast) -> Result {
        ChildChunk child;
        if (!cursor.next(child))
            return {IDP_ERR_READ,
                    "the chunk header at offset %d after the pixel data cannot be read",
                    std::int32_t(cursor.offset())};
        rast = child.is("RAST");
        if (rast && child.size % height == 0 && child.size / height >= 4 &&
            window_->inFile(child.dataStart, child.size))
            place_ = {std::uint32_t(child.dataStart), child.size, true};
        return kOk;
    };
    bool rast = false;
    const ChunkPlace& pixels = header_->pixelData;
    ChunkCursor children(*window_, pixels.offset + storedLength(pixels.size), groupEnd);
    while (children.headerFits()) {
        if (!window_->inFile(children.offset(), 8))
            return kOk;
        QV_TRY(rastAt(children, rast));
        if (rast)
            return kOk;
    }
    for (std::uint64_t after = groupEnd; after <= groupEnd + (groupEnd & 1u); ++after) {
        if (header_->groupStart != 0 || !window_->inFile(after, 8))
            return kOk;
        ChunkCursor following(*window_, after, after + 8);
        QV_TRY(rastAt(following, rast));
        if (rast)
            return kOk;
    }
    return kOk;
}

Result LinePalette::begin() {
    if (header_->linePalettes.lateRast && !place_.found) {
        QV_TRY(findLateRast());
        unchanged_ = !place_.found;
        if (unchanged_)
            return kOk;
    }
    const ChunkPlace& place = place_;
    chunk_ = window_->grant(place.offset, place.size);
    if (chunk_ == nullptr)
        return Result::inRow(IDP_ERR_READ, "the file ends in the rows' palettes at row %d of %d");
    if (header_->linePalettes.used == LinePaletteKind::Pchg)
        return pchg_.start(chunk_, place.size, header_->linePalettes.pchg);
    records_ = rowRecords();
    // The walk's checks of the chunk's size keep every record inside it.
    const std::uint64_t end = records_.first + std::uint64_t(records_.count - 1) * records_.stride +
                              2 * std::uint64_t(records_.colours);
    if (records_.count == 0 || end > place.size)
        return {IDP_ERR_BAD_DATA, "the rows' palette chunk of %d bytes holds no whole record",
                std::int32_t(place.size)};
    return kOk;
}

// A record replaces the registers it holds; those after it keep their start colours. Rows past
// the last record keep its colours.
void LinePalette::loadRecord(std::int32_t row) {
    std::uint32_t index = records_.pairs ? std::uint32_t(row) / 2 : std::uint32_t(row);
    if (index >= records_.count)
        index = records_.count - 1;
    const std::uint8_t* words = chunk_ + records_.first + std::size_t(index) * records_.stride;
    for (std::uint32_t i = 0; i < records_.colours; ++i) {
        const unsigned word = readBe16(words + 2 * i);
        colours_[i] = fourBitColour(records_.atari ? steWord(word) : word);
    }
}

Result LinePalette::change(std::int32_t row) {
    if (chunk_ == nullptr && !unchanged_)
        QV_TRY(begin());
    if (unchanged_)
        return kOk;
    if (header_->linePalettes.used == LinePaletteKind::Pchg)
        return pchg_.applyThrough(row, colours_);
    loadRecord(row);
    return kOk;
}

Result LinePalette::advanceTo(std::int32_t row) {
    if (header_->linePalettes.used == LinePaletteKind::None || failure_.failed())
        return failure_;
    failure_ = change(row);
    QV_TRY(failure_);
    // The hardware halves the live registers, so the halves follow every change.
    if (halfBrite_)
        for (int i = 0; i < 32; ++i)
            colours_[32 + i] = halfBright(colours_[i]);
    return kOk;
}
