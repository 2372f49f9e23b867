// iffconvert: converts IFF pictures to PNG or BMP files through the Quorvane plug-in, or
// describes them. One source for Windows (the DLL's exports) and Linux (the core library);
// the difference lives in the common host code's calls and platform files and in the PNG encoder.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <new>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "common/ChunkSummary.h"
#include "common/LoadedPlugIn.h"
#include "common/PictureNames.h"
#include "common/PixelShape.h"
#include "common/Platform.h"
#include "common/Results.h"
#include "iffconvert/Describe.h"
#include "iffconvert/Encode.h"
#include "iffconvert/Lasso.h"
#include "iffconvert/Options.h"
#include "iffconvert/PngChunks.h"
#include "iffconvert/ProgressBar.h"

namespace {

using convert::Format;
using convert::Options;

constexpr int kAllDone = 0;
constexpr int kSomeFailed = 1;
constexpr int kUsage = 2;

constexpr int kInterrupted = 130;

void report(convert::ProgressBar& bar, const std::string& picture, const std::string& message) {
    bar.say("iffconvert: " + picture + ": " + message + "\n");
}

// One picture to convert, the file it goes to, and why it is not converted when that is known
// before it is read.
struct Job {
    std::string picture;
    std::string output;
    std::string refusal;
};

// What the batch's workers share: the output folders are made by the first picture written
// into each, one at a time.
struct Batch {
    const host::LoadedPlugIn& plugIn;
    const Options& options;
    Format format;
    convert::ProgressBar& bar;
    bool makesFolders; // converting into a folder, which need not exist yet
    std::mutex folders;
};

// The page decoded, whole or row by row; pictures with alpha row by row, as only that way
// gives their alpha.
host::Outcome decode(const host::OpenedPicture& picture, const host::Facts& facts, host::Page& page,
                     Batch& batch, std::size_t slot) {
    const bool rows = batch.options.rows || picture.alphaKind() != host::kAlphaNone;
    const std::int32_t height = facts.height > 0 ? facts.height : 1;
    if (rows)
        return picture.decodeRows(
            page,
            [&](std::int32_t done) {
                batch.bar.advance(slot, double(done) / height);
                return !host::interrupted();
            },
            true);
    return picture.decodePage(page, [&](std::int32_t done, std::int32_t total) {
        batch.bar.advance(slot, double(done - 1) / (total > 0 ? total : 1));
        return !host::interrupted();
    });
}

// The file's bytes: a BMP, or a PNG with the picture's shape, transparency and metadata.
std::string encode(const host::Page& decoded, const host::IffSummary& summary, const Batch& batch,
                   std::vector<std::uint8_t>& encoded) {
    host::PixelShape shape = host::pixelShape(summary);
    std::optional<std::uint32_t> transparent = host::transparentIndex(summary);
    std::optional<host::Page> lassoed;
    if (batch.format == Format::Png && transparent && host::lassoMasking(summary))
        lassoed = convert::withLasso(decoded, *transparent);
    // The lasso's alpha, where there is one, says what is transparent instead of the colour.
    if (lassoed)
        transparent.reset();
    host::Page squared;
    const host::Page* page = lassoed ? &*lassoed : &decoded;
    if (batch.options.squarePixels && !shape.square()) {
        if (std::string problem = convert::squarePixels(*page, shape, squared); !problem.empty())
            return problem;
        page = &squared;
        if (shape.dpi)
            shape.dpi->x = shape.dpi->y = std::max(shape.dpi->x, shape.dpi->y);
        shape.aspect = {1, 1};
    }
    if (batch.format == Format::Bmp) {
        encoded = convert::bmpFile(*page);
        return {};
    }
    const convert::PngPicture png = convert::pngPicture(*page, transparent);
    // The cores shared among the pictures converted at once.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const convert::PngSettings settings{batch.options.compression,
                                        std::max(1u, cores / batch.options.threads),
                                        host::interrupted};
    std::string problem;
    if (!convert::encodePng(
            png, convert::describingChunks(host::physicalPixels(shape), summary.metadata),
            settings, encoded, problem))
        return "cannot make the PNG file: " + problem;
    return {};
}

std::string write(const Job& job, const std::vector<std::uint8_t>& encoded, Batch& batch) {
    std::string problem;
    const std::string folder = host::folderPart(job.output);
    if (batch.makesFolders && !folder.empty()) {
        const std::lock_guard<std::mutex> lock(batch.folders);
        if (host::pathKind(folder) == host::PathKind::Missing &&
            !host::makeFolders(folder, problem))
            return "cannot make the folder " + folder + ": " + problem;
    }
    if (!host::replaceFile(job.output, encoded, problem, batch.options.noClobber))
        return "cannot write " + job.output + ": " + problem;
    return {};
}

// Converts one picture; an empty string, or what went wrong in words.
std::string convertPicture(const Job& job, Batch& batch, std::size_t slot) {
    std::vector<std::uint8_t> bytes;
    std::string problem;
    if (!host::readWholeFile(job.picture, bytes, problem))
        return "cannot read it: " + problem;
    const host::IffSummary summary = host::summarize(bytes.data(), bytes.size());
    host::Download file(std::move(bytes), batch.options.feed);
    const host::OpenedPicture picture(batch.plugIn, file);
    if (picture.openAnswer() != host::kOk)
        return host::openFailure(picture.openAnswer(), summary);
    host::Facts facts;
    if (const std::int32_t answer = picture.describe(facts); answer != host::kOk)
        return host::decodeFailure(answer);

    host::Page page;
    const host::Outcome outcome = decode(picture, facts, page, batch, slot);
    if (host::interrupted())
        return "interrupted";
    std::string failure;
    if (!outcome.ok()) {
        failure = outcome.message() + (summary.problem.empty() ? "" : "; " + summary.problem);
        if (!batch.options.partial || page.rowsDecoded == 0)
            return failure;
        failure += "; the " + std::to_string(page.rowsDecoded) + " rows before it are written";
    }
    std::vector<std::uint8_t> encoded;
    if (problem = encode(page, summary, batch, encoded); problem.empty())
        problem = write(job, encoded, batch);
    return problem.empty() ? failure : problem;
}

std::string attempt(const Job& job, Batch& batch, std::size_t slot) {
    if (!job.refusal.empty())
        return job.refusal;
    if (batch.options.noClobber && host::pathKind(job.output) != host::PathKind::Missing)
        return "cannot write " + job.output + ": " + host::kExists;
    try {
        return convertPicture(job, batch, slot);
    } catch (const std::bad_alloc&) {
        return "not enough memory to convert it";
    }
}

void summarise(const std::vector<Job>& jobs, std::size_t failed, const std::string& folder) {
    const std::string into = folder.empty() ? "" : " into " + folder;
    if (failed == 0)
        std::fprintf(stderr, "iffconvert: converted all %zu pictures%s\n", jobs.size(),
                     into.c_str());
    else
        std::fprintf(stderr, "iffconvert: converted %zu of %zu pictures%s; %zu failed\n",
                     jobs.size() - failed, jobs.size(), into.c_str(), failed);
}

// The jobs on `threads` threads, each with its own plug-in handle for each picture.
int convertAll(const host::LoadedPlugIn& plugIn, const std::vector<Job>& jobs,
               const Options& options, Format format, const std::string& folder) {
    const std::size_t threads = std::min<std::size_t>(options.threads, jobs.size());
    convert::ProgressBar bar(!options.quiet && host::isTerminal(stderr), jobs.size(), threads);
    Batch batch{plugIn, options, format, bar, !folder.empty(), {}};
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> failed{0};
    const auto work = [&](std::size_t slot) {
        for (std::size_t i = next++; i < jobs.size() && !host::interrupted(); i = next++) {
            bar.startPicture(slot, jobs[i].picture);
            const std::string failure = attempt(jobs[i], batch, slot);
            bar.finishPicture(slot);
            if (!failure.empty() && !host::interrupted()) {
                report(bar, jobs[i].picture, failure);
                ++failed;
            }
        }
    };
    std::vector<std::thread> workers;
    for (std::size_t slot = 1; slot < threads; ++slot)
        workers.emplace_back(work, slot);
    work(0);
    for (std::thread& worker : workers)
        worker.join();
    bar.clear();
    if (host::interrupted()) {
        std::fputs("iffconvert: interrupted; the picture being written was left out\n", stderr);
        return kInterrupted;
    }
    if (jobs.size() > 1 && !options.quiet)
        summarise(jobs, failed, folder);
    return failed == 0 ? kAllDone : kSomeFailed;
}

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
    if (d.answer == host::kOk)
        d.answer = picture.describe(d.facts);
    d.opened = d.answer == host::kOk;
    if (d.opened)
        d.alphaKind = picture.alphaKind();
    if (!d.opened)
        d.failure = picture.openAnswer() != host::kOk ? host::openFailure(d.answer, d.summary)
                                                      : host::decodeFailure(d.answer);
    return d;
}

int describeAll(const host::LoadedPlugIn& plugIn, const Options& options) {
    convert::ProgressBar quiet(false, 0);
    nlohmann::ordered_json json = nlohmann::ordered_json::array();
    bool anyFailed = false;
    for (std::size_t i = 0; i < options.pictures.size(); ++i) {
        const std::string& path = options.pictures[i];
        convert::Description d;
        try {
            d = describePicture(plugIn, path, options.feed);
        } catch (const std::bad_alloc&) {
            d.file = path;
            d.failure = "not enough memory to read it";
        }
        if (!d.failure.empty()) {
            report(quiet, path, d.failure);
            anyFailed = true;
        }
        if (options.task == convert::Task::Json)
            json.push_back(convert::describeJson(d));
        else if (d.read)
            std::fputs(((i == 0 ? "" : "\n") + convert::infoText(d)).c_str(), stdout);
    }
    // Text that is not UTF-8 (a file name's stray bytes) becomes U+FFFD, so the output parses.
    if (options.task == convert::Task::Json)
        std::fputs(
            (json.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n")
                .c_str(),
            stdout);
    return anyFailed ? kSomeFailed : kAllDone;
}

int usageError(const std::string& error) {
    std::fprintf(stderr, "iffconvert: %s\nTry 'iffconvert --help' for more.\n", error.c_str());
    return kUsage;
}

// Each picture argument as the files it stands for: itself, the files its wildcards match
// (Windows), or with -r the pictures in the folder it names, each with the folder inside the
// output folder it goes to.
struct Source {
    std::string picture;
    std::string subfolder;
};

bool gather(const Options& options, std::vector<Source>& sources) {
    bool allFound = true;
    for (const std::string& argument : options.pictures) {
        const std::vector<std::string> files = host::matchingFiles(argument);
        if (files.empty()) {
            std::fprintf(stderr, "iffconvert: %s: no file matches it\n", argument.c_str());
            allFound = false;
        }
        for (const std::string& file : files) {
            std::vector<std::string> inside;
            std::string problem;
            if (!options.recursive || host::pathKind(file) != host::PathKind::Folder) {
                sources.push_back({file, {}});
            } else if (host::filesUnder(file, inside, problem)) {
                for (const std::string& relative : inside)
                    if (host::isPictureName(relative))
                        sources.push_back(
                            {host::joinPath(file, relative), host::folderPart(relative)});
            }
        }
    }
    return allFound;
}

// Two pictures that would write one file: the second is refused, before anything is read.
void refuseClashes(std::vector<Job>& jobs) {
    std::set<std::string> claimed;
    for (Job& job : jobs) {
        if (!claimed.insert(job.output).second)
            job.refusal = "another picture of this name was written to " + job.output +
                          " already; convert it into another folder";
        else if (host::sameFile(job.picture, job.output))
            job.refusal = "its output " + job.output + " is the picture itself";
    }
}

// The pictures and where each goes: into a folder (-o, or an existing folder as OUT), or the
// one named file.
int plan(Options& options, std::vector<Job>& jobs, Format& format, std::string& folder) {
    folder = options.folder;
    if (folder.empty() && host::pathKind(options.output) == host::PathKind::Folder)
        folder = options.output;
    format = options.format;
    std::vector<Source> sources;
    const bool allFound = gather(options, sources);
    if (!folder.empty()) {
        if (format == Format::FromName)
            format = Format::Png;
        // One early error rather than one a picture.
        std::string problem;
        const bool isFile = host::pathKind(folder) == host::PathKind::File;
        if (isFile)
            problem = "it is a file";
        if (isFile || !host::canWriteInto(folder, problem)) {
            std::fprintf(stderr, "iffconvert: cannot write into the folder %s: %s\n",
                         folder.c_str(), problem.c_str());
            return kSomeFailed;
        }
        for (const Source& source : sources)
            jobs.push_back(
                {source.picture,
                 host::joinPath(host::joinPath(folder, source.subfolder),
                                convert::outputName(host::baseName(source.picture), format)),
                 {}});
    } else {
        if (format == Format::FromName)
            format = convert::formatOfName(options.output);
        if (format == Format::FromName)
            return usageError("cannot tell the format from the name " + options.output +
                              ": end it in .png or .bmp, or give --format");
        if (sources.size() > 1)
            return usageError("several pictures need an output folder: -o FOLDER");
        for (const Source& source : sources)
            jobs.push_back({source.picture, options.output, {}});
    }
    refuseClashes(jobs);
    return allFound || !jobs.empty() ? kAllDone : kSomeFailed;
}

} // namespace

int main(int argc, char** argv) {
    const host::ConsoleSetup console;
    host::catchInterrupts();
    convert::Parsed parsed = convert::parseArguments(host::programArguments(argc, argv));
    if (!parsed.error.empty())
        return usageError(parsed.error);
    Options& options = parsed.options;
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
    if (options.task == convert::Task::Version) {
        std::printf("iffconvert %s (Quorvane)\nplug-in: %s\n", QUORVANE_VERSION,
                    plugIn.identity().c_str());
        return kAllDone;
    }
    if (options.task != convert::Task::Convert)
        return describeAll(plugIn, options);

    std::vector<Job> jobs;
    Format format = Format::FromName;
    std::string folder;
    if (const int status = plan(options, jobs, format, folder); status != kAllDone)
        return status;
    return convertAll(plugIn, jobs, options, format, folder);
}
