// The alpha of bitplane and chunky pictures: a mask plane (masking 1), a transparent colour
// (masking 2, and the lasso of masking 3 taken the same way), and the alpha planes of 32- and
// 64-plane true colour. Straight alpha throughout: the colours are shown as stored.
#pragma once

#include <cstddef>
#include <cstdint>

#include "decode/DecodePlan.h"
#include "kinds/PictureHeader.h"

// The alpha kind of a bitplane picture whose source keeps the first `planesHeld` planes of the
// row it converted last: what lies beyond them (a mask plane a source does not read) adds none.
std::int32_t bitplaneAlphaKind(const PictureHeader& header, const DecodePlan& plan,
                               std::int32_t planesHeld);

// One row's alpha, header.info.width bytes, from its planes (plane k at planes + k * stride),
// for a picture bitplaneAlphaKind gave alpha with the same `planesHeld`.
void planeRowAlpha(const PictureHeader& header, const DecodePlan& plan, std::int32_t planesHeld,
                   const std::uint8_t* planes, std::size_t stride, std::uint8_t* alpha);

// The alpha kind of a chunky (PBM) picture: its mask plane row after the bytes, or its
// transparent colour.
std::int32_t chunkyAlphaKind(const PictureHeader& header);

// One chunky row's alpha from its stored row: a byte a pixel (indices or HAM codes), padded to
// an even count, then the mask plane row when there is one.
void chunkyRowAlpha(const PictureHeader& header, const std::uint8_t* stored, std::uint8_t* alpha);
