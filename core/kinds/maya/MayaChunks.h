// Chunk readers of Maya IFF pictures ("FOR4 ... CIMG"), whose chunks are padded to 4 bytes.
#pragma once

#include "iff/HeaderWalk.h"
#include "kinds/PictureHeader.h"

// TBHD's compression values: raw tiles and run-length are read; QRL and QR4 are known, not read.
constexpr std::int32_t kQrlTiles = 2;
constexpr std::int32_t kQr4Tiles = 3;

// TBHD: the picture's size, channels, sample size, tile count and compression.
Result readTbhd(InputWindow& window, PictureHeader& header, const Chunk& chunk);

// TBHD, for the walk.
extern const ChunkHandlers kTileChunks;
