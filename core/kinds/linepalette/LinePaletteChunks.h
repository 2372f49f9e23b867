// Readers of the chunks that give rows palettes of their own (PCHG, RAST, SHAM, CTBL, BEAM) for
// the header walk, and the choice among them once the walk has reached the pixel data.
#pragma once

#include "iff/HeaderWalk.h"
#include "kinds/PictureHeader.h"

// Each records where the first chunk of its kind lies; PCHG also reads its header.
Result readPchg(InputWindow& window, PictureHeader& header, const Chunk& chunk);
Result readRast(InputWindow& window, PictureHeader& header, const Chunk& chunk);
Result readSham(InputWindow& window, PictureHeader& header, const Chunk& chunk);
Result readCtbl(InputWindow& window, PictureHeader& header, const Chunk& chunk);
Result readBeam(InputWindow& window, PictureHeader& header, const Chunk& chunk);

// Picks the chunk the rows of an indexed or HAM picture use: the first usable one in the order
// PCHG, RAST, SHAM, CTBL, BEAM. An indexed picture that has one is described as 24-bit colour.
void chooseLinePalette(PictureHeader& header);

// PCHG, RAST, SHAM, CTBL and BEAM, for the walk.
extern const ChunkHandlers kLinePaletteChunks;
