// Bitplane pictures whose planes are neither an index of up to 8 bits nor 24/32 planes of 8-bit
// or 48/64 of 16-bit true colour: the DCOL chunk that states direct colour, and which of the
// wide readings a picture takes.
#pragma once

#include "iff/HeaderWalk.h"
#include "kinds/PictureHeader.h"

// DCOL: bits of red, green and blue, one byte each (a fourth, padding, is not read).
Result readDcol(InputWindow& window, PictureHeader& header, const Chunk& chunk);

// Once the walk has reached the pixel data. A DCOL makes the planes direct colour whatever their
// count (its bits are checked by the plan); without one, 9 to 16 planes index a colour map when
// the picture has one, a multiple of three planes from 9 to 45 (but 24) is direct colour of
// equal bits, and other counts from 9 to 16 are grey. All of them are described as 8-bit RGB.
// HAM pictures and chunky ones are left as they are.
void describeWidePlanes(PictureHeader& header);
