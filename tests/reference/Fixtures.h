// The reference pictures: each family's cases as files with the pixels they must decode to, and
// the other decoders that read them as the plug-in must.
#pragma once

#include <string>
#include <vector>

#include "support/AnimFixtures.h"
#include "support/IffBuilder.h"

namespace fixtures {

struct Fixture {
    std::string name;
    std::string kind; // with the DIB bits, groups the pictures for the BMP readers' check
    int dibBits = 24;
    // Other decoders to compare with beside the worked-out pixels, comma-separated, or "-";
    // "DECODER:MATCH" compares only part of each pixel.
    std::string references;
    iff::Bytes file;
    int width = 0;
    int height = 0;
    std::vector<iff::Rgb> pixels; // worked out from the values put into the file
    iff::Bytes loads;             // HAM: one byte a pixel, 1 where its code loads a map entry
};

std::vector<Fixture> ilbmFixtures();
std::vector<Fixture> planeFixtures();
std::vector<Fixture> trueColourFixtures();
std::vector<Fixture> linePaletteFixtures();

} // namespace fixtures
