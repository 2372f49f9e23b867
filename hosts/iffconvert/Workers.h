// A planned batch run on the threads -j asks for, each picture through its own plug-in handle,
// with one progress bar, a line for each failure and skip, and a summary; and the pictures
// described for --info and --json.
#pragma once

#include <cstddef>
#include <string>

#include "common/LoadedPlugIn.h"
#include "iffconvert/Batch.h"
#include "iffconvert/Options.h"

namespace convert {

Status convertAll(const host::LoadedPlugIn& plugIn, const Plan& plan, const Options& options);

Status describeAll(const host::LoadedPlugIn& plugIn, const Options& options);

// What the batch came to, counted by what became of each picture.
struct Tally {
    std::size_t pictures = 0;
    std::size_t converted = 0; // written whole
    std::size_t written = 0;   // in place, with --partial from damaged pictures too
    std::size_t skipped = 0;
    std::size_t failed = 0;
};

// The summary after a batch of more than one ("converted 3 of 5 pictures into out; 1 skipped;
// 1 failed"), and what an interrupt left ("interrupted: 3 of 5 pictures written into out; 2
// not written"), without the program's name.
std::string summary(const Tally& tally, const std::string& folder);
std::string interruption(const Tally& tally, const Plan& plan);

} // namespace convert
