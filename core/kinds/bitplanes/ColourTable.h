// The DIB colour table and the colours rows start from, both from the colour map, with the
// bitplane family's Extra-Half-Brite halves and HAM's base colours.
#pragma once

#include <cstdint>

#include "decode/DecodePlan.h"
#include "decode/Palette.h"
#include "kinds/PictureHeader.h"

// Whether the picture is shown in Extra-Half-Brite mode: 6 planes whose values 32 to 63 show
// registers 0 to 31 at half brightness.
bool showsHalfBrite(const PictureHeader& header);

inline std::uint32_t halfBright(std::uint32_t rgb) { return (rgb >> 1) & 0x7F7F7Fu; }

// Entries of the colour map together with its Extra-Half-Brite half, if it has one.
std::int32_t colourMapEntries(const PictureHeader& header);

// Writes the plan's colour table (RGBQUAD entries) at `entries`, which has room for 256: the
// colour map, its Extra-Half-Brite half, or the grey ramp of an indexed picture without one.
// Answers IDP_ERR_FAIL without writing when there is nothing to write.
Result buildPalette(const PictureHeader& header, const DecodePlan& plan, std::uint8_t* entries);

// The colours of the registers rows start from, as 0x00RRGGBB, black past the picture's own:
// for HAM the colour map, for an indexed picture its colour table as buildPalette writes it.
void loadStartColours(const PictureHeader& header, std::uint32_t (&colours)[256]);
