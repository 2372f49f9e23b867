/*
 * Turns the chunks of a CD-i image group into the fields that the row decoder in CdiRows.cpp plans
 * and decodes by. The handler table at the end ties each chunk name to its reader. Each reader
 * checks its chunk's size where it needs bytes from it, stores what it finds in the shared
 * PictureHeader and moves on with skipChunk. Palette entries and YUVS rows are only located here,
 * not read.
 */
#include "kinds/cdi/CdiChunks.h"

#include "iff/ByteOrder.h"

namespace {

constexpr std::uint32_t kIhdrBytes = 10;     // size, model and depth
constexpr std::uint32_t kIhdrDyuvBytes = 14; // and the delta-YUV start values

struct Model {
    std::int32_t model;
    bool indexed;
    std::int32_t bitsPerSample; // colour bits of one sample as stored
};

constexpr Model kModels[] = {
    {cdi::kRgb888, false, 8}, {cdi::kRgb555, false, 5}, {cdi::kDyuv, false, 8},
    {cdi::kClut8, true, 8},   {cdi::kClut7, true, 7},   {cdi::kClut4, true, 4},
    {cdi::kClut3, true, 3},   {cdi::kRl7, true, 7},     {cdi::kRl3, true, 3},
};

const Model* modelOf(std::int32_t model) {
    for (const Model& known : kModels)
        if (known.model == model)
            return &known;
    return nullptr;
}

} // namespace

Result readIhdr(InputWindow& window, PictureHeader& header, const Chunk& chunk) {
    if (chunk.size < kIhdrBytes)
        return {IDP_ERR_BAD_DATA, "IHDR holds %d bytes, fewer than %d", std::int32_t(chunk.size),
                std::int32_t(kIhdrBytes)};
    // A chunk of 10 to 13 bytes is read as the short form and its extra bytes are ignored.
    const std::uint32_t wanted = chunk.size < kIhdrDyuvBytes ? kIhdrBytes : kIhdrDyuvBytes;
    QV_TRY(ensureChunkBytes(window, chunk, wanted));
    const std::uint8_t* ihdr = window.atReadPos();
    const Model* model = modelOf(readBe16(ihdr + 6));
    // Model 10 holds a palette only, and other numbers are no CD-i image model.
    if (model == nullptr)
        return {IDP_ERR_UNKNOWN_FORMAT, "IHDR gives model %d, which is no CD-i image model",
                readBe16(ihdr + 6)};
    if (model->model == cdi::kDyuv && wanted < kIhdrDyuvBytes)
        return {IDP_ERR_BAD_DATA, "a delta-YUV IHDR holds %d bytes, fewer than %d",
                std::int32_t(chunk.size), std::int32_t(kIhdrDyuvBytes)};

    CdiHeader& cdi = header.cdi;
    cdi.described = true;
    cdi.model = model->model;
    // Stored unchecked: the plan uses it as the row stride only when it covers a row's pixels, and
    // otherwise rounds those up to a longword.
    cdi.lineSize = readBe16(ihdr + 2);
    cdi.depth = readBe16(ihdr + 8);
    // Depends on the chunk's size, not the model; a short header keeps the defaults of zero.
    if (wanted == kIhdrDyuvBytes) {
        cdi.dyuvKind = ihdr[10];
        cdi.startY = ihdr[11];
        cdi.startU = ihdr[12];
        cdi.startV = ihdr[13];
    }
    PageInfo& info = header.info;
    info.width = readBe16(ihdr);
    info.height = readBe16(ihdr + 4);
    info.reserved24 = 0;
    info.colorKind = model->indexed ? IDP_COLOR_INDEXED : IDP_COLOR_RGB;
    info.samplesPerPixel = model->indexed ? 1 : 3;
    // The stored depth, such as 4 for CLUT4; the plan widens the output to 8 bits.
    info.bitsPerSample = model->bitsPerSample;
    return skipChunk(window, chunk);
}

Result readPlte(InputWindow& window, PictureHeader& header, const Chunk& chunk) {
    QV_TRY(readChunkStart(window, chunk, 4, "PLTE holds %d bytes, fewer than %d"));
    const std::int32_t first = readBe16(window.atReadPos());
    std::int32_t count = readBe16(window.atReadPos() + 2);
    // Entries go to `first` onwards; those the chunk does not hold or that would pass the 256
    // of a colour table are dropped.
    const std::uint32_t held = (chunk.size - 4) / 3;
    // A chunk of 34 bytes holds (34 - 4) / 3 = 10 entries, so a stated count of 16 becomes 10.
    if (std::uint32_t(count) > held)
        count = std::int32_t(held);
    // Tested first so that 256 - first stays positive below: with first at 250, a count of 20 is
    // cut to 6.
    if (first >= 256)
        count = 0;
    else if (count > 256 - first)
        count = 256 - first;
    // With no entries left, first goes back to 0 too, because the plan adds first and count to
    // size the palette.
    header.cmapFirst = count > 0 ? first : 0;
    header.cmapCount = count;
    header.cmapData = count > 0 ? window.addressOf(chunk.dataStart + 4) : nullptr;
    return skipChunk(window, chunk);
}

Result readYuvs(InputWindow& window, PictureHeader& header, const Chunk& chunk) {
    // Only the place is kept; a chunk that comes after the pixel data is looked for by the row
    // decoder.
    header.cdi.yuvs = {chunk.dataStart, chunk.size, true};
    return skipChunk(window, chunk);
}

namespace {

constexpr ChunkHandler kHandlers[] = {
    {"IHDR", familyReader<readIhdr>, true},
    {"PLTE", familyReader<readPlte>, false},
    {"YUVS", familyReader<readYuvs>, false},
};

} // namespace

extern const ChunkHandlers kCdiChunks{kHandlers, sizeof kHandlers / sizeof kHandlers[0]};
