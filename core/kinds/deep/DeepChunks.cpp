/*
 * Reads a picture's size, compression, element table and delta table into one shared
 * PictureHeader, then settles its page description. Each reader has the bytes it needs brought
 * into the window before it takes them, and ends by skipping the chunk. The DGBL and DLOC sizes
 * are kept apart until describeDeep runs, so DLOC wins whichever of the two was read first.
 */
#include "kinds/deep/DeepChunks.h"

#include "iff/ByteOrder.h"

namespace {

constexpr std::uint32_t kElementBytes = 4; // u16 type, u16 bit depth

} // namespace

Result readDgbl(InputWindow& window, PictureHeader& header, const Chunk& chunk) {
    QV_TRY(readChunkStart(window, chunk, 8, "DGBL holds %d bytes, fewer than %d"));
    const std::uint8_t* dgbl = window.atReadPos();
    header.info.width = readBe16(dgbl);
    header.info.height = readBe16(dgbl + 2);
    header.deep.compression = readBe16(dgbl + 4);
    header.xAspect = dgbl[6];
    header.yAspect = dgbl[7];
    return skipChunk(window, chunk);
}

// An element table that does not fit its chunk describes no pixel: it is recorded as missing,
// and the decode plan answers IDP_ERR_BAD_DATA for the picture; the same goes for a TVDC table.
Result readDpel(InputWindow& window, PictureHeader& header, const Chunk& chunk) {
    DeepHeader& deep = header.deep;
    // Cleared before the size checks, so that a DPEL failing them leaves no table from an earlier
    // one in force.
    deep.elementsFound = false;
    deep.elementCount = 0;
    if (chunk.size < 4)
        return skipChunk(window, chunk);
    QV_TRY(ensureChunkBytes(window, chunk, 4));
    const std::uint32_t count = readBe32(window.atReadPos());
    // A chunk of 20 bytes has room for (20 - 4) / 4 = 4 elements, so a count of 5 is passed over.
    if (count > (chunk.size - 4) / kElementBytes) // in arithmetic that cannot wrap
        return skipChunk(window, chunk);
    const std::uint32_t kept = count < DeepHeader::kMaxElements ? count : DeepHeader::kMaxElements;
    QV_TRY(ensureChunkBytes(window, chunk, 4 + kept * kElementBytes));
    for (std::uint32_t i = 0; i < kept; ++i) {
        const std::uint8_t* element = window.atReadPos() + 4 + i * kElementBytes;
        deep.elements[i] = {readBe16(element), readBe16(element + 2)};
    }
    // The full count is stored, not `kept`, so that readLayout can refuse a table of 9 elements
    // instead of decoding pixels from its first 8.
    deep.elementCount = count;
    deep.elementsFound = true;
    return skipChunk(window, chunk);
}

Result readDloc(InputWindow& window, PictureHeader& header, const Chunk& chunk) {
    QV_TRY(readChunkStart(window, chunk, 8, "DLOC holds %d bytes, fewer than %d"));
    DeepHeader& deep = header.deep;
    deep.locatedWidth = readBe16(window.atReadPos());
    deep.locatedHeight = readBe16(window.atReadPos() + 2);
    deep.located = true;
    return skipChunk(window, chunk);
}

Result readTvdc(InputWindow& window, PictureHeader& header, const Chunk& chunk) {
    DeepHeader& deep = header.deep;
    deep.deltasFound = false;
    if (chunk.size < 32)
        return skipChunk(window, chunk);
    QV_TRY(ensureChunkBytes(window, chunk, 32));
    // All 16 bits are kept although only the low byte is added: 0x0100 steps by 0, while 0x0000
    // starts a repeat.
    for (int i = 0; i < 16; ++i)
        deep.deltas[i] = readBe16(window.atReadPos() + 2 * i);
    deep.deltasFound = true;
    return skipChunk(window, chunk);
}

Result describeDeep(PictureHeader& header) {
    PageInfo& info = header.info;
    if (header.deep.located) {
        info.width = header.deep.locatedWidth;
        info.height = header.deep.locatedHeight;
    }
    // Grey, ink and 16-bit elements are converted too, so this describes the decoded pixels, not
    // the stored ones.
    info.colorKind = IDP_COLOR_RGB;
    info.bitsPerSample = 8;
    info.samplesPerPixel = 3;
    return kOk;
}

namespace {

constexpr ChunkHandler kHandlers[] = {
    {"DGBL", familyReader<readDgbl>, true},
    {"DPEL", familyReader<readDpel>, false},
    {"DLOC", familyReader<readDloc>, false},
    {"TVDC", familyReader<readTvdc>, false},
};

} // namespace

extern const ChunkHandlers kDeepChunks{kHandlers, sizeof kHandlers / sizeof kHandlers[0]};
