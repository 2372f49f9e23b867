// One picture through the pipeline: read, opened through the plug-in, decoded (whole or row
// by row), encoded as PNG or BMP with what the file says of itself, and written under a
// temporary name that is renamed into place. And the description --info and --json give.
#pragma once

#include <cstddef>
#include <mutex>
#include <string>

#include "common/LoadedPlugIn.h"
#include "iffconvert/Batch.h"
#include "iffconvert/Describe.h"
#include "iffconvert/Options.h"
#include "iffconvert/ProgressBar.h"

namespace convert {

// What the batch's workers share: the output folders are made by the first picture written
// into each, one at a time.
struct Batch {
    const host::LoadedPlugIn& plugIn;
    const Options& options;
    Format format;
    ProgressBar& bar;
    bool makesFolders; // converting into a folder, which need not exist yet
    std::mutex folders;
};

enum class Fate {
    Written,     // the file is in place (with --partial perhaps from a damaged picture)
    Skipped,     // --no-clobber kept the file there
    Failed,      // nothing written, for the reason given
    Interrupted, // stopped by an interrupt before its file was in place
};

struct Converted {
    Fate fate = Fate::Failed;
    std::string message; // why it failed or was skipped; with --partial the damage
    bool failed() const { return fate == Fate::Failed || !message.empty(); }
};

Converted convertPicture(const Job& job, Batch& batch, std::size_t slot);

// The plug-in's and the host's own description of the picture at `path`.
Description describePicture(const host::LoadedPlugIn& plugIn, const std::string& path,
                            std::uint32_t feed);

} // namespace convert
