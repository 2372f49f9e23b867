// Decode set-up: output geometry, row buffers and the DIB colour table.
#include <cstdint>
#include <cstring>
#include <new>

#include "iff/IffDecoder.h"

namespace {

constexpr std::uint32_t kExtraHalfBrite = 0x80;
constexpr std::uint32_t kHam = 0x800;
constexpr std::int64_t kLargestSize = 0x7FFFFFFF;

} // namespace

// Pictures the row decoder has no sound layout for are refused before anything is allocated.
IdpResult IffDecoder::checkDecodable() const {
    if (sawTbhd != 0)
        return IDP_ERR_UNSUPPORTED; // TBHD pictures store no bitplanes to merge
    if (header.width < 0 || header.height < 0)
        return IDP_ERR_BAD_DATA;
    const int colourPlanes = bodyPlanes - maskPlane;
    if (colourPlanes <= 0)
        return IDP_ERR_BAD_DATA;
    if (isChunky != 0 && hamMode == 0 && header.samplesPerPixel != 1)
        return IDP_ERR_UNSUPPORTED; // one byte per pixel cannot hold true colour
    const int planesRead = hamMode == 1                  ? 6
                           : hamMode == 2                ? 8
                           : header.samplesPerPixel == 3 ? 24
                                                         : header.bitsPerSample;
    if (isChunky == 0 && planesRead > colourPlanes)
        return IDP_ERR_UNSUPPORTED;
    return IDP_OK;
}

IdpResult IffDecoder::computeGeometry() {
    const std::int64_t width = header.width;
    const std::int64_t plane = (width + 15) / 16 * 2;
    const std::int64_t body = std::int64_t(bodyPlanes) * plane;
    const std::int64_t dibRow =
        (std::int64_t(output.bitsPerSample) * width * output.samplesPerPixel + 31) / 32 * 4;
    const std::int64_t rowBytes = body > dibRow ? body : dibRow;
    const std::int64_t block = rowBytes * header.height + 4 * std::int64_t(paletteCount) + 40;
    const std::int64_t chunkyRow = (width + 1) / 2 * 2 + maskPlane * plane;
    if (body > kLargestSize || dibRow > kLargestSize || block > kLargestSize ||
        chunkyRow > kLargestSize || 3 * width > kLargestSize)
        return IDP_ERR_BAD_DATA;

    planeRowBytes = std::int32_t(plane);
    bodyRowBytes = std::int32_t(body);
    stride = std::int32_t(dibRow);
    rowBufferSize = std::int32_t(rowBytes);
    blockBytes = std::int32_t(block);
    storedRowBytes = isChunky != 0 ? std::int32_t(chunkyRow) : bodyRowBytes;
    if (output.bitsPerSample == 1)
        pixelRowBytes = planeRowBytes;
    else
        pixelRowBytes = std::int32_t(width * output.samplesPerPixel);
    return IDP_OK;
}

IdpResult IffDecoder::prepareDecode() {
    stepsReady = 0;
    const IdpResult decodable = checkDecodable();
    if (decodable != IDP_OK)
        return decodable;

    output = header;
    // A 1-plane picture keeps 1 bit per pixel unless it is chunky, whose rows hold a byte per
    // pixel; everything else gets 8-bit samples.
    if (header.bitsPerSample > 1 || isChunky != 0)
        output.bitsPerSample = 8;
    paletteCount = cmapCount;
    if ((viewMode & kExtraHalfBrite) != 0 && cmapCount <= 128)
        paletteCount = 2 * cmapCount;
    if ((viewMode & kHam) != 0) {
        output.bitsPerSample = 8;
        paletteCount = 0;
    }
    output.samplesPerPixel = (header.colorKind & 6) != 0 ? 1 : 3;
    // An indexed picture without a colour map gets a grey ramp: without a table a DIB reader
    // would take the pixel rows for colours.
    if (output.samplesPerPixel == 1 && hamMode == 0 && cmapCount == 0)
        paletteCount = 1 << (header.bitsPerSample < 8 ? header.bitsPerSample : 8);
    nextRow = 0;

    const IdpResult sized = computeGeometry();
    if (sized != IDP_OK)
        return sized;

    for (int i = 0; i < 64; ++i) // entries past the colour map are black
        hamColours[i] = i < cmapCount
                            ? (std::uint32_t(cmapData[3 * i]) << 16) |
                                  (std::uint32_t(cmapData[3 * i + 1]) << 8) | cmapData[3 * i + 2]
                            : 0;
    // Chunky HAM rows are converted from the plane buffer, which must hold a byte per pixel.
    const std::int32_t planeBufferSize =
        isChunky != 0 && hamMode != 0 && header.width > bodyRowBytes ? header.width : bodyRowBytes;
    const IdpResult allocated = allocateBuffers(planeBufferSize);
    if (allocated != IDP_OK)
        return allocated;
    readPos = source.data + pixelDataOffset; // every decode starts at the first stored row
    return IDP_OK;
}

IdpResult IffDecoder::allocateBuffers(std::int32_t planeBufferSize) {
    releaseBuffers();
    // Zeroed, so that a row's padding up to the stride never shows stale memory.
    rowBuffer = new (std::nothrow) std::uint8_t[std::size_t(rowBufferSize)]();
    planeBuffer = new (std::nothrow) std::uint8_t[std::size_t(planeBufferSize)];
    if (rowBuffer == nullptr || planeBuffer == nullptr) {
        releaseBuffers();
        return IDP_ERR_FAIL;
    }
    return IDP_OK;
}

void IffDecoder::releaseBuffers() {
    delete[] rowBuffer;
    delete[] planeBuffer;
    rowBuffer = nullptr;
    planeBuffer = nullptr;
}

IdpResult IffDecoder::buildPalette(std::uint8_t* entries) const {
    if (cmapCount == 0 || cmapData == nullptr) {
        if (output.samplesPerPixel != 1 || hamMode != 0)
            return IDP_ERR_FAIL;
        const int count = paletteCount;
        for (int i = 0; i < count; ++i) {
            const auto grey = std::uint8_t(count > 1 ? i * 255 / (count - 1) : 0);
            std::uint8_t* entry = entries + 4 * i;
            entry[0] = entry[1] = entry[2] = grey;
            entry[3] = 0;
        }
        return count > 0 ? IDP_OK : IDP_ERR_FAIL;
    }
    for (int i = 0; i < cmapCount; ++i) {
        const std::uint8_t* rgb = cmapData + 3 * i;
        std::uint8_t* entry = entries + 4 * i;
        entry[0] = rgb[2];
        entry[1] = rgb[1];
        entry[2] = rgb[0];
        entry[3] = 0;
    }
    if ((viewMode & kExtraHalfBrite) != 0 && cmapCount <= 128) {
        for (int i = 0; i < cmapCount; ++i) {
            const std::uint8_t* full = entries + 4 * i;
            std::uint8_t* half = entries + 4 * (cmapCount + i);
            half[0] = std::uint8_t(full[0] >> 1);
            half[1] = std::uint8_t(full[1] >> 1);
            half[2] = std::uint8_t(full[2] >> 1);
            half[3] = 0;
        }
    }
    return IDP_OK;
}
