// What --info and --json say of a picture: the plug-in's description joined with the host's
// own reading of the file's chunks.
#pragma once

#include <nlohmann/json.hpp>

#include <string>

#include "common/AnimChunks.h"
#include "common/ChunkSummary.h"
#include "common/ColourCycling.h"
#include "common/LoadedPlugIn.h"

namespace convert {

struct Description {
    std::string file;
    bool read = false;   // the file's bytes were had
    std::string failure; // why the picture could not be read or opened, or empty
    host::IffSummary summary;
    bool opened = false;     // the plug-in opened it and described it
    std::int32_t answer = 0; // the plug-in's answer when it did not
    host::Facts facts;
    std::int32_t alphaKind = 0;       // IDP_GetAlphaKind's answer, once opened
    std::int32_t frames = 1;          // the plug-in's frame extension, once opened
    std::int32_t loopFrames = 1;      // one turn of the loop
    std::vector<std::int32_t> delays; // milliseconds, each frame's
    host::AnimChunks anim;            // the host's reading of the frame headers
    host::ColourRanges ranges;
    std::vector<bool> rangeCycles; // which of them cycle over the picture's palette
};

// The readable block, one line a fact, starting with the file's name.
std::string infoText(const Description& d);
// One object of the --json array, its members in the order they are written.
nlohmann::ordered_json describeJson(const Description& d);

} // namespace convert
