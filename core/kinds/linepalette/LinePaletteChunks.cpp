#include "kinds/linepalette/LinePaletteChunks.h"

#include "iff/ByteOrder.h"

namespace {

constexpr std::uint32_t kPaletteBytes = 32; // sixteen 12-bit colour words

// The first of a kind in the group's own chunks, else in the innermost PROP that has one.
bool takesFirst(const PictureHeader& header, LinePaletteKind kind) {
    const ChunkPlace& place = header.linePalettes.found[int(kind)];
    return !place.found || place.offset < header.chunksFrom;
}

void recordFirst(PictureHeader& header, LinePaletteKind kind, const Chunk& chunk) {
    if (takesFirst(header, kind))
        header.linePalettes.found[int(kind)] = {chunk.dataStart, chunk.size, true};
}

template <LinePaletteKind kKind>
Result recordChunk(InputWindow& window, PictureHeader& header, const Chunk& chunk) {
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

// Atari ST pictures, which carry no CAMG and at most 4 planes, may keep their RAST after the
// pixel data, later in the FORM or just after a FORM that is the whole file. The rows look for
// it once those bytes have arrived, and only where the file leaves room for one.
bool mayHaveLateRast(const PictureHeader& header) {
    if (header.bitmap.modeFound || header.bitmap.planes > 4 || header.info.height <= 0)
        return false;
    const std::uint64_t least = 8 + 4 * std::uint64_t(header.info.height); // a word and a colour
    const std::uint64_t pixelsEnd = std::uint64_t(header.pixelData.offset) + header.pixelData.size +
                                    (header.pixelData.size & 1u);
    const std::uint64_t groupEnd =
        header.groupEnd < header.fileSize ? header.groupEnd : header.fileSize;
    if (groupEnd >= pixelsEnd && groupEnd - pixelsEnd >= least)
        return true;
    return header.groupStart == 0 && header.groupEnd <= header.fileSize &&
           header.fileSize - header.groupEnd >= least;
}

} // namespace

Result readPchg(InputWindow& window, PictureHeader& header, const Chunk& chunk) {
    LinePalettes& palettes = header.linePalettes;
    if (chunk.size >= 20 && takesFirst(header, LinePaletteKind::Pchg)) {
        QV_TRY(ensureChunkBytes(window, chunk, 20));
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

Result readRast(InputWindow& window, PictureHeader& header, const Chunk& chunk) {
    return recordChunk<LinePaletteKind::Rast>(window, header, chunk);
}

Result readSham(InputWindow& window, PictureHeader& header, const Chunk& chunk) {
    return recordChunk<LinePaletteKind::Sham>(window, header, chunk);
}

Result readCtbl(InputWindow& window, PictureHeader& header, const Chunk& chunk) {
    return recordChunk<LinePaletteKind::Ctbl>(window, header, chunk);
}

Result readBeam(InputWindow& window, PictureHeader& header, const Chunk& chunk) {
    return recordChunk<LinePaletteKind::Beam>(window, header, chunk);
}

void chooseLinePalette(PictureHeader& header) {
    LinePalettes& palettes = header.linePalettes;
    PageInfo& info = header.info;
    palettes.used = LinePaletteKind::None;
    const bool indexed = header.bitmap.ham == HamMode::None && info.colorKind == IDP_COLOR_INDEXED;
    if (header.bitmap.ham == HamMode::None && !indexed)
        return;
    for (int k = 1; k < kLinePaletteKinds; ++k)
        if (usable(header, LinePaletteKind(k))) {
            palettes.used = LinePaletteKind(k);
            break;
        }
    palettes.lateRast =
        palettes.used == LinePaletteKind::None && !header.pixelGroup && mayHaveLateRast(header);
    if (palettes.lateRast)
        palettes.used = LinePaletteKind::Rast;
    // One colour table cannot hold the rows' palettes: the rows become 24-bit colour.
    if (palettes.used != LinePaletteKind::None && indexed) {
        info.colorKind = IDP_COLOR_RGB;
        info.bitsPerSample = 8;
        info.samplesPerPixel = 3;
    }
}

namespace {

constexpr ChunkHandler kHandlers[] = {
    {"PCHG", familyReader<readPchg>, false}, {"RAST", familyReader<readRast>, false},
    {"SHAM", familyReader<readSham>, false}, {"CTBL", familyReader<readCtbl>, false},
    {"BEAM", familyReader<readBeam>, false},
};

} // namespace

extern const ChunkHandlers kLinePaletteChunks{kHandlers, sizeof kHandlers / sizeof kHandlers[0]};
