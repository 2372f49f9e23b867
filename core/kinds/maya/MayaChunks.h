// Chunk readers of Maya IFF pictures ("FOR4 ... CIMG"), whose chunks are padded to 4 bytes.
#pragma once

#include "iff/HeaderWalk.h"
#include "kinds/PictureHeader.h"

// TBHD: the picture's size, channels, sample size, tile count and compression.
IdpResult readTbhd(InputWindow& window, PictureHeader& header, const Chunk& chunk);

// TBHD, for the walk.
extern const ChunkHandlers kTileChunks;
