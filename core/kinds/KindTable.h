// The kind table: every way of storing pixels the plug-in reads, tried in order.
#pragma once

#include <cstddef>

#include "decode/DecodePlan.h"
#include "iff/HeaderWalk.h"
#include "kinds/PictureHeader.h"

// The plan for the described picture: IDP_OK, IDP_ERR_UNSUPPORTED for a picture no kind reads,
// IDP_ERR_BAD_DATA for sizes that cannot be decoded.
Result planDecode(const PictureHeader& header, DecodePlan& plan);

// The kind table in the order planDecode tries it: entry `index`, or null past the last.
const PixelKind* pixelKindAt(std::size_t index);

// The group types the plug-in reads, with their families' chunk readers, for the walk.
const WalkTable& walkTable();
