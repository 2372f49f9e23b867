// What a bitmap header (BMHD), CAMG, DCOL and CMYK say of a bitplane or chunky picture.
#pragma once

#include <cstdint>

#include "kinds/planes/HamMode.h"

// The display mode word of a CAMG chunk, and the modes the decoder reads from it.
struct ViewMode {
    ViewMode() = default;
    explicit ViewMode(std::uint32_t camg)
        : word(camg), lace((camg & 0x4) != 0), halfBrite((camg & 0x80) != 0),
          ham((camg & 0x800) != 0) {}
    std::uint32_t word = 0;
    bool lace = false;      // interlaced: two rows share a line's palette
    bool halfBrite = false; // Extra-Half-Brite
    bool ham = false;       // hold-and-modify
};

// How the planes of a bitplane picture hold colour where they are neither an index of up to 8
// bits nor 24/32 planes of 8-bit or 48/64 of 16-bit true colour.
enum class WidePlanes : std::int32_t {
    None,
    Direct, // red, green, blue of componentBits each, every component lowest plane first
    Mapped, // 9 to 16 planes: an index into a colour map of up to 65536 entries
    Grey,   // 9 to 16 planes without a colour map: a grey level
};

// A CMYK chunk's entries in the host's buffer: cyan, magenta, yellow and black ink, a byte each.
struct CmykMap {
    const std::uint8_t* data = nullptr;
    std::uint32_t count = 0;
};

struct BitmapHeader {
    std::int32_t planes = 0;      // the plane count, the mask plane not included
    std::int32_t masking = 0;     // 0 none, 1 mask plane, 2 transparent colour, 3 lasso
    std::int32_t compression = 0; // 0 none, 1 ByteRun1, 2 vertical runs (VDAT), 4 run records
    // A compression the group's own family reads besides ByteRun1, set by its BMHD reader.
    std::int32_t familyCompression = 0;
    std::int32_t transparentColour = 0;
    std::int32_t maskPlane = 0;  // 1 when a mask plane follows the colour planes
    std::int32_t bodyPlanes = 0; // stored planes: colour planes plus the mask plane
    // Bitplane true colour: bits of each of red, green, blue (and alpha, never shown): 8 for 24
    // and 32 planes, 16 for 48 and 64; 0 for every other plane count.
    std::int32_t channelBits = 0;
    bool dcolFound = false;        // a DCOL chunk gave the bits of red, green and blue
    std::int32_t dcolBits[3] = {}; // as DCOL gives them
    WidePlanes wide = WidePlanes::None;
    std::int32_t componentBits[3] = {}; // Direct: bits of red, green and blue, 1 to 16 each
    ViewMode viewMode;
    bool modeFound = false; // a CAMG chunk gave the mode word
    HamMode ham = HamMode::None;
    // A CMYK colour map, used when there is no CMAP: its entries converted to RGB triples,
    // which the description's colour map then points at.
    CmykMap cmyk;
    std::uint8_t cmykColours[3 * 256] = {};
};
