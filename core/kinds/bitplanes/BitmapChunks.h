// Chunk readers of the bitmap family (BMHD, CMAP, CAMG) and the descriptions the walk gives its
// pictures once it reaches their pixel data.
#pragma once

#include "iff/HeaderWalk.h"
#include "kinds/PictureHeader.h"

Result readBmhd(InputWindow& window, PictureHeader& header, const Chunk& chunk);
Result readCmap(InputWindow& window, PictureHeader& header, const Chunk& chunk);
Result readCamg(InputWindow& window, PictureHeader& header, const Chunk& chunk);
// A CMYK colour map (4 bytes an entry, ink amounts), at most 256 entries.
Result readCmyk(InputWindow& window, PictureHeader& header, const Chunk& chunk);

// A CMYK map serves a picture without a CMAP, and a picture without a mode word may be
// Extra-Half-Brite or HAM by its planes and map. A HAM picture is described as 4-bit RGB, whatever
// its planes. 24 planes with the HAM bit are taken as HAM8; 32, 48 or 64 with it are refused.
Result describeBitmap(PictureHeader& header);

// BMHD, CMAP, CAMG and CMYK, for the walk.
extern const ChunkHandlers kBitmapChunks;
