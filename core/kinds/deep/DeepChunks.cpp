#include "kinds/deep/DeepChunks.h"

#include "iff/ByteOrder.h"

namespace {

constexpr std::uint32_t kElementBytes = 4; // u16 type, u16 bit depth

} // namespace

IdpResult readDgbl(InputWindow& window, PictureHeader& header, const Chunk& chunk) {
    if (chunk.size < 8)
        return IDP_ERR_BAD_DATA;
    if (!window.ensureAvailable(8))
        return IDP_ERR_READ;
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
IdpResult readDpel(InputWindow& window, PictureHeader& header, const Chunk& chunk) {
    DeepHeader& deep = header.deep;
    deep.elementsFound = false;
    deep.elementCount = 0;
    if (chunk.size < 4)
        return skipChunk(window, chunk);
    if (!window.ensureAvailable(4))
        return IDP_ERR_READ;
    const std::uint32_t count = readBe32(window.atReadPos());
    if (count > (chunk.size - 4) / kElementBytes) // in arithmetic that cannot wrap
        return skipChunk(window, chunk);
    const std::uint32_t kept = count < DeepHeader::kMaxElements ? count : DeepHeader::kMaxElements;
    if (!window.ensureAvailable(4 + kept * kElementBytes))
        return IDP_ERR_READ;
    for (std::uint32_t i = 0; i < kept; ++i) {
        const std::uint8_t* element = window.atReadPos() + 4 + i * kElementBytes;
        deep.elements[i] = {readBe16(element), readBe16(element + 2)};
    }
    deep.elementCount = count;
    deep.elementsFound = true;
    return skipChunk(window, chunk);
}

IdpResult readDloc(InputWindow& window, PictureHeader& header, const Chunk& chunk) {
    if (chunk.size < 8)
        return IDP_ERR_BAD_DATA;
    if (!window.ensureAvailable(8))
        return IDP_ERR_READ;
    DeepHeader& deep = header.deep;
    deep.locatedWidth = readBe16(window.atReadPos());
    deep.locatedHeight = readBe16(window.atReadPos() + 2);
    deep.located = true;
    return skipChunk(window, chunk);
}

IdpResult readTvdc(InputWindow& window, PictureHeader& header, const Chunk& chunk) {
    DeepHeader& deep = header.deep;
    deep.deltasFound = false;
    if (chunk.size < 32)
        return skipChunk(window, chunk);
    if (!window.ensureAvailable(32))
        return IDP_ERR_READ;
    for (int i = 0; i < 16; ++i)
        deep.deltas[i] = readBe16(window.atReadPos() + 2 * i);
    deep.deltasFound = true;
    return skipChunk(window, chunk);
}

IdpResult describeDeep(PictureHeader& header) {
    PageInfo& info = header.info;
    if (header.deep.located) {
        info.width = header.deep.locatedWidth;
        info.height = header.deep.locatedHeight;
    }
    info.colorKind = IDP_COLOR_RGB;
    info.bitsPerSample = 8;
    info.samplesPerPixel = 3;
    return IDP_OK;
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
