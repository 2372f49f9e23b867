// iffconvert: converts IFF pictures to PNG or BMP files through the Quorvane plug-in, or
// describes them. One source for Windows (the DLL's exports) and Linux (the core library);
// the difference lives in tools/host's calls and platform files and in the PNG encoder.
#include <cstdio>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "tools/host/ChunkSummary.h"
#include "tools/host/LoadedPlugIn.h"
#include "tools/host/Platform.h"
#include "tools/host/Results.h"
#include "tools/iffconvert/Describe.h"
#include "tools/iffconvert/Encode.h"
#include "tools/iffconvert/Options.h"
#include "tools/iffconvert/ProgressBar.h"

namespace {

using convert::Format;
using convert::Options;

// The exit codes of the program. kSomeFailed also covers a plug-in that does not load and an
// output folder that cannot be made; kUsage stands for a command line that cannot be carried out
// as written.
constexpr int kAllDone = 0;
constexpr int kSomeFailed = 1;
constexpr int kUsage = 2;

void report(convert::ProgressBar& bar, const std::string& picture, const std::string& message) {
    // Without this the message would start in the middle of the bar's line.
    bar.clear();
    std::fprintf(stderr, "iffconvert: %s: %s\n", picture.c_str(), message.c_str());
}

// One picture to convert and the file it goes to.
struct Job {
    std::string picture;
    std::string output;
};

// Converts one picture; an empty string, or what went wrong in words.
std::string convertPicture(const host::LoadedPlugIn& plugIn, const Job& job, const Options& options,
                           Format format, convert::ProgressBar& bar) {
    std::vector<std::uint8_t> bytes;
    std::string problem;
    if (!host::readWholeFile(job.picture, bytes, problem))
        return "cannot read it: " + problem;
    // Must come before the next line, which moves the bytes away. The summary is kept to explain a
    // failure to open or decode.
    const host::IffSummary summary = host::summarize(bytes.data(), bytes.size());
    host::Download file(std::move(bytes), options.feed);
    const host::OpenedPicture picture(plugIn, file);
    if (picture.openAnswer() != host::kOk)
        return host::openFailure(picture.openAnswer(), summary);
    host::Facts facts;
    if (const std::int32_t answer = picture.describe(facts); answer != host::kOk)
        return host::decodeFailure(answer);

    host::Page page;
    // Keeps the division in the callback below from dividing by zero.
    const std::int32_t height = facts.height > 0 ? facts.height : 1;
    // Both ways fill the same page, but their callbacks count differently: decodeRows reports the
    // rows ready, decodePage the row it is on, counted from 1. Row 51 of 200 therefore shows as 50
    // / 200, a quarter done. Returning true lets the decode go on.
    const host::Outcome outcome =
        options.rows ? picture.decodeRows(page,
                                          [&](std::int32_t rows) {
                                              bar.advance(double(rows) / height);
                                              return true;
                                          })
                     : picture.decodePage(page, [&](std::int32_t done, std::int32_t total) {
                           bar.advance(double(done - 1) / (total > 0 ? total : 1));
                           return true;
                       });
    // A decode that stopped early ends here, so a partial page is never encoded. What the summary
    // found wrong with the file is added, as it may be the cause.
    if (!outcome.ok())
        return outcome.message() + (summary.problem.empty() ? "" : "; " + summary.problem);

    std::vector<std::uint8_t> encoded;
    if (format == Format::Bmp)
        encoded = convert::bmpFile(page);
    else if (!convert::encodePng(convert::pngPicture(page), encoded, problem))
        return "cannot make the PNG file: " + problem;
    // The output is touched only now, with the whole file encoded in memory; a picture that fails
    // earlier leaves an existing file of that name as it was.
    if (!host::replaceFile(job.output, encoded, problem))
        return "cannot write " + job.output + ": " + problem;
    return {};
}

// Works through the jobs in order and goes on after a failure, which is reported at once and
// counted for the closing line and the exit code.
int convertAll(const host::LoadedPlugIn& plugIn, const std::vector<Job>& jobs,
               const Options& options, Format format, const std::string& folder) {
    convert::ProgressBar bar(!options.quiet && host::isTerminal(stderr), jobs.size());
    // Holds the outputs this run has finished. Only successes enter it, so a picture that failed
    // does not keep a later one of the same name from being written.
    std::set<std::string> written;
    std::size_t failed = 0;
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        const Job& job = jobs[i];
        bar.startPicture(i, job.picture);
        std::string failure;
        // Happens when pictures from different folders share a name: a/sky.iff and b/sky.iff both
        // go to the same file in the output folder. The first one converted keeps it.
        if (written.count(job.output) != 0) {
            failure = "another picture of this name was written to " + job.output +
                      " already; convert it into another folder";
        } else if (host::sameFile(job.picture, job.output)) {
            // Converting would replace the source with its own conversion.
            failure = "its output " + job.output + " is the picture itself";
        } else {
            // Running out of memory on one huge picture costs only that picture; its buffers are
            // freed as the exception unwinds, and the next job starts afresh.
            try {
                failure = convertPicture(plugIn, job, options, format, bar);
            } catch (const std::bad_alloc&) {
                failure = "not enough memory to convert it";
            }
        }
        if (failure.empty()) {
            written.insert(job.output);
        } else {
            report(bar, job.picture, failure);
            ++failed;
        }
    }
    bar.clear();
    // A single picture needs no tally: it either failed with a message of its own or succeeded
    // silently.
    if (jobs.size() > 1 && !options.quiet) {
        const std::string into = folder.empty() ? "" : " into " + folder;
        if (failed == 0)
            std::fprintf(stderr, "iffconvert: converted all %zu pictures%s\n", jobs.size(),
                         into.c_str());
        else
            std::fprintf(stderr, "iffconvert: converted %zu of %zu pictures%s; %zu failed\n",
                         jobs.size() - failed, jobs.size(), into.c_str(), failed);
    }
    return failed == 0 ? kAllDone : kSomeFailed;
}

// Gathers what can be learned without decoding any rows. Each stage fills in its part of the
// description, so a file that was read but could not be opened still carries its chunk summary
// along with the failure.
convert::Description describePicture(const host::LoadedPlugIn& plugIn, const std::string& path,
                                     std::uint32_t feed) {
    convert::Description d;
    d.file = path;
    std::vector<std::uint8_t> bytes;
    std::string problem;
    if (!host::readWholeFile(path, bytes, problem)) {
        d.failure = "cannot read it: " + problem;
        return d;
    }
    d.read = true;
    d.summary = host::summarize(bytes.data(), bytes.size());
    host::Download file(std::move(bytes), feed);
    const host::OpenedPicture picture(plugIn, file);
    d.answer = picture.openAnswer();
    // From here d.answer is the first answer that was not kOk, or kOk when both calls succeeded.
    if (d.answer == host::kOk)
        d.answer = picture.describe(d.facts);
    d.opened = d.answer == host::kOk;
    // The two calls have separate wordings for their codes, so the open answer is asked again to
    // learn which of them failed.
    if (!d.opened)
        d.failure = picture.openAnswer() != host::kOk ? host::openFailure(d.answer, d.summary)
                                                      : host::decodeFailure(d.answer);
    return d;
}

int describeAll(const host::LoadedPlugIn& plugIn, const Options& options) {
    // report() wants a bar to clear; this one is never shown, so clearing it does nothing.
    convert::ProgressBar quiet(false, 0);
    convert::Json json;
    // The array is built for both tasks but printed only for Json, after the last picture, so that
    // standard output receives one complete document.
    json.beginArray();
    bool anyFailed = false;
    for (std::size_t i = 0; i < options.pictures.size(); ++i) {
        const std::string& path = options.pictures[i];
        convert::Description d;
        try {
            d = describePicture(plugIn, path, options.feed);
        } catch (const std::bad_alloc&) {
            // The assignment above never took place, so d is still empty and needs at least its
            // path for the JSON entry.
            d.file = path;
            d.failure = "not enough memory to read it";
        }
        if (!d.failure.empty()) {
            report(quiet, path, d.failure);
            anyFailed = true;
        }
        if (options.task == convert::Task::Json)
            convert::addJson(json, d);
        else if (d.read)
            std::fputs(((i == 0 ? "" : "\n") + convert::infoText(d)).c_str(), stdout);
    }
    json.endArray();
    if (options.task == convert::Task::Json)
        std::fputs(json.text().c_str(), stdout);
    return anyFailed ? kSomeFailed : kAllDone;
}

// Returns the exit code so that callers can report and leave in one statement.
int usageError(const std::string& error) {
    std::fprintf(stderr, "iffconvert: %s\nTry 'iffconvert --help' for more.\n", error.c_str());
    return kUsage;
}

// The pictures and where each goes: into a folder (-o, or an existing folder as OUT), or the
// one named file.
int plan(Options& options, std::vector<Job>& jobs, Format& format, std::string& folder) {
    // -o takes precedence; OUT is looked at only when no folder was given. An empty `folder` from
    // here on means one named output file.
    folder = options.folder;
    if (folder.empty() && host::pathKind(options.output) == host::PathKind::Folder)
        folder = options.output;
    format = options.format;
    if (!folder.empty()) {
        // A folder's name says nothing about the format, so PNG is the default here.
        if (format == Format::FromName)
            format = Format::Png;
        std::string problem;
        if (!host::makeFolders(folder, problem)) {
            std::fprintf(stderr, "iffconvert: cannot make the folder %s: %s\n", folder.c_str(),
                         problem.c_str());
            return kSomeFailed;
        }
        // Only the base name is kept, so pictures from several folders end up side by side and may
        // collide; convertAll() checks for that.
        for (const std::string& picture : options.pictures)
            jobs.push_back({picture, host::joinPath(folder, convert::outputName(
                                                                host::baseName(picture), format))});
        return kAllDone;
    }
    // An explicit format wins over the extension, so OUT may then have any name.
    if (format == Format::FromName)
        format = convert::formatOfName(options.output);
    if (format == Format::FromName)
        return usageError("cannot tell the format from the name " + options.output +
                          ": end it in .png or .bmp, or give --format");
    // Needs at least one picture in the list, and uses only the first.
    jobs.push_back({options.pictures.front(), options.output});
    return kAllDone;
}

} // namespace

int main(int argc, char** argv) {
    const host::ConsoleSetup console;
    convert::Parsed parsed = convert::parseArguments(host::programArguments(argc, argv));
    if (!parsed.error.empty())
        return usageError(parsed.error);
    Options& options = parsed.options;
    // Answered before the plug-in is loaded, so that help is available even where loading fails.
    if (options.task == convert::Task::Help) {
        std::fputs(convert::kUsage, stdout);
        return kAllDone;
    }

    host::LoadedPlugIn plugIn;
    std::string problem;
    if (!plugIn.load(problem)) {
        std::fprintf(stderr, "iffconvert: %s\n", problem.c_str());
        return kSomeFailed;
    }
    // Comes after loading because it prints the plug-in's name; an empty name means the core is
    // linked in.
    if (options.task == convert::Task::Version) {
        const std::string name = plugIn.name();
        std::printf("iffconvert %s\nplug-in: %s\n", QUORVANE_VERSION,
                    name.empty() ? "the Quorvane core, built in" : name.c_str());
        return kAllDone;
    }
    // Info and Json are the tasks left, and both only describe, so no output is planned for them.
    if (options.task != convert::Task::Convert)
        return describeAll(plugIn, options);

    std::vector<Job> jobs;
    Format format = Format::FromName;
    std::string folder;
    if (const int status = plan(options, jobs, format, folder); status != kAllDone)
        return status;
    return convertAll(plugIn, jobs, options, format, folder);
}
