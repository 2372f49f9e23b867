// Maya IFF tiles ("FOR4 ... CIMG"): RGBA chunks in a FOR4 TBMP group, each an inclusive
// rectangle of the picture followed by its pixels, raw or as one run-length stream per byte
// plane. File rows count from the bottom, and tiles may come in any order. The tiles are found
// once; then one band (a tile row high) at a time is decoded into the source's buffer, from
// which rows are handed out top first.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "decode/HeapArray.h"
#include "decode/RowSource.h"
#include "decode/Samples.h"
#include "iff/ByteOrder.h"
#include "iff/ChunkCursor.h"
#include "kinds/PictureHeader.h"
#include "kinds/maya/MayaChunks.h"
#include "kinds/maya/TileKernels.h"

namespace {

constexpr std::uint32_t kRgb = 0x1;
constexpr std::uint32_t kAlpha = 0x2;
constexpr std::uint32_t kZBuffer = 0x4;
constexpr std::uint32_t kLargestSide = 65536;

int channelsOf(const TileHeader& tiles) { return (tiles.flags & kAlpha) != 0 ? 4 : 3; }

// One RGBA chunk, as the scan found it.
struct TilePlace {
    std::uint64_t limit; // end of the bytes it may use: its chunk's end or its group's, the nearer
    std::uint32_t data;  // file offset of its pixels, after the rectangle
    std::uint32_t order; // its place among the tiles in the file
    std::uint32_t band;  // the band of its top row
    std::uint16_t x1, y1, x2, y2;
    bool raw;
};

Result runsDoNotFit(const TilePlace& tile) {
    return {IDP_ERR_BAD_DATA, "the runs of the tile at offset %d do not fit it",
            std::int32_t(tile.data - 16)};
}

// Bands are the file's rows cut every `height` rows, shifted so that the tallest tile fills
// one; no tile is taller, so a tile lies in the band of its top row and at most the next.
struct BandGrid {
    std::uint32_t height = 1;
    std::uint32_t shift = 0;
    std::uint32_t bandOf(std::uint32_t fileRow) const { return (fileRow + shift) / height; }
};

// What the first pass over the tiles learns.
struct TileCensus {
    std::uint32_t count = 0;
    std::uint32_t widest = 0;
    std::uint32_t tallest = 0;
    std::uint32_t tallestBottom = 0; // first file row of the first tallest tile
    std::uint64_t largest = 0;       // pixels of the largest tile
};

class MayaRows final : public RowSource {
  public:
    MayaRows(InputWindow& window, const PictureHeader& header, const DecodePlan& plan)
        : window_(window), header_(header), channels_(channelsOf(header.tiles)),
          sampleBytes_(header.tiles.sampleBytes), width_(std::uint32_t(header.info.width)),
          height_(std::uint32_t(header.info.height)), pitch_(std::size_t(plan.pixelRowBytes)) {}

    // Nothing is read or sized before the first row: the tiles decide the band's height.
    Result start() override { return kOk; }

    Result produceRow(std::int32_t row, std::uint8_t* destination) override {
        if (tiles_ == nullptr)
            QV_TRY(findTiles());
        const std::uint32_t r = std::uint32_t(row);
        if (r < bandTop_ || r - bandTop_ >= bandRows_)
            QV_TRY(loadBand(r));
        std::memcpy(destination, band_.get() + std::size_t(r - bandTop_) * pitch_, pitch_);
        lastRow_ = r;
        return kOk;
    }

    // The band's alpha is decoded once a row of it is asked for, from the tile bytes its colours
    // were decoded from, which the host has granted already.
    Result rowAlpha(std::uint8_t* alpha) override {
        if (tiles_ == nullptr || channels_ != 4)
            return {IDP_ERR_FAIL, "the tiles hold no alpha"};
        if (!alphaLoaded_) {
            QV_TRY(loadAlphaBand());
            alphaLoaded_ = true;
        }
        std::memcpy(alpha, alphaBand_.get() + std::size_t(lastRow_ - bandTop_) * width_, width_);
        return kOk;
    }

  private:
    Result loadAlphaBand();
    Result decodeTileAlpha(const TilePlace& tile, std::uint32_t fileLow, std::uint32_t fileHigh);
    Result scan(TilePlace* places, std::uint32_t room, TileCensus& census);
    Result readTile(std::uint64_t at, const Chunk& chunk, std::uint64_t groupEnd, TilePlace& tile);
    Result findTiles();
    Result loadBand(std::uint32_t row);
    Result decodeTile(const TilePlace& tile, std::uint32_t fileLow, std::uint32_t fileHigh);
    // Calls `decode` for each tile that reaches file rows [fileLow, fileHigh) of `band`, in
    // file order: the index runs from the top band down, so the band above this one, whose
    // tiles may reach down into it, comes just before it, and the two are merged by order.
    template <typename Decode>
    Result eachTileOf(std::uint32_t band, std::uint32_t fileLow, std::uint32_t fileHigh,
                      Decode decode) const {
        const TilePlace* const all = tiles_.get();
        const TilePlace* const end = all + tileCount_;
        const auto from = [&](std::uint64_t b) {
            return std::partition_point(all, end, [b](const TilePlace& t) { return t.band > b; });
        };
        const TilePlace* above = from(std::uint64_t(band) + 1);
        const TilePlace* const aboveEnd = from(band);
        const TilePlace* own = aboveEnd;
        const TilePlace* const ownEnd = band == 0 ? end : from(band - 1);
        while (above != aboveEnd || own != ownEnd) {
            const bool takeAbove =
                own == ownEnd || (above != aboveEnd && above->order < own->order);
            const TilePlace& tile = takeAbove ? *above++ : *own++;
            if (tile.y1 >= fileHigh || tile.y2 < fileLow)
                continue;
            QV_TRY(decode(tile));
        }
        return kOk;
    }
    Result decodeRawTile(const TilePlace& tile, std::uint32_t first, std::uint32_t last,
                         std::uint8_t* firstRow);
    Result decodeRunTile(const TilePlace& tile, std::uint32_t first, std::uint32_t last,
                         std::uint8_t* firstRow);

    InputWindow& window_;
    const PictureHeader& header_;
    const int channels_;
    const int sampleBytes_;
    const std::uint32_t width_, height_;
    const std::size_t pitch_; // bytes of one band row: the pixels of one DIB row

    HeapArray<TilePlace> tiles_; // by band, top band first; in file order within one
    std::uint32_t tileCount_ = 0;
    BandGrid grid_;
    HeapArray<std::uint8_t> band_;
    HeapArray<std::uint8_t> planes_;           // a tile's kept byte planes, one after another
    std::uint32_t bandTop_ = 0, bandRows_ = 0; // the band's output rows, top row 0
    HeapArray<std::uint8_t> alphaBand_;        // the band's alpha, a byte a pixel, once asked for
    bool alphaLoaded_ = false;                 // alphaBand_ holds the band's alpha
    std::uint32_t lastRow_ = 0;                // the output row produced last
};

// Walks the tile group's chunks, 4-byte aligned, counting the tiles and recording the first
// `room` of them in `places`. Chunks other than RGBA (ZBUF among them) are passed over.
Result MayaRows::scan(TilePlace* places, std::uint32_t room, TileCensus& census) {
    census = TileCensus{};
    const std::uint64_t groupEnd = std::uint64_t(header_.pixelData.offset) + header_.pixelData.size;
    ChunkCursor children(window_, header_.pixelDataOffset, groupEnd, 4);
    while (children.headerFits()) {
        ChildChunk child;
        if (!children.next(child))
            return {IDP_ERR_READ, "the file ends in the tiles' chunk header at offset %d",
                    std::int32_t(children.offset())};
        if (child.is("RGBA")) {
            TilePlace tile{};
            QV_TRY(readTile(child.offset, children.chunkOf(child), groupEnd, tile));
            const std::uint32_t tall = std::uint32_t(tile.y2 - tile.y1) + 1;
            if (tall > census.tallest) {
                census.tallest = tall;
                census.tallestBottom = tile.y1;
            }
            const std::uint32_t wide = std::uint32_t(tile.x2 - tile.x1) + 1;
            census.widest = std::max(census.widest, wide);
            census.largest = std::max(census.largest, std::uint64_t(wide) * tall);
            tile.order = census.count;
            if (census.count < room)
                places[census.count] = tile;
            ++census.count;
        }
    }
    return kOk;
}

// An RGBA chunk's rectangle and the bytes its pixels take. A chunk may claim more than its
// group holds (one writer declares padding it never writes) as long as the bytes it needs lie
// inside the group.
Result MayaRows::readTile(std::uint64_t at, const Chunk& chunk, std::uint64_t groupEnd,
                          TilePlace& tile) {
    const std::uint64_t limit = std::min(std::uint64_t(chunk.dataStart) + chunk.size, groupEnd);
    if (limit < at + 16)
        return {IDP_ERR_BAD_DATA, "the RGBA chunk at offset %d is too short for its rectangle",
                std::int32_t(at)};
    const std::uint8_t* rect = window_.grant(at + 8, 8);
    if (rect == nullptr)
        return {IDP_ERR_READ, "the file ends in the RGBA chunk at offset %d", std::int32_t(at)};
    tile.x1 = readBe16(rect);
    tile.y1 = readBe16(rect + 2);
    tile.x2 = readBe16(rect + 4);
    tile.y2 = readBe16(rect + 6);
    if (tile.x1 > tile.x2 || tile.x2 >= width_ || tile.y1 > tile.y2 || tile.y2 >= height_)
        return {IDP_ERR_BAD_DATA, "the tile at offset %d does not lie inside the picture",
                std::int32_t(at)};
    tile.data = std::uint32_t(at + 16);
    tile.limit = limit;
    const std::uint64_t rawBytes = std::uint64_t(tile.x2 - tile.x1 + 1) * (tile.y2 - tile.y1 + 1) *
                                   std::uint64_t(channels_) * std::uint64_t(sampleBytes_);
    // Raw or run-length is decided per tile: a tile is raw when it holds a raw tile's bytes.
    tile.raw = chunk.size - 8 >= rawBytes;
    if (tile.raw && tile.data + rawBytes > limit)
        return {IDP_ERR_BAD_DATA, "the tile at offset %d holds fewer bytes than its pixels",
                std::int32_t(at)};
    if (!tile.raw && header_.tiles.compression == 0)
        return {IDP_ERR_BAD_DATA,
                "the tile at offset %d is short of raw pixels, and TBHD gives no compression",
                std::int32_t(at)};
    return kOk;
}

// Two passes over the chunk headers: one to count and measure the tiles, one to record them
// in an index of exactly that size, sorted by band.
Result MayaRows::findTiles() {
    TileCensus census;
    QV_TRY(scan(nullptr, 0, census));
    // The walk met an RGBA chunk, but a group too short for it holds no tile.
    if (census.count == 0 || (census.count & 0xFFFFu) != header_.tiles.count)
        return {IDP_ERR_BAD_DATA, "TBHD gives %d tiles, and the file holds %d",
                std::int32_t(header_.tiles.count), std::int32_t(census.count)};

    HeapArray<TilePlace> tiles = allocateArray<TilePlace>(census.count);
    band_ = allocateArray<std::uint8_t>(std::size_t(census.tallest) * pitch_);
    // A tile lies within the page, whose bytes the plan keeps below 2^31: six byte planes of
    // its pixels fit a size.
    planes_ =
        allocateArray<std::uint8_t>(std::size_t(census.largest) * 3 * std::size_t(sampleBytes_));
    if (tiles == nullptr || band_ == nullptr || planes_ == nullptr)
        return {IDP_ERR_FAIL, "no memory for %d tiles", std::int32_t(census.count)};
    TileCensus again;
    QV_TRY(scan(tiles.get(), census.count, again));
    // The buffers are sized by the first pass; a host that changed bytes it had granted
    // could have made the second find larger tiles.
    if (again.count != census.count || again.tallest != census.tallest ||
        again.widest != census.widest || again.tallestBottom != census.tallestBottom ||
        again.largest != census.largest)
        return {IDP_ERR_BAD_DATA, "the tiles changed between two readings"};

    grid_.height = census.tallest;
    grid_.shift = (census.tallest - census.tallestBottom % census.tallest) % census.tallest;
    TilePlace* const end = tiles.get() + census.count;
    for (TilePlace* tile = tiles.get(); tile != end; ++tile)
        tile->band = grid_.bandOf(tile->y2);
    std::sort(tiles.get(), end, [](const TilePlace& a, const TilePlace& b) {
        return a.band != b.band ? a.band > b.band : a.order < b.order;
    });
    tiles_ = std::move(tiles);
    tileCount_ = census.count;
    return kOk;
}

// Decodes the band that holds output row `row`: the tiles whose top rows lie in it and those
// of the band above that reach down into it, in file order, so a later tile overwrites an
// earlier one where they overlap. Pixels no tile covers stay black.
Result MayaRows::loadBand(std::uint32_t row) {
    bandRows_ = 0;
    alphaLoaded_ = false;
    const std::uint32_t fileRow = height_ - 1 - row;
    const std::uint32_t band = grid_.bandOf(fileRow);
    const std::uint64_t bandStart = std::uint64_t(band) * grid_.height;
    const std::uint32_t fileLow =
        bandStart > grid_.shift ? std::uint32_t(bandStart - grid_.shift) : 0;
    const std::uint32_t fileHigh =
        std::uint32_t(std::min<std::uint64_t>(bandStart + grid_.height - grid_.shift, height_));
    std::memset(band_.get(), 0, std::size_t(fileHigh - fileLow) * pitch_);

    QV_TRY(eachTileOf(band, fileLow, fileHigh,
                      [&](const TilePlace& tile) { return decodeTile(tile, fileLow, fileHigh); }));
    bandTop_ = height_ - fileHigh;
    bandRows_ = fileHigh - fileLow;
    return kOk;
}

// Decodes the tile's stored rows that fall in file rows [fileLow, fileHigh) of the band.
Result MayaRows::decodeTile(const TilePlace& tile, std::uint32_t fileLow, std::uint32_t fileHigh) {
    const std::uint32_t first = std::max<std::uint32_t>(fileLow, tile.y1) - tile.y1;
    const std::uint32_t last = std::min<std::uint32_t>(fileHigh, tile.y2 + 1u) - tile.y1;
    // Stored row `first` is the lowest of the band's rows that the tile covers.
    std::uint8_t* firstRow = band_.get() + std::size_t(fileHigh - 1 - (tile.y1 + first)) * pitch_ +
                             3 * std::size_t(tile.x1);
    return tile.raw ? decodeRawTile(tile, first, last, firstRow)
                    : decodeRunTile(tile, first, last, firstRow);
}

Result MayaRows::decodeRawTile(const TilePlace& tile, std::uint32_t first, std::uint32_t last,
                               std::uint8_t* firstRow) {
    const std::size_t width = std::size_t(tile.x2 - tile.x1) + 1;
    const std::size_t rowBytes = width * std::size_t(channels_) * std::size_t(sampleBytes_);
    const std::uint8_t* in = window_.grant(tile.data + std::uint64_t(first) * rowBytes,
                                           std::uint64_t(last - first) * rowBytes);
    if (in == nullptr)
        return {IDP_ERR_READ, "the file ends inside the tile at offset %d",
                std::int32_t(tile.data - 16)};
    std::uint8_t* out = firstRow;
    for (std::uint32_t y = first; y < last; ++y, in += rowBytes, out -= pitch_) {
        if (sampleBytes_ == 1)
            convertRawRow8(in, width, channels_, out);
        else
            convertRawRow16(in, width, channels_, out);
    }
    return kOk;
}

// Byte planes in the file's order: alpha (when present), blue, green, red; for 16-bit samples
// the high bytes of all channels, then the low bytes. Alpha planes are passed over. The rows
// [first, last) of the colour planes are expanded whole, then interleaved into the band.
Result MayaRows::decodeRunTile(const TilePlace& tile, std::uint32_t first, std::uint32_t last,
                               std::uint8_t* firstRow) {
    const std::uint8_t* in = window_.grant(tile.data, tile.limit - tile.data);
    if (in == nullptr)
        return {IDP_ERR_READ, "the file ends inside the tile at offset %d",
                std::int32_t(tile.data - 16)};
    TilePlaneRuns runs(in, std::size_t(tile.limit - tile.data));
    const std::uint32_t width = std::uint32_t(tile.x2 - tile.x1) + 1;
    const std::uint32_t rows = std::uint32_t(tile.y2 - tile.y1) + 1;
    const std::uint32_t kept = width * (last - first);
    const int planes = channels_ * sampleBytes_;
    for (int plane = 0; plane < planes; ++plane) {
        runs.startPlane(width * rows);
        const int slot = plane % channels_ - (channels_ - 3); // 0 blue, 1 green, 2 red
        bool ok;
        if (slot < 0) {
            ok = runs.expand(nullptr, width * rows);
        } else {
            const int place = slot + (plane >= channels_ ? 3 : 0);
            ok = runs.expand(nullptr, width * first) &&
                 runs.expand(planes_.get() + std::size_t(place) * kept, kept) &&
                 runs.expand(nullptr, width * (rows - last));
        }
        if (!ok)
            return runsDoNotFit(tile);
    }
    // Blue, green and red high bytes, then (16-bit samples only) their low bytes.
    const std::uint8_t* from[6] = {};
    for (int place = 0; place < 3 * sampleBytes_; ++place)
        from[place] = planes_.get() + std::size_t(place) * kept;
    std::uint8_t* out = firstRow;
    for (std::uint32_t y = first; y < last; ++y, out -= pitch_) {
        if (sampleBytes_ == 1)
            interleavePlanes8(from, width, out);
        else
            interleavePlanes16(from, from + 3, width, out);
        for (int place = 0; place < 3 * sampleBytes_; ++place)
            from[place] += width;
    }
    return kOk;
}

// The alpha of the band loadBand decoded last: its tiles again in the same order, their alpha
// samples alone. Pixels no tile covers are transparent, as they are black.
Result MayaRows::loadAlphaBand() {
    if (alphaBand_ == nullptr) {
        alphaBand_ = allocateArray<std::uint8_t>(std::size_t(grid_.height) * width_);
        if (alphaBand_ == nullptr)
            return {IDP_ERR_FAIL, "no memory for the alpha of a band of %d rows",
                    std::int32_t(grid_.height)};
    }
    const std::uint32_t fileHigh = height_ - bandTop_;
    const std::uint32_t fileLow = fileHigh - bandRows_;
    const std::uint32_t band = grid_.bandOf(fileLow);
    std::memset(alphaBand_.get(), 0, std::size_t(bandRows_) * width_);
    return eachTileOf(band, fileLow, fileHigh, [&](const TilePlace& tile) {
        return decodeTileAlpha(tile, fileLow, fileHigh);
    });
}

// A tile's alpha in file rows [fileLow, fileHigh): the first sample of each raw pixel, or the
// first byte plane of a run-length tile (and, for 16-bit samples, the first of the low bytes),
// each read only where the colours' decode had the host grant it.
Result MayaRows::decodeTileAlpha(const TilePlace& tile, std::uint32_t fileLow,
                                 std::uint32_t fileHigh) {
    const std::uint32_t first = std::max<std::uint32_t>(fileLow, tile.y1) - tile.y1;
    const std::uint32_t last = std::min<std::uint32_t>(fileHigh, tile.y2 + 1u) - tile.y1;
    const std::uint32_t width = std::uint32_t(tile.x2 - tile.x1) + 1;
    std::uint8_t* out = alphaBand_.get() + std::size_t(fileHigh - 1 - (tile.y1 + first)) * width_ +
                        std::size_t(tile.x1);
    const std::size_t pixelBytes = std::size_t(channels_) * std::size_t(sampleBytes_);
    if (tile.raw) {
        const std::size_t rowBytes = width * pixelBytes;
        const std::uint64_t at = tile.data + std::uint64_t(first) * rowBytes;
        const std::uint64_t bytes = std::uint64_t(last - first) * rowBytes;
        if (!window_.isGranted(at, bytes))
            return {IDP_ERR_FAIL, "the tile's bytes have not been given"};
        const std::uint8_t* in = window_.addressOf(at);
        for (std::uint32_t y = first; y < last; ++y, out -= width_)
            for (std::uint32_t x = 0; x < width; ++x, in += pixelBytes)
                out[x] = sampleBytes_ == 1 ? in[0] : sampleTo8Bits(readBe16(in));
        return kOk;
    }
    if (!window_.isGranted(tile.data, tile.limit - tile.data))
        return {IDP_ERR_FAIL, "the tile's bytes have not been given"};
    TilePlaneRuns runs(window_.addressOf(tile.data), std::size_t(tile.limit - tile.data));
    const std::uint32_t rows = std::uint32_t(tile.y2 - tile.y1) + 1;
    const std::uint32_t kept = width * (last - first);
    // planes_ is free once the band's colours are placed: the high bytes, then the low ones.
    std::uint8_t* const high = planes_.get();
    std::uint8_t* const low = high + kept;
    const int planes = sampleBytes_ == 1 ? 1 : channels_ + 1;
    for (int plane = 0; plane < planes; ++plane) {
        runs.startPlane(width * rows);
        bool ok;
        if (plane == 0 || plane == channels_)
            ok = runs.expand(nullptr, width * first) &&
                 runs.expand(plane == 0 ? high : low, kept) &&
                 runs.expand(nullptr, width * (rows - last));
        else
            ok = runs.expand(nullptr, width * rows);
        if (!ok)
            return runsDoNotFit(tile);
    }
    const std::uint8_t* h = high;
    const std::uint8_t* l = low;
    for (std::uint32_t y = first; y < last; ++y, out -= width_, h += width, l += width)
        for (std::uint32_t x = 0; x < width; ++x)
            out[x] = sampleBytes_ == 1 ? h[x] : sampleTo8Bits(std::uint32_t(h[x]) << 8 | l[x]);
    return kOk;
}

bool matches(const PictureHeader& header) {
    return header.type == GroupType::Cimg && header.tiles.described && header.pixelGroup;
}

Result plan(const PictureHeader& header, DecodePlan& plan) {
    const TileHeader& tiles = header.tiles;
    if (tiles.compression == kQrlTiles)
        return {IDP_ERR_UNSUPPORTED, "Maya QRL compression is not read"};
    if (tiles.compression == kQr4Tiles)
        return {IDP_ERR_UNSUPPORTED, "Maya QR4 compression is not read"};
    const std::uint32_t colour = tiles.flags & ~kZBuffer;
    if (colour != kRgb && colour != (kRgb | kAlpha)) // Z alone, or other channels
        return {IDP_ERR_UNSUPPORTED, "Maya tiles with channel flags %d are not read",
                std::int32_t(tiles.flags)};
    const PageInfo& info = header.info;
    // A bitmap header after the TBHD describes another picture than its tiles.
    if (std::uint32_t(info.width) != tiles.width || std::uint32_t(info.height) != tiles.height ||
        info.bitsPerSample != 8 || info.samplesPerPixel != 3)
        return {IDP_ERR_UNSUPPORTED, "a bitmap header after TBHD describes another picture"};
    // Tile corners are 16-bit: no tile reaches a pixel beyond 65536 rows or columns.
    if (tiles.width > kLargestSide || tiles.height > kLargestSide)
        return {IDP_ERR_BAD_DATA, "TBHD gives %d by %d pixels, more than tiles can reach",
                std::int32_t(tiles.width), std::int32_t(tiles.height)};
    plan.output = info;
    plan.output.colorKind = IDP_COLOR_RGB;
    plan.paletteCount = 0;
    // Maya renders store colour already multiplied by alpha, and the rows give it as stored.
    plan.alphaKind = (tiles.flags & kAlpha) != 0 ? IDP_ALPHA_PREMULTIPLIED : IDP_ALPHA_NONE;
    return planPage(plan, 0);
}

RowSource* create(InputWindow& window, const PictureHeader& header, const DecodePlan& plan) {
    return new (std::nothrow) MayaRows(window, header, plan);
}

} // namespace

extern const PixelKind kMayaRows{matches, plan, create};
