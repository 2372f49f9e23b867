/*
 * Turns decoded rows into a device-independent bitmap, either whole or one row at a time.
 * writePage lays out one memory block as a 40-byte header, a colour table and bottom-up pixel
 * rows, while describeRows and writeStep hand out the same picture as start information followed
 * by single-row bands. Both paths fetch rows through produceNext, which moves the shared row
 * counter forward only on success. The plan's sizes must already be computed, since block size,
 * stride and palette count are used here unchecked.
 */
#include "decode/PageOutput.h"

#include <cstring>

#include "decode/Palette.h"

namespace {

void storeLe16(std::uint8_t* p, std::uint32_t v) {
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
}

// Relies on storeLe16 dropping everything above its low 16 bits: 0x00012345 is stored as 45 23 01
// 00.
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
    // Bits per whole pixel, so three 8-bit samples give 24. Fields not written stay zero from the
    // memset, which BI_RGB allows for the image size.
    storeLe16(p + 14, std::uint16_t(std::uint16_t(output.bitsPerSample) *
                                    std::uint16_t(output.samplesPerPixel)));
    storeLe32(p + 32, std::uint32_t(paletteCount));
}

IdpResult produceNext(RowProgress progress, std::uint8_t* destination) {
    const IdpResult answer = progress.rows.produceRow(progress.nextRow, destination);
    // The loop in writePage ends only because this increment reaches its own counter; a failed row
    // leaves the counter where it was.
    if (answer == IDP_OK)
        ++progress.nextRow;
    return answer;
}

} // namespace

IdpResult writePage(const PictureHeader& header, const DecodePlan& plan, RowProgress progress,
                    const DecodeParams& params, PageBitmap& bitmap) {
    // Zero-filled, so that row padding, the reserved colour table of a true-colour picture and
    // rows a failed decode never reached hold no stale memory.
    const HGLOBAL block = GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, SIZE_T(plan.blockBytes));
    // Stored before any check, so the caller holds the handle on every exit, including failure and
    // abort; nothing here frees it.
    bitmap.dibHandle = block;
    bitmap.reserved8 = 0;
    if (block == nullptr)
        return IDP_ERR_FAIL;
    auto* base = static_cast<std::uint8_t*>(GlobalLock(block));
    if (base == nullptr)
        return IDP_ERR_FAIL;

    const PageInfo& output = plan.output;
    writeBitmapHeader(base, output, plan.paletteCount);
    if ((output.colorKind & IDP_COLOR_INDEXED) != 0)
        buildPalette(header, plan, base + 40);
    std::uint8_t* pixels = base + 40 + 4 * std::size_t(plan.paletteCount);

    // This answer stands if no row is left to produce when the loop is reached.
    IdpResult answer = IDP_ERR_FAIL;
    std::int32_t& nextRow = progress.nextRow;
    while (nextRow < output.height) {
        if (params.progress != nullptr &&
            params.progress(params.progressUser, nextRow + 1, output.height) == 0) {
            answer = IDP_ERR_ABORTED;
            break;
        }
        // Row 0 goes last in memory: with a height of 200 it lands at place 199, and row 199 at
        // place 0.
        const std::size_t place = std::size_t(output.height - nextRow - 1);
        answer = produceNext(progress, pixels + place * std::size_t(plan.stride));
        if (answer != IDP_OK)
            break;
    }
    GlobalUnlock(block);
    return answer;
}

void describeRows(const PictureHeader& header, const DecodePlan& plan, DecodeStartInfo& info) {
    buildPalette(header, plan, info.palette);
    info.paletteCount = plan.paletteCount;
    info.bitsPerPixel = plan.output.bitsPerSample * plan.output.samplesPerPixel;
    info.width = plan.output.width;
    info.height = plan.output.height;
    info.reserved0 = 1;
}

// The band is filled in before the row is decoded, because produceNext advances the counter. After
// a failure it still names the row that was tried.
IdpResult writeStep(const DecodePlan& plan, RowProgress progress, std::uint8_t* rowBuffer,
                    RowBand& band) {
    const std::int32_t row = progress.nextRow;
    SetRect(&band.rowRect, 0, row, plan.output.width, row + 1);
    band.rowPixels = rowBuffer;
    band.rowsDone = row + 1;
    band.rowsTotal = plan.output.height;
    band.rowsDoneAgain = row + 1;
    band.rowsTotalAgain = plan.output.height;
    return produceNext(progress, rowBuffer);
}
