#include "kinds/maya/MayaChunks.h"

#include "iff/ByteOrder.h"

IdpResult readTbhd(InputWindow& window, PictureHeader& header, const Chunk& chunk) {
    if (chunk.size < 24)
        return IDP_ERR_BAD_DATA;
    if (!window.ensureAvailable(24))
        return IDP_ERR_READ;
    const std::uint8_t* tbhd = window.atReadPos();
    const std::uint32_t compression = readBe32(tbhd + 20);
    if (compression > 1)
        return IDP_ERR_BAD_DATA;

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
