#include "iff/HeaderWalk.h"

#include "iff/ByteOrder.h"
#include "iff/Chunks.h"

namespace {

constexpr std::uint32_t kHamBit = 0x800;

IdpResult readBmhd(InputWindow& window, PictureHeader& header, const Chunk& chunk) {
    if (chunk.size < 20)
        return IDP_ERR_BAD_DATA;
    if (!window.ensureAvailable(20))
        return IDP_ERR_READ;
    const std::uint8_t* bmhd = window.readPos;
    const int planes = bmhd[8];
    const int masking = bmhd[9];
    const int compression = bmhd[10];
    if (compression > 1 || masking > 3)
        return IDP_ERR_BAD_DATA;

    PageInfo& info = header.info;
    header.planes = planes;
    header.masking = masking;
    header.compression = compression;
    header.transparentColour = readBe16(bmhd + 12);
    header.xAspect = bmhd[14];
    header.yAspect = bmhd[15];
    info.reserved24 = 0;
    header.maskPlane = masking == 1 ? 1 : 0;
    header.bodyPlanes = planes + header.maskPlane;
    info.width = readBe16(bmhd);
    info.height = readBe16(bmhd + 2);
    if (planes == 24) {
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

IdpResult readTbhd(InputWindow& window, PictureHeader& header, const Chunk& chunk) {
    if (chunk.size < 24)
        return IDP_ERR_BAD_DATA;
    if (!window.ensureAvailable(24))
        return IDP_ERR_READ;
    const std::uint8_t* tbhd = window.readPos;
    const std::uint32_t compression = readBe32(tbhd + 20);
    if (compression > 1)
        return IDP_ERR_BAD_DATA;

    PageInfo& info = header.info;
    header.compression = std::int32_t(compression);
    info.reserved24 = 0;
    info.samplesPerPixel = 3;
    info.bitsPerSample = 8;
    // Widths and heights of 2^31 or more read as negative; decode set-up refuses them.
    info.width = std::int32_t(readBe32(tbhd));
    info.height = std::int32_t(readBe32(tbhd + 4));
    header.tiled = true;
    return skipChunk(window, chunk);
}

IdpResult readCmap(InputWindow& window, PictureHeader& header, const Chunk& chunk) {
    if (chunk.size > 768)
        return IDP_ERR_BAD_DATA;
    header.cmapCount = std::int32_t(chunk.size / 3);
    header.cmapData = window.source.data + chunk.dataStart;
    return skipChunk(window, chunk);
}

IdpResult readCamg(InputWindow& window, PictureHeader& header, const Chunk& chunk) {
    if (!window.ensureAvailable(4))
        return IDP_ERR_READ;
    header.viewMode = readBe32(window.readPos);
    window.advance(4);
    // The mode word is four bytes whatever the size; the chunk still ends at its stored length.
    return skipChunk(window, chunk);
}

struct GroupKind {
    char id[5];
    GroupType type;
};

constexpr GroupKind kGroupTypes[] = {
    {"ILBM", GroupType::Ilbm},
    {"PBM ", GroupType::Pbm},
    {"CIMG", GroupType::Cimg},
};

IdpResult readGroupType(InputWindow& window, PictureHeader& header) {
    if (!window.ensureAvailable(12))
        return IDP_ERR_UNKNOWN_FORMAT;
    const std::uint8_t* group = window.readPos;
    if (!isId(group, "FORM") && !isId(group, "FOR4"))
        return IDP_ERR_UNKNOWN_FORMAT;
    for (const GroupKind& kind : kGroupTypes) {
        if (isId(group + 8, kind.id)) {
            header.type = kind.type;
            window.advance(12);
            return IDP_OK;
        }
    }
    return IDP_ERR_UNKNOWN_FORMAT;
}

struct ChunkHandler {
    char id[5];
    ChunkReader read;
    bool describes; // a bitmap header: without one the walk describes nothing
};

// The chunks the walk reads before the pixel data; every other chunk is skipped.
constexpr ChunkHandler kChunkHandlers[] = {
    {"BMHD", readBmhd, true},
    {"TBHD", readTbhd, true},
    {"CMAP", readCmap, false},
    {"CAMG", readCamg, false},
};

const ChunkHandler* handlerFor(const std::uint8_t* id) {
    for (const ChunkHandler& handler : kChunkHandlers)
        if (isId(id, handler.id))
            return &handler;
    return nullptr;
}

// A HAM picture is described as 4-bit RGB, whatever its planes.
IdpResult describeHam(PictureHeader& header) {
    if ((header.viewMode & kHamBit) == 0) {
        header.ham = HamMode::None;
        return IDP_OK;
    }
    PageInfo& info = header.info;
    if (info.bitsPerSample == 6)
        header.ham = HamMode::Ham6;
    else if (info.bitsPerSample == 8)
        header.ham = HamMode::Ham8;
    else
        return IDP_ERR_UNKNOWN_FORMAT;
    info.bitsPerSample = 4;
    info.samplesPerPixel = 3;
    info.colorKind = IDP_COLOR_RGB;
    return IDP_OK;
}

} // namespace

IdpResult walkHeader(InputWindow& window, PictureHeader& header) {
    window.rewindTo(0);
    const IdpResult typed = readGroupType(window, header);
    if (typed != IDP_OK)
        return typed;

    // The walk stops at the first handler that fails; without a BMHD or TBHD it describes
    // nothing, whatever else it handled.
    bool described = false;
    for (;;) {
        if (!window.ensureAvailable(8))
            return IDP_ERR_BAD_DATA;
        const std::uint8_t* id = window.readPos;
        window.advance(8);
        const Chunk chunk{readBe32(id + 4), window.readOffset()};

        if (const ChunkHandler* handler = handlerFor(id)) {
            const IdpResult handled = handler->read(window, header, chunk);
            described = described || handler->describes;
            if (handled != IDP_OK)
                return handled;
        } else if (isId(id, "BODY")) {
            header.pixelData = {chunk.dataStart, chunk.size, true};
            break;
        } else if (isId(id, "FOR4")) {
            if (!window.ensureAvailable(8))
                return IDP_ERR_BAD_DATA;
            if (isId(window.readPos, "TBMP") && isId(window.readPos + 4, "RGBA")) {
                header.pixelData = {chunk.dataStart, chunk.size, true};
                window.advance(4);
                break;
            }
            if (skipChunk(window, chunk) != IDP_OK)
                return IDP_ERR_BAD_DATA;
        } else if (skipChunk(window, chunk) != IDP_OK) {
            return IDP_ERR_BAD_DATA;
        }
    }
    if (!described)
        return IDP_ERR_FAIL;

    const IdpResult ham = describeHam(header);
    if (ham != IDP_OK)
        return ham;
    header.pixelDataOffset = window.readOffset();
    header.fileSize = window.source.fileSize;
    return IDP_OK;
}
