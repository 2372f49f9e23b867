#include "kinds/bitplanes/LinePaletteChunks.h"

#include "iff/ByteOrder.h"

namespace {

constexpr std::uint32_t kPaletteBytes = 32; // sixteen 12-bit colour words

void recordFirst(PictureHeader& header, LinePaletteKind kind, const Chunk& chunk) {
    ChunkPlace& place = header.linePalettes.found[int(kind)];
    if (!place.found)
        place = {chunk.dataStart, chunk.size, true};
}

template <LinePaletteKind kKind>
IdpResult recordChunk(InputWindow& window, PictureHeader& header, const Chunk& chunk) {
    recordFirst(header, kKind, chunk);
    return skipChunk(window, chunk);
}

// RAST and BEAM hold one record a row, each size / height bytes: their size must be a whole
// number of records of at least `least` bytes, or the rows cannot be told apart.
bool holdsRowRecords(const ChunkPlace& place, std::int32_t height, std::uint32_t least) {
    if (height <= 0)
        return false;
    const auto rows = std::uint32_t(height);
    return place.size % rows == 0 && place.size / rows >= least;
}

bool usable(const PictureHeader& header, LinePaletteKind kind) {
    const ChunkPlace& place = header.linePalettes.found[int(kind)];
    if (!place.found)
        return false;
    switch (kind) {
    case LinePaletteKind::Pchg:
        return true; // its header was checked when it was read
    case LinePaletteKind::Rast:
        return holdsRowRecords(place, header.info.height, 4); // a word, then colours
    case LinePaletteKind::Sham:
        return place.size >= 2 + kPaletteBytes; // a version word, then palettes
    case LinePaletteKind::Ctbl:
        return place.size >= kPaletteBytes;
    case LinePaletteKind::Beam:
        return holdsRowRecords(place, header.info.height, 2);
    default:
        return false;
    }
}

} // namespace

IdpResult readPchg(InputWindow& window, PictureHeader& header, const Chunk& chunk) {
    LinePalettes& palettes = header.linePalettes;
    if (chunk.size >= 20 && !palettes.found[int(LinePaletteKind::Pchg)].found) {
        if (!window.ensureAvailable(20))
            return IDP_ERR_READ;
        const std::uint8_t* pchg = window.atReadPos();
        const unsigned compression = readBe16(pchg);
        const unsigned records = readBe16(pchg + 2) & 3u;
        // A compression or record form that is not known leaves the chunk unused.
        if (compression <= 1 && (records == 1 || records == 2)) {
            palettes.pchg = {compression == 1, records == 2, std::int16_t(readBe16(pchg + 4)),
                             readBe16(pchg + 6)};
            recordFirst(header, LinePaletteKind::Pchg, chunk);
        }
    }
    return skipChunk(window, chunk);
}

IdpResult readRast(InputWindow& window, PictureHeader& header, const Chunk& chunk) {
    return recordChunk<LinePaletteKind::Rast>(window, header, chunk);
}

IdpResult readSham(InputWindow& window, PictureHeader& header, const Chunk& chunk) {
    return recordChunk<LinePaletteKind::Sham>(window, header, chunk);
}

IdpResult readCtbl(InputWindow& window, PictureHeader& header, const Chunk& chunk) {
    return recordChunk<LinePaletteKind::Ctbl>(window, header, chunk);
}

IdpResult readBeam(InputWindow& window, PictureHeader& header, const Chunk& chunk) {
    return recordChunk<LinePaletteKind::Beam>(window, header, chunk);
}

void chooseLinePalette(PictureHeader& header) {
    LinePalettes& palettes = header.linePalettes;
    PageInfo& info = header.info;
    palettes.used = LinePaletteKind::None;
    const bool indexed = header.bitmap.ham == HamMode::None && info.colorKind == IDP_COLOR_INDEXED;
    if (header.tiles.described || (header.bitmap.ham == HamMode::None && !indexed))
        return;
    for (int k = 1; k < kLinePaletteKinds; ++k)
        if (usable(header, LinePaletteKind(k))) {
            palettes.used = LinePaletteKind(k);
            break;
        }
    // One colour table cannot hold the rows' palettes: the rows become 24-bit colour.
    if (palettes.used != LinePaletteKind::None && indexed) {
        info.colorKind = IDP_COLOR_RGB;
        info.bitsPerSample = 8;
        info.samplesPerPixel = 3;
    }
}

namespace {

constexpr ChunkHandler kHandlers[] = {
    {"PCHG", readPchg, false}, {"RAST", readRast, false}, {"SHAM", readSham, false},
    {"CTBL", readCtbl, false}, {"BEAM", readBeam, false},
};

} // namespace

extern const ChunkHandlers kLinePaletteChunks{kHandlers, sizeof kHandlers / sizeof kHandlers[0]};
