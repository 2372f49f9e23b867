// Page output: the whole page as a packed DIB in a global memory block, or row by row.
#include <cstring>

#include "iff/IffDecoder.h"

namespace {

void storeLe16(std::uint8_t* p, std::uint32_t v) {
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
}

void storeLe32(std::uint8_t* p, std::uint32_t v) {
    storeLe16(p, v);
    storeLe16(p + 2, v >> 16);
}

// BITMAPINFOHEADER for a bottom-up BI_RGB bitmap.
void writeBitmapHeader(std::uint8_t* p, const PageInfo& output, std::int32_t paletteCount) {
    std::memset(p, 0, 40);
    storeLe32(p + 0, 40);
    storeLe32(p + 4, std::uint32_t(output.width));
    storeLe32(p + 8, std::uint32_t(output.height));
    storeLe16(p + 12, 1);
    storeLe16(p + 14, std::uint16_t(std::uint16_t(output.bitsPerSample) *
                                    std::uint16_t(output.samplesPerPixel)));
    storeLe32(p + 32, std::uint32_t(paletteCount));
}

} // namespace

IdpResult IffDecoder::PageDecode(const DecodeParams* params, PageBitmap* bitmap) {
    const IdpResult prepared = prepareDecode();
    if (prepared != IDP_OK)
        return prepared;

    // Zero-filled, so that row padding, the reserved colour table of a true-colour picture and
    // rows a failed decode never reached hold no stale memory.
    const HGLOBAL block = GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, SIZE_T(blockBytes));
    bitmap->dibHandle = block;
    bitmap->reserved8 = 0;
    if (block == nullptr)
        return IDP_ERR_FAIL;
    auto* base = static_cast<std::uint8_t*>(GlobalLock(block));
    if (base == nullptr)
        return IDP_ERR_FAIL;

    writeBitmapHeader(base, output, paletteCount);
    if ((output.colorKind & IDP_COLOR_INDEXED) != 0)
        buildPalette(base + 40);
    std::uint8_t* pixels = base + 40 + 4 * std::size_t(paletteCount);

    IdpResult answer = IDP_ERR_FAIL;
    while (nextRow < output.height) {
        if (params->progress != nullptr &&
            params->progress(params->progressUser, nextRow + 1, output.height) == 0) {
            answer = IDP_ERR_ABORTED;
            break;
        }
        std::uint8_t* row = pixels + std::size_t(output.height - nextRow - 1) * std::size_t(stride);
        answer = decodeRow(row);
        if (answer != IDP_OK)
            break;
    }
    GlobalUnlock(block);
    return answer;
}

IdpResult IffDecoder::PageDecodeStart(std::uintptr_t, DecodeStartInfo* info) {
    const IdpResult prepared = prepareDecode();
    if (prepared != IDP_OK)
        return prepared;
    buildPalette(info->palette);
    info->paletteCount = paletteCount;
    info->bitsPerPixel = output.bitsPerSample * output.samplesPerPixel;
    info->width = output.width;
    info->height = output.height;
    info->reserved0 = 1;
    stepsReady = 1;
    return IDP_OK;
}

IdpResult IffDecoder::PageDecodeStep(RowBand* band) {
    // Without a started decode there are no buffers; after the last row there is no stored row.
    if (stepsReady == 0 || nextRow >= output.height)
        return IDP_ERR_FAIL;
    SetRect(&band->rowRect, 0, nextRow, output.width, nextRow + 1);
    band->rowPixels = rowBuffer;
    band->rowsDone = nextRow + 1;
    band->rowsTotal = output.height;
    band->rowsDoneAgain = nextRow + 1;
    band->rowsTotalAgain = output.height;
    return decodeRow(rowBuffer);
}

IdpResult IffDecoder::PageDecodeStop() { return IDP_OK; }
