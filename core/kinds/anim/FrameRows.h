// Rows of a composed frame: its planes (or PBM bytes) turned into DIB rows by the conversion a
// still picture of the same planes takes, HAM, Extra-Half-Brite, masks and per-line palettes
// included.
#pragma once

#include "decode/RowSource.h"
#include "kinds/anim/DeltaOps.h"

// A row source over `frame`, which stays in place while the rows are produced; null when memory
// runs out.
RowSource* createFrameRows(InputWindow& window, const PictureHeader& header, const DecodePlan& plan,
                           const FrameBitmap& frame);
