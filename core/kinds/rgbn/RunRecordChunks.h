// The bitmap header of RGBN and RGB8 pictures and the description the walk gives them once it
// reaches their pixel data.
#pragma once

#include <cstdint>

#include "iff/HeaderWalk.h"
#include "kinds/PictureHeader.h"

// The BMHD compression of run records, which only RGBN and RGB8 store.
constexpr std::int32_t kRunRecords = 4;

// A BMHD read as every bitmap picture's, run records among the codings it may name.
Result readRunRecordBmhd(InputWindow& window, PictureHeader& header, const Chunk& chunk);

// RGBN and RGB8 keep their colours in run records, 4 or 8 bits a component whatever the BMHD's
// plane count says; both give 8-bit RGB.
Result describeRunRecords(PictureHeader& header);

// BMHD for RGBN and RGB8, ahead of the bitmap family's readers.
extern const ChunkHandlers kRunRecordChunks;
