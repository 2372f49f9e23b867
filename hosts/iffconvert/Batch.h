// A conversion planned before any picture is read: the pictures the arguments stand for, the
// file each goes to, and the ones refused because writing them would lose a file of the user's.
#pragma once

#include <string>
#include <vector>

#include "iffconvert/Options.h"

namespace convert {

// The program's exit status.
enum Status : int { kAllDone = 0, kSomeFailed = 1, kUsage = 2, kInterrupted = 130 };

// One picture to convert, the file it goes to, and why it is not converted when that is known
// before it is read.
struct Job {
    std::string picture;
    std::string output;
    std::string refusal;
};

struct Plan {
    Status status = kAllDone;          // kAllDone when the jobs are to be run
    std::string usageError;            // with kUsage: what is wrong with the command line
    std::vector<std::string> problems; // lines to report, each "name: what is wrong"
    Format format = Format::Png;
    std::string folder; // the output folder; empty when one file is named
    std::vector<Job> jobs;
};

// The pictures and where each goes: into a folder (-o, or an existing folder as OUT), or the
// one named file.
Plan plan(const Options& options);

// Why `output` may not be written in place of what is there for `format`, or empty: a folder,
// or a file that is not of that format, is a user's file this command did not make.
std::string outputRefusal(const std::string& output, Format format);

} // namespace convert
