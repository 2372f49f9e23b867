// What the chunks of a DEEP or TVPaint picture say beyond the size DGBL and DLOC give.
#pragma once

#include <cstdint>

// One element of a DEEP pixel as DPEL lists it: what it holds and how many bits it takes.
struct DeepElement {
    std::uint16_t type = 0; // 1 red, 2 green, 3 blue, 4 alpha, 17 premultiplied alpha, ...
    std::uint16_t depth = 0;
};

struct DeepHeader {
    std::int32_t compression = 0; // as DGBL gives it: 0 none, 1 run-length, 5 TVDC
    static constexpr std::uint32_t kMaxElements = 8;
    bool elementsFound = false;     // a DPEL chunk that fits its size was read
    std::uint32_t elementCount = 0; // as DPEL says; only the first kMaxElements are kept
    DeepElement elements[kMaxElements];
    bool located = false; // a DLOC chunk gave the size of the pixel data, overriding DGBL's
    std::int32_t locatedWidth = 0, locatedHeight = 0;
    bool deltasFound = false;      // a TVDC chunk of at least 32 bytes was read
    std::uint16_t deltas[16] = {}; // the TVDC table: 0 starts a repeat, others add their low byte
};
