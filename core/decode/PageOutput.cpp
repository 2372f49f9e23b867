#include "decode/PageOutput.h"
#include "platform/Win32.h"

#include <cstring>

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

// A failed row's reason names it, counted from 1.
Result produceNext(RowProgress progress, std::uint8_t* destination, std::int32_t rows) {
    Result answer = progress.rows.produceRow(progress.nextRow, destination);
    if (answer.ok())
        ++progress.nextRow;
    else
        answer = answer.atRow(progress.nextRow + 1, rows);
    return answer;
}

// The colour table: built for an indexed picture, zero for a true-colour one that reserves one.
void writeColourTable(const PictureHeader& header, const DecodePlan& plan, std::uint8_t* table) {
    const bool indexed = (plan.output.colorKind & IDP_COLOR_INDEXED) != 0;
    if (!indexed || plan.colourTable(header, plan, table).failed())
        std::memset(table, 0, 4 * std::size_t(plan.paletteCount));
}

// The rows from `nextRow` down are zero: those never reached and the one that failed, whatever
// it left. They lie at the start of the pixel rows, bottom-up as they are.
void clearRowsNotDone(const DecodePlan& plan, std::int32_t nextRow, std::uint8_t* pixels) {
    const std::size_t rows = std::size_t(plan.output.height - nextRow);
    std::memset(pixels, 0, rows * std::size_t(plan.stride));
}

// The block's room after the last row (each row has room for a stored row in the block's size)
// is zero.
void clearRoomAfterRows(const DecodePlan& plan, std::uint8_t* pixels) {
    const std::size_t table = 40 + 4 * std::size_t(plan.paletteCount);
    const std::size_t rows = std::size_t(plan.stride) * std::size_t(plan.output.height);
    std::memset(pixels + rows, 0, std::size_t(plan.blockBytes) - table - rows);
}

} // namespace

Result writePage(const PictureHeader& header, const DecodePlan& plan, RowProgress progress,
                 const DecodeParams& params, PageBitmap& bitmap) {
    // A host with a progress callback may look into the block between rows and must then find
    // the rows not yet decoded zero, so its block is cleared when allocated. Without one, every
    // byte of the block is written once below: header, colour table, each row and its
    // padding, the rows not done, and the room after the last row.
    const bool hostWatches = params.progress != nullptr;
    const UINT flags = hostWatches ? GMEM_FIXED | GMEM_ZEROINIT : GMEM_FIXED;
    const HGLOBAL block = GlobalAlloc(flags, SIZE_T(plan.blockBytes));
    bitmap.dibHandle = block;
    bitmap.reserved8 = 0;
    if (block == nullptr)
        return {IDP_ERR_FAIL, "no memory for a page bitmap of %d bytes", plan.blockBytes};
    auto* base = static_cast<std::uint8_t*>(GlobalLock(block));
    if (base == nullptr) { // a block that cannot be written is freed, not handed over unwritten
        GlobalFree(block);
        bitmap.dibHandle = nullptr;
        return {IDP_ERR_FAIL, "the page bitmap's memory cannot be locked"};
    }

    const PageInfo& output = plan.output;
    writeBitmapHeader(base, output, plan.paletteCount);
    writeColourTable(header, plan, base + 40);
    std::uint8_t* pixels = base + 40 + 4 * std::size_t(plan.paletteCount);
    const std::size_t stride = std::size_t(plan.stride);
    const std::size_t rowBytes = std::size_t(plan.pixelRowBytes);
    clearRoomAfterRows(plan, pixels);

    Result answer{IDP_ERR_FAIL, "the page has no rows"};
    std::int32_t& nextRow = progress.nextRow;
    while (nextRow < output.height) {
        if (hostWatches && params.progress(params.progressUser, nextRow + 1, output.height) == 0) {
            answer = {IDP_ERR_ABORTED, "the host cancelled the decode at row %d of %d", nextRow + 1,
                      output.height};
            break;
        }
        std::uint8_t* row = pixels + std::size_t(output.height - nextRow - 1) * stride;
        answer = produceNext(progress, row, output.height);
        if (answer.failed())
            break;
        std::memset(row + rowBytes, 0, stride - rowBytes);
    }
    if (nextRow < output.height)
        clearRowsNotDone(plan, nextRow, pixels);
    GlobalUnlock(block);
    return answer;
}

void describeRows(const PictureHeader& header, const DecodePlan& plan, DecodeStartInfo& info) {
    // Without colours to give, the entries the plan counts (none, as planned) are zero.
    if (plan.colourTable(header, plan, info.palette).failed())
        std::memset(info.palette, 0, 4 * std::size_t(plan.paletteCount));
    info.paletteCount = plan.paletteCount;
    info.bitsPerPixel = plan.output.bitsPerSample * plan.output.samplesPerPixel;
    info.width = plan.output.width;
    info.height = plan.output.height;
    info.reserved0 = 1;
}

Result writeStep(const DecodePlan& plan, RowProgress progress, std::uint8_t* rowBuffer,
                 RowBand& band) {
    const std::int32_t row = progress.nextRow;
    // Filled here rather than by SetRect: a call into another DLL for every row.
    band.rowRect = IdpRect{0, row, plan.output.width, row + 1};
    band.rowPixels = rowBuffer;
    band.rowsDone = row + 1;
    band.rowsTotal = plan.output.height;
    band.rowsDoneAgain = row + 1;
    band.rowsTotalAgain = plan.output.height;
    return produceNext(progress, rowBuffer, plan.output.height);
}
