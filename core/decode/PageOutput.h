// Page output over any row source: the whole page as a packed DIB in a global memory block, or
// one row at a time. It never learns what kind of picture the rows come from.
#pragma once

#include <cstdint>

#include "decode/DecodePlan.h"
#include "decode/RowSource.h"

// Rows are produced from `nextRow` on; it counts the rows done and stays on a row that failed.
struct RowProgress {
    RowSource& rows;
    std::int32_t& nextRow;
};

// Allocates the block, hands it to the host in `bitmap`, writes the header and colour table and
// the rows bottom-up, calling the host's progress callback before each row.
Result writePage(const PictureHeader& header, const DecodePlan& plan, RowProgress progress,
                 const DecodeParams& params, PageBitmap& bitmap);

// What the host needs before the first row: size, bits per pixel and the colour table.
void describeRows(const PictureHeader& header, const DecodePlan& plan, DecodeStartInfo& info);

// Describes row `nextRow` in `band` and produces it into `rowBuffer`.
Result writeStep(const DecodePlan& plan, RowProgress progress, std::uint8_t* rowBuffer,
                 RowBand& band);
