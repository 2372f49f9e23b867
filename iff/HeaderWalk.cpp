// The walk over the IFF chunks, from the group header to the first byte of the pixel data.
#include "iff/ByteOrder.h"
#include "iff/IffDecoder.h"

namespace {

constexpr std::uint32_t kHamBit = 0x800;

// A chunk's data plus the pad byte that follows an odd size.
std::uint64_t storedLength(std::uint32_t size) { return std::uint64_t(size) + (size & 1u); }

} // namespace

IdpResult IffDecoder::readHeader() {
    readPos = source.data;
    if (!ensureAvailable(12))
        return IDP_ERR_UNKNOWN_FORMAT;
    const std::uint8_t* group = readPos;
    if (!isId(group, "FORM") && !isId(group, "FOR4"))
        return IDP_ERR_UNKNOWN_FORMAT;
    if (isId(group + 8, "ILBM"))
        isChunky = 0;
    else if (isId(group + 8, "PBM "))
        isChunky = 1;
    else if (!isId(group + 8, "CIMG"))
        return IDP_ERR_UNKNOWN_FORMAT;
    readPos += 12;

    // The walk stops at the first handler that fails; without a BMHD or TBHD it describes
    // nothing, whatever else it handled.
    bool described = false;
    for (;;) {
        if (!ensureAvailable(8))
            return IDP_ERR_BAD_DATA;
        const std::uint8_t* chunk = readPos;
        const std::uint32_t size = readBe32(chunk + 4);
        readPos += 8;
        const std::uint32_t dataStart = readOffset();

        IdpResult handled = IDP_OK;
        if (isId(chunk, "BMHD")) {
            handled = readBmhd(size, dataStart);
            described = true;
        } else if (isId(chunk, "TBHD")) {
            handled = readTbhd(size, dataStart);
            described = true;
        } else if (isId(chunk, "CMAP")) {
            handled = readCmap(size, dataStart);
        } else if (isId(chunk, "CAMG")) {
            handled = readCamg(size, dataStart);
        } else if (isId(chunk, "BODY")) {
            break;
        } else if (isId(chunk, "FOR4")) {
            if (!ensureAvailable(8))
                return IDP_ERR_BAD_DATA;
            if (isId(readPos, "TBMP") && isId(readPos + 4, "RGBA")) {
                readPos += 4;
                break;
            }
            if (!skipTo(dataStart + storedLength(size)))
                return IDP_ERR_BAD_DATA;
        } else if (!skipTo(dataStart + storedLength(size))) {
            return IDP_ERR_BAD_DATA;
        }
        if (handled != IDP_OK)
            return handled;
    }
    if (!described)
        return IDP_ERR_FAIL;

    if ((viewMode & kHamBit) != 0) {
        if (header.bitsPerSample == 6)
            hamMode = 1;
        else if (header.bitsPerSample == 8)
            hamMode = 2;
        else
            return IDP_ERR_UNKNOWN_FORMAT;
        header.bitsPerSample = 4;
        header.samplesPerPixel = 3;
        header.colorKind = IDP_COLOR_RGB;
    } else {
        hamMode = 0;
    }
    pixelDataOffset = readOffset();
    return IDP_OK;
}

IdpResult IffDecoder::readBmhd(std::uint32_t size, std::uint32_t dataStart) {
    if (size < 20)
        return IDP_ERR_BAD_DATA;
    if (!ensureAvailable(20))
        return IDP_ERR_READ;
    const std::uint8_t* bmhd = readPos;
    const int planes = bmhd[8];
    const int masking = bmhd[9];
    const int compression = bmhd[10];
    if (compression > 1 || masking > 3)
        return IDP_ERR_BAD_DATA;

    isCompressed = compression == 1 ? 1 : 0;
    header.reserved24 = 0;
    maskPlane = masking == 1 ? 1 : 0;
    bodyPlanes = planes + maskPlane;
    header.width = readBe16(bmhd);
    header.height = readBe16(bmhd + 2);
    if (planes == 24) {
        header.samplesPerPixel = 3;
        header.bitsPerSample = 8;
        header.colorKind = IDP_COLOR_RGB;
    } else {
        header.samplesPerPixel = 1;
        header.bitsPerSample = planes;
        header.colorKind = IDP_COLOR_INDEXED;
    }
    return skipTo(dataStart + storedLength(size)) ? IDP_OK : IDP_ERR_READ;
}

IdpResult IffDecoder::readTbhd(std::uint32_t size, std::uint32_t dataStart) {
    if (size < 24)
        return IDP_ERR_BAD_DATA;
    if (!ensureAvailable(24))
        return IDP_ERR_READ;
    const std::uint8_t* tbhd = readPos;
    const std::uint32_t compression = readBe32(tbhd + 20);
    if (compression > 1)
        return IDP_ERR_BAD_DATA;

    isCompressed = compression == 1 ? 1 : 0;
    header.reserved24 = 0;
    header.samplesPerPixel = 3;
    header.bitsPerSample = 8;
    // Widths and heights of 2^31 or more read as negative; decode set-up refuses them.
    header.width = std::int32_t(readBe32(tbhd));
    header.height = std::int32_t(readBe32(tbhd + 4));
    sawTbhd = 1;
    return skipTo(dataStart + storedLength(size)) ? IDP_OK : IDP_ERR_READ;
}

IdpResult IffDecoder::readCmap(std::uint32_t size, std::uint32_t dataStart) {
    if (size > 768)
        return IDP_ERR_BAD_DATA;
    cmapCount = std::int32_t(size / 3);
    cmapData = source.data + dataStart;
    return skipTo(dataStart + storedLength(size)) ? IDP_OK : IDP_ERR_READ;
}

IdpResult IffDecoder::readCamg(std::uint32_t size, std::uint32_t dataStart) {
    if (!ensureAvailable(4))
        return IDP_ERR_READ;
    viewMode = readBe32(readPos);
    readPos += 4;
    // The mode word is four bytes whatever the size; the chunk still ends at its stored length.
    return skipTo(dataStart + storedLength(size)) ? IDP_OK : IDP_ERR_READ;
}
