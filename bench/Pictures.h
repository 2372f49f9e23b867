// The benchmark's pictures, made once per run: one scene (bench/Scene.h) stored as every kind
// the plug-in reads, in each of the ways the kind stores its pixels.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "support/IffBuilder.h"

namespace bench {

// Palette indices (one byte a pixel) or red, green, blue (three), top row first.
struct Pixels {
    bool rgb = false;
    int width = 0, height = 0;
    std::vector<std::uint8_t> bytes;
};

// Direct: red, green and blue of a third of the planes each, lowest plane first.
enum class Colour { Indexed, HalfBrite, Ham, TrueColour, Direct };

// One way a kind stores its pixels: the name the table prints, and the code its header gives
// (the compression, or for CD-i the image model).
struct Packing {
    const char* name;
    int code;
};

struct Kind;

// A writer's picture: the file, and the pixels it must decode to when the writer knows them
// exactly (empty otherwise, as for HAM, where decoders may fill low bits differently).
struct Made {
    iff::Bytes file;
    Pixels intended;
};

using Writer = Made (*)(const Kind& kind, const Packing& packing, int size);

// The writers, one for each way of storing pixels (bench/Writers.cpp).
Made bitplanes(const Kind& kind, const Packing& packing, int size);        // ILBM and PBM
Made animFrame(const Kind& kind, const Packing& packing, int size);        // ANIM of ILBMs
Made contiguousPlanes(const Kind& kind, const Packing& packing, int size); // ACBM
Made runRecords(const Kind& kind, const Packing& packing, int size);       // RGBN and RGB8
Made deepPixels(const Kind& kind, const Packing& packing, int size);       // DEEP and TVPP
Made mayaTiles(const Kind& kind, const Packing& packing, int size);
Made rgfxPixels(const Kind& kind, const Packing& packing, int size);
Made cdiImage(const Kind& kind, const Packing& packing, int size);

// One line a kind: adding a kind to the benchmark is adding its line here (and, if it stores
// its pixels a new way, a writer beside the others).
struct Kind {
    const char* name;
    const char* group; // the FORM type
    Writer write;
    int planes;          // bitplanes, or stored bits a pixel
    Colour colour;       // what the bitplanes hold; the writers of other kinds go by their packings
    Packing packings[3]; // those timed; the unused ones have no name
};

constexpr Packing kPlain{"plain", 0}, kByteRun1{"ByteRun1", 1};

inline const Kind kKinds[] = {
    {"1 plane", "ILBM", bitplanes, 1, Colour::Indexed, {kPlain, kByteRun1}},
    {"4 planes", "ILBM", bitplanes, 4, Colour::Indexed, {kPlain, kByteRun1, {"VDAT", 2}}},
    {"8 planes", "ILBM", bitplanes, 8, Colour::Indexed, {kPlain, kByteRun1}},
    {"EHB", "ILBM", bitplanes, 6, Colour::HalfBrite, {kPlain, kByteRun1}},
    {"HAM6", "ILBM", bitplanes, 6, Colour::Ham, {kPlain, kByteRun1}},
    {"HAM8", "ILBM", bitplanes, 8, Colour::Ham, {kPlain, kByteRun1}},
    {"24 planes", "ILBM", bitplanes, 24, Colour::TrueColour, {kPlain, kByteRun1}},
    {"27 planes", "ILBM", bitplanes, 27, Colour::Direct, {kPlain, kByteRun1}},
    {"PBM", "PBM ", bitplanes, 8, Colour::Indexed, {kPlain, kByteRun1}},
    {"ANIM first frame", "ILBM", animFrame, 8, Colour::Indexed, {kByteRun1}},
    {"ACBM 8 planes", "ACBM", contiguousPlanes, 8, Colour::Indexed, {kPlain}},
    {"RGBN", "RGBN", runRecords, 13, Colour::TrueColour, {{"run records", 4}}},
    {"RGB8", "RGB8", runRecords, 25, Colour::TrueColour, {{"run records", 4}}},
    {"DEEP RGBA", "DEEP", deepPixels, 32, Colour::TrueColour, {kPlain, {"runs", 1}, {"TVDC", 5}}},
    {"DEEP grey", "DEEP", deepPixels, 8, Colour::TrueColour, {kPlain, {"runs", 1}, {"TVDC", 5}}},
    {"TVPaint", "TVPP", deepPixels, 32, Colour::TrueColour, {{"runs", 1}}},
    {"Maya RGB", "CIMG", mayaTiles, 24, Colour::TrueColour, {{"raw", 0}, {"RLE", 1}}},
    {"Maya RGBA", "CIMG", mayaTiles, 32, Colour::TrueColour, {{"raw", 0}, {"RLE", 1}}},
    {"RGFX 24-bit", "RGFX", rgfxPixels, 24, Colour::TrueColour, {kPlain, {"zlib", 2}}},
    {"CD-i", "IMAG", cdiImage, 8, Colour::Indexed, {{"CLUT8", 4}, {"RL7", 8}, {"DYUV", 3}}},
};

struct Picture {
    std::string name; // kind and packing, as the table prints them
    const Kind* kind;
    int width, height;
    iff::Bytes file;
    Pixels intended; // empty when the writer cannot say exactly
};

inline Picture makePicture(const Kind& kind, const Packing& packing, int size) {
    Made made = kind.write(kind, packing, size);
    return {std::string(kind.name) + ", " + packing.name,
            &kind,
            size,
            size,
            std::move(made.file),
            std::move(made.intended)};
}

} // namespace bench
