// The palette of each row: the registers the picture starts from (its colour map, with its
// Extra-Half-Brite half), changed for the row by its per-line palette chunk (SHAM, CTBL, PCHG,
// BEAM or RAST). Rows come in order from 0; the chunk is read through the window as the rows
// reach it, and the state is of fixed size.
#pragma once

#include <cstdint>

#include "iff/InputWindow.h"
#include "kinds/PictureHeader.h"
#include "kinds/linepalette/PchgChanges.h"

class LinePalette {
  public:
    // Loads the registers rows start from; reads nothing of the chunk yet.
    void start(InputWindow& window, const PictureHeader& header);
    // Brings the registers to those of row `row`, which follows the row before. Answers success,
    // IDP_ERR_READ when the host refuses the chunk's bytes, or IDP_ERR_BAD_DATA when they do not
    // hold the row's palette; after a failure, that failure until the next start.
    Result advanceTo(std::int32_t row);
    // The 256 registers as 0x00RRGGBB.
    const std::uint32_t* colours() const { return colours_; }

  private:
    // Records of 16 or more colour words, one for each row (or each pair of rows).
    struct RowRecords {
        std::uint32_t first = 0;  // offset of record 0 in the chunk
        std::uint32_t stride = 0; // bytes from one record to the next
        std::uint32_t count = 0;  // records in the chunk
        std::uint32_t colours = 0;
        bool pairs = false; // one record for each pair of rows
        bool atari = false; // Atari STE colour words, whose nibbles hold their low bit on top
    };

    Result begin();
    Result findLateRast();
    Result change(std::int32_t row);
    RowRecords rowRecords() const;
    void loadRecord(std::int32_t row);

    InputWindow* window_ = nullptr;
    const PictureHeader* header_ = nullptr;
    const std::uint8_t* chunk_ = nullptr; // granted at row 0
    ChunkPlace place_;                    // the chunk the rows use, once found
    bool unchanged_ = false;              // no RAST followed the pixel data: rows keep the map
    RowRecords records_;
    PchgChanges pchg_;
    bool halfBrite_ = false; // values 32 to 63 show registers 0 to 31 at half brightness
    Result failure_;
    std::uint32_t colours_[256] = {};
};
