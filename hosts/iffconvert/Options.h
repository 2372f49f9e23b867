// iffconvert's command line: what to do, to which pictures, and where the results go.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "iffconvert/PngWriter.h"

namespace convert {

enum class Task { Convert, Info, Json, Help, Version };
enum class Format { FromName, Png, Bmp };
// What becomes of an animation's frames: one animated PNG (a BMP holds the first frame), a
// file for each, one frame, or the first as a still picture.
enum class Frames { Animated, Each, One, First };

struct Options {
    Task task = Task::Convert;
    bool rows = false;      // decode row by row rather than the whole page
    std::uint32_t feed = 0; // bytes granted a request; 0 the whole file at once
    Format format = Format::FromName;
    bool quiet = false;
    bool squarePixels = false; // resample so that each pixel is square
    bool partial = false;      // write the rows a damaged picture had before the damage
    bool noClobber = false;    // leave files that exist as they are
    bool recursive = false;    // folders among the pictures stand for the pictures inside
    std::uint32_t threads = 1; // pictures converted at once
    PngCompression compression = PngCompression::Default;
    Frames frames = Frames::Animated;
    std::uint32_t frame = 0;             // --frame N: the frame, counted from 1
    std::uint32_t cycleMilliseconds = 0; // --cycle: how long the colour cycling written lasts
    std::string folder;                  // -o DIR; empty when an output file is named
    std::string output;                  // PICTURE OUT: the output file
    std::vector<std::string> pictures;
};

// The options, or an empty `error` and a sentence saying what is wrong with the command line.
struct Parsed {
    Options options;
    std::string error;
};

Parsed parseArguments(const std::vector<std::string>& arguments);

// The format `name`'s extension asks for (".png", ".bmp", in any case), or FromName for none.
Format formatOfName(const std::string& name);

// The output file for `picture` in a folder: its name with the extension the format takes.
std::string outputName(const std::string& pictureName, Format format);

// The help, made from the table of options that parsing reads.
std::string usage();

} // namespace convert
