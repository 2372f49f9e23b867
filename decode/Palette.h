// The DIB colour table and the colours HAM pixels start from, both from the colour map.
#pragma once

#include <cstdint>

#include "decode/DecodePlan.h"
#include "iff/PictureHeader.h"

// Writes the plan's colour table (RGBQUAD entries) at `entries`, which has room for 256: the
// colour map, its Extra-Half-Brite half, or the grey ramp of an indexed picture without one.
// Answers IDP_ERR_FAIL without writing when there is nothing to write.
IdpResult buildPalette(const PictureHeader& header, const DecodePlan& plan, std::uint8_t* entries);

// The colour map as 0x00RRGGBB for HAM's code-0 pixels; entries past the map are black.
void loadHamColours(const PictureHeader& header, std::uint32_t (&colours)[64]);
