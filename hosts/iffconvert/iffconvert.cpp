// iffconvert: converts IFF pictures to PNG or BMP files through the Quorvane plug-in, or
// describes them. One source for Windows (the DLL's exports) and Linux (the core library);
// the difference lives in the common host code's calls and platform files and in the PNG encoder.
// Its logic is in the converter's library; this wires it to the command line.
#include <cstdio>
#include <string>

#include "common/LoadedPlugIn.h"
#include "common/Platform.h"
#include "iffconvert/Batch.h"
#include "iffconvert/Options.h"
#include "iffconvert/Workers.h"

namespace {

int usageError(const std::string& error) {
    std::fprintf(stderr, "iffconvert: %s\nTry 'iffconvert --help' for more.\n", error.c_str());
    return convert::kUsage;
}

int run(const convert::Options& options) {
    host::LoadedPlugIn plugIn;
    std::string problem;
    if (!plugIn.load(problem)) {
        std::fprintf(stderr, "iffconvert: %s\n", problem.c_str());
        return convert::kSomeFailed;
    }
    if (options.task == convert::Task::Version) {
        std::printf("iffconvert %s (Quorvane)\nplug-in: %s\n", QUORVANE_VERSION,
                    plugIn.identity().c_str());
        return convert::kAllDone;
    }
    if (options.task != convert::Task::Convert)
        return convert::describeAll(plugIn, options);
    const convert::Plan plan = convert::plan(options);
    if (plan.status == convert::kUsage)
        return usageError(plan.usageError);
    if (plan.status == convert::kInterrupted) {
        std::fputs("iffconvert: interrupted while gathering the pictures; nothing was written\n",
                   stderr);
        return plan.status;
    }
    if (plan.status != convert::kAllDone) {
        for (const std::string& line : plan.problems)
            std::fprintf(stderr, "iffconvert: %s\n", line.c_str());
        return plan.status;
    }
    return convert::convertAll(plugIn, plan, options);
}

} // namespace

int main(int argc, char** argv) {
    const host::ConsoleSetup console;
    host::catchInterrupts();
    const convert::Parsed parsed = convert::parseArguments(host::programArguments(argc, argv));
    if (!parsed.error.empty())
        return usageError(parsed.error);
    if (parsed.options.task == convert::Task::Help) {
        std::fputs(convert::usage().c_str(), stdout);
        return convert::kAllDone;
    }
    return run(parsed.options);
}
