// What every bitplane picture shares, however its planes are stored (interleaved rows,
// contiguous planes, vertical runs): its plan and the conversion of one row of planes into DIB
// pixels (palette indices, 24-bit colour, HAM, or colour through the row's own palette).
#pragma once

#include <cstdint>

#include "decode/DecodePlan.h"
#include "iff/InputWindow.h"
#include "kinds/PictureHeader.h"
#include "kinds/linepalette/LinePalette.h"

// What every picture described by a bitmap header needs: a size that is not negative and at
// least one colour plane.
Result checkBitmapHeader(const PictureHeader& header);

// The output and palette of a picture described by a bitmap header: 1 bit per pixel for one
// plane (unless `chunky`), 8-bit samples otherwise, the colour map's entries (doubled for
// Extra-Half-Brite) or a grey ramp when an indexed picture has none.
void planBitmapOutput(const PictureHeader& header, bool chunky, DecodePlan& plan);

// Sizes of a picture stored as whole rows of padded plane rows, each stored row
// `storedRowBytes` bytes; the work buffer holds one row of planes.
Result planStoredRows(const PictureHeader& header, std::int64_t storedRowBytes, DecodePlan& plan);

// The plan of a bitplane picture whose stored rows are `storedRowBytes` bytes; refuses pictures
// with fewer planes than their kind of colour reads, and counts above eight that are not true
// colour. A row's conversion reads plan.planesRead planes: not a mask plane, nor the alpha
// planes of deep true colour, nor the planes above 8 of 24 planes taken as HAM8.
Result planBitplanePicture(const PictureHeader& header, std::int64_t storedRowBytes,
                           DecodePlan& plan);

class PlaneConverter {
  public:
    // Readies row 0; a per-line palette chunk is read through `window` as rows reach it.
    void start(InputWindow& window, const PictureHeader& header, const DecodePlan& plan);
    // Converts output row `row` (rows in order from 0) from its planes (plane k at
    // planes + k * plan.planeRowBytes) into plan.pixelRowBytes bytes at `destination`, which
    // has room for plan.rowBufferSize. Answers success, or the failure of the row's palette.
    Result convert(const std::uint8_t* planes, std::int32_t row, std::uint8_t* destination) {
        return convert(planes, std::size_t(plan_->planeRowBytes), row, destination);
    }
    // The same with plane k at planes + k * planeStride (planes read where they lie).
    Result convert(const std::uint8_t* planes, std::size_t planeStride, std::int32_t row,
                   std::uint8_t* destination);

    // The planes of the row a source made without converting them (a 1-plane row read straight
    // into its destination), kept for its alpha as convert keeps them.
    void hold(const std::uint8_t* planes, std::size_t planeStride) {
        held_ = planes;
        heldStride_ = planeStride;
    }
    // The alpha of the row of planes converted (or held) last, of which the source still keeps
    // the first `planesHeld` planes where they lay. Fails before any row.
    Result rowAlpha(std::uint8_t* alpha, std::int32_t planesHeld) const;

  private:
    const PictureHeader* header_ = nullptr;
    const DecodePlan* plan_ = nullptr;
    LinePalette palette_;                // HAM's code-0 colours, and the rows' own palettes
    const std::uint8_t* held_ = nullptr; // the last row's planes, valid until the next row
    std::size_t heldStride_ = 0;
};
