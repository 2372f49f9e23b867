// Chunk readers of DEEP and TVPaint pictures (DGBL, DPEL, DLOC, TVDC) and the description the
// walk gives such a picture once it reaches the first DBOD.
#pragma once

#include "iff/HeaderWalk.h"
#include "kinds/PictureHeader.h"

Result readDgbl(InputWindow& window, PictureHeader& header, const Chunk& chunk);
Result readDpel(InputWindow& window, PictureHeader& header, const Chunk& chunk);
Result readDloc(InputWindow& window, PictureHeader& header, const Chunk& chunk);
Result readTvdc(InputWindow& window, PictureHeader& header, const Chunk& chunk);

// 8-bit RGB of the DLOC size when there is one, else of the DGBL size. The element layout is
// checked by the decode plan, so that a layout no kind reads still opens and answers why.
Result describeDeep(PictureHeader& header);

// DGBL, DPEL, DLOC and TVDC, for the walk.
extern const ChunkHandlers kDeepChunks;
