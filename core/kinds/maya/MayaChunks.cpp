#include "kinds/maya/MayaChunks.h"

#include "iff/ByteOrder.h"

Result readTbhd(InputWindow& window, PictureHeader& header, const Chunk& chunk) {
    QV_TRY(readChunkStart(window, chunk, 24, "TBHD holds %d bytes, fewer than %d"));
    const std::uint8_t* tbhd = window.atReadPos();
    // QRL and QR4 are described here and refused by the decode plan, as every coding known but
    // not read; values past them are no coding at all.
    const std::uint32_t compression = readBe32(tbhd + 20);
    if (compression > kQr4Tiles)
        return {IDP_ERR_BAD_DATA, "TBHD gives compression %d, which no Maya writer uses",
                std::int32_t(compression)};

    PageInfo& info = header.info;
    header.tiles.compression = std::int32_t(compression);
    info.reserved24 = 0;
    info.samplesPerPixel = 3;
    info.bitsPerSample = 8;
    // Widths and heights of 2^31 or more read as negative; decode set-up refuses them.
    info.width = std::int32_t(readBe32(tbhd));
    info.height = std::int32_t(readBe32(tbhd + 4));
    header.tiles.described = true;

    TileHeader& tiles = header.tiles;
    tiles.width = readBe32(tbhd);
    tiles.height = readBe32(tbhd + 4);
    tiles.flags = readBe32(tbhd + 12);
    tiles.sampleBytes = readBe16(tbhd + 16) != 0 ? 2 : 1;
    tiles.count = readBe16(tbhd + 18);
    return skipChunk(window, chunk);
}

namespace {

constexpr ChunkHandler kHandlers[] = {{"TBHD", familyReader<readTbhd>, true}};

} // namespace

extern const ChunkHandlers kTileChunks{kHandlers, sizeof kHandlers / sizeof kHandlers[0]};
