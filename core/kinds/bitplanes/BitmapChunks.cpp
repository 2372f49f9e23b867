#include "kinds/bitplanes/BitmapChunks.h"

#include "iff/ByteOrder.h"
#include "kinds/bitplanes/WidePlanes.h"

namespace {

// ByteRun1 for every bitmap picture; vertical runs (VDAT chunks in the BODY) only in ILBM; a
// coding of the group's own family where its BMHD reader names one.
bool knownCompression(const PictureHeader& header, int compression) {
    if (compression == 2)
        return header.type == GroupType::Ilbm;
    return compression <= 1 || compression == header.bitmap.familyCompression;
}

// Red, green and blue, and alpha after them, in 8 or 16 planes each.
int trueColourChannelBits(int planes) {
    switch (planes) {
    case 24:
    case 32:
        return 8;
    case 48:
    case 64:
        return 16;
    default:
        return 0;
    }
}

} // namespace

Result readBmhd(InputWindow& window, PictureHeader& header, const Chunk& chunk) {
    QV_TRY(readChunkStart(window, chunk, 20, "BMHD holds %d bytes, fewer than %d"));
    const std::uint8_t* bmhd = window.atReadPos();
    const int planes = bmhd[8];
    const int masking = bmhd[9];
    const int compression = bmhd[10];
    if (!knownCompression(header, compression))
        return {IDP_ERR_BAD_DATA, "BMHD gives compression %d, which this kind of picture has not",
                compression};
    if (masking > 3)
        return {IDP_ERR_BAD_DATA, "BMHD gives masking %d, above 3", masking};

    PageInfo& info = header.info;
    header.bitmap.planes = planes;
    header.bitmap.masking = masking;
    header.bitmap.compression = compression;
    header.bitmap.transparentColour = readBe16(bmhd + 12);
    header.xAspect = bmhd[14];
    header.yAspect = bmhd[15];
    info.reserved24 = 0;
    header.bitmap.maskPlane = masking == 1 ? 1 : 0;
    header.bitmap.bodyPlanes = planes + header.bitmap.maskPlane;
    info.width = readBe16(bmhd);
    info.height = readBe16(bmhd + 2);
    header.bitmap.channelBits = trueColourChannelBits(planes);
    if (header.bitmap.channelBits != 0) {
        info.samplesPerPixel = 3;
        info.bitsPerSample = 8;
        info.colorKind = IDP_COLOR_RGB;
    } else {
        info.samplesPerPixel = 1;
        info.bitsPerSample = planes;
        info.colorKind = IDP_COLOR_INDEXED;
    }
    return skipChunk(window, chunk);
}

Result readCmap(InputWindow& window, PictureHeader& header, const Chunk& chunk) {
    // Up to 65536 entries, for pictures of up to 16 planes; tables and registers take 256.
    if (chunk.size > 3 * 65536)
        return {IDP_ERR_BAD_DATA, "CMAP holds %d bytes, more than 65536 colours",
                std::int32_t(chunk.size)};
    header.cmapFirst = 0;
    header.cmapTotal = std::int32_t(chunk.size / 3);
    header.cmapCount = header.cmapTotal < 256 ? header.cmapTotal : 256;
    header.cmapData = window.addressOf(chunk.dataStart);
    return skipChunk(window, chunk);
}

Result readCamg(InputWindow& window, PictureHeader& header, const Chunk& chunk) {
    // The mode word is the chunk's first four bytes; a shorter chunk holds none and is passed over.
    if (chunk.size >= 4) {
        QV_TRY(ensureChunkBytes(window, chunk, 4));
        header.bitmap.viewMode = ViewMode(readBe32(window.atReadPos()));
        header.bitmap.modeFound = true;
    }
    return skipChunk(window, chunk);
}

Result readCmyk(InputWindow& window, PictureHeader& header, const Chunk& chunk) {
    if (chunk.size > 4 * 256)
        return {IDP_ERR_BAD_DATA, "CMYK holds %d bytes, more than 256 colours",
                std::int32_t(chunk.size)};
    // Trailing bytes short of an entry are dropped; an empty chunk is no colour map.
    if (chunk.size >= 4)
        header.bitmap.cmyk = {window.addressOf(chunk.dataStart), chunk.size / 4};
    return skipChunk(window, chunk);
}

namespace {

// Ink to light as Qt converts it, through a 16-bit intermediate: (1 - x)(1 - k) rounded to
// 16 bits, then to 8 bits by the rounding a 16-bit value takes to 8.
std::uint8_t inkToLight(unsigned ink, unsigned black) {
    const unsigned product = (255 - ink) * (255 - black);  // of 255 * 255
    const unsigned wide = (product * 257 * 2 + 255) / 510; // of 65535, never a tie
    return std::uint8_t((wide - (wide >> 8) + 128) >> 8);
}

// A CMYK chunk gives the colour map of a picture without a CMAP, which wins wherever it lies.
// Its bytes lie before the pixel data, already granted.
void useCmykMap(PictureHeader& header) {
    const CmykMap& cmyk = header.bitmap.cmyk;
    if (header.cmapData != nullptr || cmyk.count == 0)
        return;
    const std::uint8_t* in = cmyk.data;
    const std::uint32_t count = cmyk.count;
    for (std::uint32_t i = 0; i < count; ++i, in += 4)
        for (int c = 0; c < 3; ++c)
            header.bitmap.cmykColours[3 * i + c] = inkToLight(in[c], in[3]);
    header.cmapFirst = 0;
    header.cmapCount = std::int32_t(count);
    header.cmapData = header.bitmap.cmykColours;
}

// Without a mode word (or with one of 0), 6 planes and a map of exactly 32 colours are
// Extra-Half-Brite, 6 planes and at most 16 are HAM6, as Amiga pictures saved without CAMG
// mean them; other plane counts stay indexed, since a trimmed map is common there.
void inferViewMode(PictureHeader& header) {
    BitmapHeader& bitmap = header.bitmap;
    const bool planar = header.type == GroupType::Ilbm || header.type == GroupType::Acbm;
    if (!planar || bitmap.viewMode.word != 0 || bitmap.planes != 6 || header.cmapFirst != 0)
        return;
    if (header.cmapCount == 32)
        bitmap.viewMode.halfBrite = true;
    else if (header.cmapCount >= 1 && header.cmapCount <= 16)
        bitmap.viewMode.ham = true;
}

Result describeHam(PictureHeader& header) {
    if (!header.bitmap.viewMode.ham) {
        header.bitmap.ham = HamMode::None;
        return kOk;
    }
    PageInfo& info = header.info;
    const bool planar = header.type != GroupType::Pbm;
    if (info.bitsPerSample == 6)
        header.bitmap.ham = HamMode::Ham6;
    else if (info.bitsPerSample == 8 && header.bitmap.planes <= 24)
        header.bitmap.ham = HamMode::Ham8;
    else if (info.bitsPerSample == 5 && planar)
        header.bitmap.ham = HamMode::Ham5;
    else if (info.bitsPerSample == 7 && planar)
        header.bitmap.ham = HamMode::Ham7;
    else
        return {IDP_ERR_UNKNOWN_FORMAT, "a HAM picture of %d planes is not one Quorvane reads",
                header.bitmap.planes};
    info.bitsPerSample = 4;
    info.samplesPerPixel = 3;
    info.colorKind = IDP_COLOR_RGB;
    return kOk;
}

} // namespace

Result describeBitmap(PictureHeader& header) {
    useCmykMap(header);
    inferViewMode(header);
    QV_TRY(describeHam(header));
    describeWidePlanes(header);
    return kOk;
}

namespace {

constexpr ChunkHandler kHandlers[] = {
    {"BMHD", familyReader<readBmhd>, true},  {"CMAP", familyReader<readCmap>, false},
    {"CAMG", familyReader<readCamg>, false}, {"DCOL", familyReader<readDcol>, false},
    {"CMYK", familyReader<readCmyk>, false},
};

} // namespace

extern const ChunkHandlers kBitmapChunks{kHandlers, sizeof kHandlers / sizeof kHandlers[0]};
