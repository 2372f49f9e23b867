/*
 * Chooses how bitplane pictures of unusual depth are to be read and stores the choice in the
 * header. readDcol keeps the chunk's three bit counts during the walk without judging them.
 * describeWidePlanes then weighs these against the plane count and the colour map, so both chunks
 * must have been read by then.
 */
#include "kinds/bitplanes/WidePlanes.h"

Result readDcol(InputWindow& window, PictureHeader& header, const Chunk& chunk) {
    // A shorter chunk is passed over without an error and leaves dcolFound as it was.
    if (chunk.size >= 3) {
        QV_TRY(ensureChunkBytes(window, chunk, 3));
        for (int c = 0; c < 3; ++c)
            header.bitmap.dcolBits[c] = window.atReadPos()[c];
        header.bitmap.dcolFound = true;
    }
    return skipChunk(window, chunk);
}

namespace {

WidePlanes readingOf(const PictureHeader& header) {
    const int planes = header.bitmap.planes;
    if (header.bitmap.dcolFound) {
        const std::int32_t* bits = header.bitmap.dcolBits;
        // 8 bits each on 24 planes is what 24 planes are without a DCOL.
        const bool plain24 = planes == 24 && bits[0] == 8 && bits[1] == 8 && bits[2] == 8;
        return plain24 ? WidePlanes::None : WidePlanes::Direct;
    }
    if (planes <= 8)
        return WidePlanes::None;
    // A colour map makes up to 16 planes an index, even a multiple of three.
    if (planes <= 16 && header.cmapTotal > 0)
        return WidePlanes::Mapped;
    // Without a DCOL or a colour map, 12 planes are direct colour of 4 bits each, while 10 are
    // grey.
    if (planes % 3 == 0 && planes <= 45 && planes != 24)
        return WidePlanes::Direct;
    return planes <= 16 ? WidePlanes::Grey : WidePlanes::None;
}

} // namespace

void describeWidePlanes(PictureHeader& header) {
    BitmapHeader& bitmap = header.bitmap;
    bitmap.wide = WidePlanes::None;
    if (bitmap.ham != HamMode::None || header.type == GroupType::Pbm)
        return;
    bitmap.wide = readingOf(header);
    if (bitmap.wide == WidePlanes::None)
        return;
    for (int c = 0; c < 3; ++c)
        bitmap.componentBits[c] = bitmap.dcolFound ? bitmap.dcolBits[c] : bitmap.planes / 3;
    bitmap.channelBits = 0;
    PageInfo& info = header.info;
    info.samplesPerPixel = 3;
    info.bitsPerSample = 8;
    info.colorKind = IDP_COLOR_RGB;
}
