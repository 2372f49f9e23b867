// Chunk readers of the bitmap family (BMHD, CMAP, CAMG) and the descriptions the walk gives its
// pictures once it reaches their pixel data.
#pragma once

#include "iff/HeaderWalk.h"

IdpResult readBmhd(InputWindow& window, PictureHeader& header, const Chunk& chunk);
IdpResult readCmap(InputWindow& window, PictureHeader& header, const Chunk& chunk);
IdpResult readCamg(InputWindow& window, PictureHeader& header, const Chunk& chunk);

// A HAM picture is described as 4-bit RGB, whatever its planes; then the rows' own palettes
// are chosen. 24 planes with the HAM bit are taken as HAM8; 32, 48 or 64 with it are refused.
IdpResult describeBitmap(PictureHeader& header);
// RGBN and RGB8 keep their colours in run records, 4 or 8 bits a component whatever the BMHD's
// plane count says; both give 8-bit RGB.
IdpResult describeRunRecords(PictureHeader& header);

// BMHD, CMAP and CAMG, for the walk.
extern const ChunkHandlers kBitmapChunks;
