#include "kinds/rgfx/RgfxChunks.h"

#include "iff/ByteOrder.h"

namespace {

constexpr std::uint32_t kRghdBytes = 52;
constexpr std::uint32_t kRcolBytes = 8 + 256 * 3; // two words, then 256 triples
constexpr std::uint32_t kTypeBits = 0x3FFFFFFF;   // bits 30 and 31 are the alpha flags

struct PixelType {
    std::uint32_t type;
    int bytes;
    int bitsPerSample;
};

constexpr PixelType kPixelTypes[] = {
    {rgfx::kChunky8, 1, 8}, {rgfx::kRgb24, 3, 8},   {rgfx::kRgb32, 4, 8},
    {rgfx::kRgb15, 2, 5},   {rgfx::kRgb16, 2, 5},   {rgfx::kRgb48, 6, 16},
    {rgfx::kRgb64, 8, 16},  {rgfx::kRgb96, 12, 32}, {rgfx::kRgb128, 16, 32},
};

const PixelType* pixelType(std::uint32_t type) {
    for (const PixelType& known : kPixelTypes)
        if (known.type == type)
            return &known;
    return nullptr;
}

} // namespace

int rgfx::bytesPerPixel(std::uint32_t bitmapType) {
    const PixelType* known = pixelType(bitmapType);
    return known != nullptr ? known->bytes : 0;
}

Result readRghd(InputWindow& window, PictureHeader& header, const Chunk& chunk) {
    QV_TRY(readChunkStart(window, chunk, kRghdBytes, "RGHD holds %d bytes, fewer than %d"));
    const std::uint8_t* rghd = window.atReadPos();
    const std::uint32_t type = readBe32(rghd + 48) & kTypeBits;
    const PixelType* known = pixelType(type);
    // Planar8 is a type SView5 names but whose layout nobody documents: described, not decoded.
    if (known == nullptr && type != rgfx::kPlanar8)
        return {IDP_ERR_UNKNOWN_FORMAT, "RGHD gives pixel type %d, which SView5 does not name",
                std::int32_t(type)};

    header.rgfx.described = true;
    header.rgfx.bitmapType = type;
    header.rgfx.compression = readBe32(rghd + 36);
    header.rgfx.alphaFlags = readBe32(rghd + 48) >> 30;
    PageInfo& info = header.info;
    // Sizes of 2^31 or more read as negative; the decode plan refuses them.
    info.width = std::int32_t(readBe32(rghd + 8));
    info.height = std::int32_t(readBe32(rghd + 12));
    info.reserved24 = 0;
    const bool indexed = type == rgfx::kChunky8 || type == rgfx::kPlanar8;
    info.colorKind = indexed ? IDP_COLOR_INDEXED : IDP_COLOR_RGB;
    info.samplesPerPixel = indexed ? 1 : 3;
    info.bitsPerSample = known != nullptr ? known->bitsPerSample : 8;
    return skipChunk(window, chunk);
}

Result readRcol(InputWindow& window, PictureHeader& header, const Chunk& chunk) {
    // A shorter table is not SView5's: the picture keeps a grey ramp, as without one. The
    // triples lie before the pixel data, so they are valid once the walk has reached it.
    if (chunk.size >= kRcolBytes) {
        header.cmapFirst = 0;
        header.cmapCount = 256;
        header.cmapData = window.addressOf(chunk.dataStart + 8);
    }
    return skipChunk(window, chunk);
}

namespace {

constexpr ChunkHandler kHandlers[] = {{"RGHD", familyReader<readRghd>, true},
                                      {"RCOL", familyReader<readRcol>, false}};

} // namespace

extern const ChunkHandlers kRgfxChunks{kHandlers, sizeof kHandlers / sizeof kHandlers[0]};
