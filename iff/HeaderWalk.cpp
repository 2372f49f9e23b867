#include "iff/HeaderWalk.h"

#include "iff/ByteOrder.h"
#include "iff/CdiChunks.h"
#include "iff/Chunks.h"
#include "iff/DeepChunks.h"
#include "iff/LinePaletteChunks.h"
#include "iff/MayaChunks.h"
#include "iff/RgfxChunks.h"

namespace {

constexpr std::uint32_t kHamBit = 0x800;

// The chunks that describe a group's picture, and the one its pixel data is in: bitmap headers
// and BODY, or the DEEP chunks and the first DBOD.
enum class ChunkFamily { Bitmap, Deep, Rgfx, Cdi };

// ByteRun1 for every bitmap picture; vertical runs (VDAT chunks in the BODY) only in ILBM; the
// run records of RGBN and RGB8 in their own groups only.
bool knownCompression(GroupType type, int compression) {
    if (compression == 4)
        return type == GroupType::Rgbn || type == GroupType::Rgb8;
    if (compression == 2)
        return type == GroupType::Ilbm;
    return compression <= 1;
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

IdpResult readBmhd(InputWindow& window, PictureHeader& header, const Chunk& chunk) {
    if (chunk.size < 20)
        return IDP_ERR_BAD_DATA;
    if (!window.ensureAvailable(20))
        return IDP_ERR_READ;
    const std::uint8_t* bmhd = window.readPos;
    const int planes = bmhd[8];
    const int masking = bmhd[9];
    const int compression = bmhd[10];
    if (!knownCompression(header.type, compression) || masking > 3)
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
    header.channelBits = trueColourChannelBits(planes);
    if (header.channelBits != 0) {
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

IdpResult readCmap(InputWindow& window, PictureHeader& header, const Chunk& chunk) {
    if (chunk.size > 768)
        return IDP_ERR_BAD_DATA;
    header.cmapFirst = 0;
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

IdpResult describeHam(PictureHeader& header);
IdpResult describeRunLengthRgb(PictureHeader& header);

struct GroupKind {
    char id[5];
    GroupType type;
    ChunkFamily family = ChunkFamily::Bitmap;
    // What the walk adds to the description once it has reached the pixel data.
    IdpResult (*describe)(PictureHeader& header) = describeHam;
    std::uint32_t alignment = 2; // chunk data is padded to a multiple of this
    char pixelChunk[5] = "BODY"; // the chunk whose data the walk stops at
};

constexpr GroupKind kGroupTypes[] = {
    {"ILBM", GroupType::Ilbm},
    {"PBM ", GroupType::Pbm},
    {"CIMG", GroupType::Cimg, ChunkFamily::Bitmap, describeHam, 4},
    {"RGBN", GroupType::Rgbn, ChunkFamily::Bitmap, describeRunLengthRgb},
    {"RGB8", GroupType::Rgb8, ChunkFamily::Bitmap, describeRunLengthRgb},
    {"DEEP", GroupType::Deep, ChunkFamily::Deep, describeDeep, 2, "DBOD"},
    {"TVPP", GroupType::Tvpp, ChunkFamily::Deep, describeDeep, 2, "DBOD"},
    {"ACBM", GroupType::Acbm, ChunkFamily::Bitmap, describeHam, 2, "ABIT"},
    {"RGFX", GroupType::Rgfx, ChunkFamily::Rgfx, describeHam, 2, "RBOD"}, // SView5
    {"IMAG", GroupType::Imag, ChunkFamily::Cdi, describeHam, 2, "IDAT"},  // Philips CD-i
};

const GroupKind& groupKind(GroupType type) {
    for (const GroupKind& kind : kGroupTypes)
        if (kind.type == type)
            return kind;
    return kGroupTypes[0];
}

const GroupKind* readableType(const std::uint8_t* type) {
    for (const GroupKind& kind : kGroupTypes)
        if (isId(type, kind.id))
            return &kind;
    return nullptr;
}

// CATs inside CATs are followed this deep; deeper ones are skipped like any other member.
constexpr int kCatDepth = 8;

// The picture's group: a FORM (or FOR4) of a type the plug-in reads, or the first such FORM
// among the members of a CAT, nested CATs searched depth-first; other members are skipped whole.
// A member counts when it starts before its CAT's declared end, and is read to its own end,
// since real CATs are sometimes a few bytes short.
IdpResult readGroupType(InputWindow& window, PictureHeader& header) {
    std::uint64_t catEnds[kCatDepth];
    int depth = 0;
    for (;;) {
        if (!window.ensureAvailable(12))
            return IDP_ERR_UNKNOWN_FORMAT;
        const std::uint8_t* group = window.readPos;
        const std::uint64_t start = window.readOffset();
        const std::uint32_t size = readBe32(group + 4);
        const std::uint64_t end = start + 8 + std::uint64_t(size);
        const bool form = isId(group, "FORM") || isId(group, "FOR4");
        if (const GroupKind* kind = form ? readableType(group + 8) : nullptr) {
            header.type = kind->type;
            header.groupEnd = end;
            window.advance(12);
            return IDP_OK;
        }
        if (isId(group, "CAT ") && depth < kCatDepth) {
            catEnds[depth++] = end;
            window.advance(12);
        } else if (depth == 0 || !window.skipTo(start + 8 + storedLength(size))) {
            return IDP_ERR_UNKNOWN_FORMAT;
        }
        while (depth > 0 && window.readOffset() >= catEnds[depth - 1])
            --depth;
        if (depth == 0)
            return IDP_ERR_UNKNOWN_FORMAT;
    }
}

struct ChunkHandler {
    char id[5];
    ChunkReader read;
    bool describes; // a picture header: without one the walk describes nothing
    ChunkFamily family = ChunkFamily::Bitmap;
};

// The chunks the walk reads before the pixel data; every other chunk is skipped.
constexpr ChunkHandler kChunkHandlers[] = {
    {"BMHD", readBmhd, true},
    {"TBHD", readTbhd, true},
    {"CMAP", readCmap, false},
    {"CAMG", readCamg, false},
    {"DGBL", readDgbl, true, ChunkFamily::Deep},
    {"DPEL", readDpel, false, ChunkFamily::Deep},
    {"DLOC", readDloc, false, ChunkFamily::Deep},
    {"TVDC", readTvdc, false, ChunkFamily::Deep},
    // Per-line palettes.
    {"PCHG", readPchg, false},
    {"RAST", readRast, false},
    {"SHAM", readSham, false},
    {"CTBL", readCtbl, false},
    {"BEAM", readBeam, false},
    {"RGHD", readRghd, true, ChunkFamily::Rgfx},
    {"RCOL", readRcol, false, ChunkFamily::Rgfx},
    {"IHDR", readIhdr, true, ChunkFamily::Cdi},
    {"PLTE", readPlte, false, ChunkFamily::Cdi},
    {"YUVS", readYuvs, false, ChunkFamily::Cdi},
};

// A group reads the chunks of its own family only; the others are skipped.
const ChunkHandler* handlerFor(const std::uint8_t* id, ChunkFamily family) {
    for (const ChunkHandler& handler : kChunkHandlers)
        if (handler.family == family && isId(id, handler.id))
            return &handler;
    return nullptr;
}

// A HAM picture is described as 4-bit RGB, whatever its planes. 24 planes with the HAM bit are
// taken as HAM8; 32, 48 or 64 with it are refused.
IdpResult describeHam(PictureHeader& header) {
    if ((header.viewMode & kHamBit) == 0) {
        header.ham = HamMode::None;
        return IDP_OK;
    }
    PageInfo& info = header.info;
    const bool planar = header.type != GroupType::Pbm;
    if (info.bitsPerSample == 6)
        header.ham = HamMode::Ham6;
    else if (info.bitsPerSample == 8 && header.planes <= 24)
        header.ham = HamMode::Ham8;
    else if (info.bitsPerSample == 5 && planar)
        header.ham = HamMode::Ham5;
    else if (info.bitsPerSample == 7 && planar)
        header.ham = HamMode::Ham7;
    else
        return IDP_ERR_UNKNOWN_FORMAT;
    info.bitsPerSample = 4;
    info.samplesPerPixel = 3;
    info.colorKind = IDP_COLOR_RGB;
    return IDP_OK;
}

// RGBN and RGB8 keep their colours in run records, 4 or 8 bits a component whatever the BMHD's
// plane count says; both give 8-bit RGB.
IdpResult describeRunLengthRgb(PictureHeader& header) {
    PageInfo& info = header.info;
    info.colorKind = IDP_COLOR_RGB;
    info.bitsPerSample = 8;
    info.samplesPerPixel = 3;
    return IDP_OK;
}

} // namespace

IdpResult walkHeader(InputWindow& window, PictureHeader& header) {
    window.rewindTo(0);
    const IdpResult typed = readGroupType(window, header);
    if (typed != IDP_OK)
        return typed;

    // The walk stops at the first handler that fails; without a picture header (BMHD, TBHD,
    // DGBL) it describes nothing, whatever else it handled.
    const GroupKind& group = groupKind(header.type);
    bool described = false;
    for (;;) {
        if (!window.ensureAvailable(8))
            return IDP_ERR_BAD_DATA;
        const std::uint8_t* id = window.readPos;
        window.advance(8);
        const Chunk chunk{readBe32(id + 4), window.readOffset(), group.alignment};

        if (const ChunkHandler* handler = handlerFor(id, group.family)) {
            const IdpResult handled = handler->read(window, header, chunk);
            described = described || handler->describes;
            if (handled != IDP_OK)
                return handled;
        } else if (isId(id, group.pixelChunk)) {
            header.pixelData = {chunk.dataStart, chunk.size, true};
            break;
        } else if (isId(id, "FOR4")) {
            if (!window.ensureAvailable(8))
                return IDP_ERR_BAD_DATA;
            if (isId(window.readPos, "TBMP") && isId(window.readPos + 4, "RGBA")) {
                header.pixelData = {chunk.dataStart, chunk.size, true};
                header.tileGroup = true;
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

    const IdpResult colour = group.describe(header);
    if (colour != IDP_OK)
        return colour;
    chooseLinePalette(header);
    header.pixelDataOffset = window.readOffset();
    header.fileSize = window.source.fileSize;
    return IDP_OK;
}
