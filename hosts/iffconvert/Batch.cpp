#include "iffconvert/Batch.h"

#include <cstring>
#include <set>

#include "common/PictureNames.h"
#include "common/Platform.h"

namespace convert {

namespace {

// Each picture argument as the files it stands for: itself, the files its wildcards match
// (Windows), or with -r the pictures in the folder it names, each with the folder inside the
// output folder it goes to.
struct Source {
    std::string picture;
    std::string subfolder;
};

bool gather(const Options& options, std::vector<Source>& sources, Plan& plan) {
    for (const std::string& argument : options.pictures) {
        const std::vector<std::string> files = host::matchingFiles(argument);
        if (files.empty())
            plan.problems.push_back(argument + ": no file matches it");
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
            } else if (problem == host::kInterrupted) {
                return false;
            }
        }
    }
    return true;
}

bool startsWith(const std::vector<std::uint8_t>& bytes, const char* magic) {
    const std::size_t size = std::strlen(magic);
    return bytes.size() >= size && std::memcmp(bytes.data(), magic, size) == 0;
}

// Refusals found over the whole batch, before anything is read: two pictures that would write
// one file (as the file system compares names), and an output that is a picture read.
// With --no-clobber an existing output is kept, so it needs no refusal.
void refuseClashes(Plan& plan, bool keepExisting) {
    std::set<std::string> read;
    for (const Job& job : plan.jobs)
        if (std::string id = host::fileIdentity(job.picture); !id.empty())
            read.insert(id);
    std::set<std::string> claimed;
    for (Job& job : plan.jobs) {
        if (!claimed.insert(host::nameKey(job.output)).second)
            job.refusal = "another picture of this name was written to " + job.output +
                          " already; convert it into another folder";
        else if (host::sameFile(job.picture, job.output))
            job.refusal = "its output " + job.output + " is the picture itself";
        else if (read.count(host::fileIdentity(job.output)) != 0)
            job.refusal = "its output " + job.output + " is a picture this command reads";
        else if (!keepExisting)
            job.refusal = outputRefusal(job.output, plan.format);
    }
}

std::string formatName(Format format) { return format == Format::Bmp ? "BMP" : "PNG"; }

// The two-name form: the output's extension names the format, and --format agrees with it.
bool namedFile(const Options& options, Plan& plan) {
    const Format named = formatOfName(options.output);
    if (named == Format::FromName) {
        plan.usageError =
            "cannot tell the format from the name " + options.output + ": end it in .png or .bmp";
        return false;
    }
    if (options.format != Format::FromName && options.format != named) {
        plan.usageError = "--format " + std::string(options.format == Format::Bmp ? "bmp" : "png") +
                          " does not agree with the name " + options.output + ": end it in " +
                          (options.format == Format::Bmp ? ".bmp" : ".png");
        return false;
    }
    plan.format = named;
    return true;
}

// A folder to write into: one early error rather than one a picture.
bool writableFolder(Plan& plan) {
    std::string problem;
    const bool isFile = host::pathKind(plan.folder) == host::PathKind::File;
    if (isFile)
        problem = "it is a file";
    if (isFile || !host::canWriteInto(plan.folder, problem)) {
        plan.problems.push_back("cannot write into the folder " + plan.folder + ": " + problem);
        return false;
    }
    return true;
}

} // namespace

std::string outputRefusal(const std::string& output, Format format) {
    const host::PathKind kind = host::pathKind(output);
    if (kind == host::PathKind::Missing)
        return {};
    if (kind != host::PathKind::File)
        return "its output " + output + " exists and is not a file";
    std::vector<std::uint8_t> start;
    const bool ours = host::readFileStart(output, 8, start) &&
                      startsWith(start, format == Format::Bmp ? "BM" : "\x89PNG\r\n\x1a\n");
    if (ours)
        return {};
    return "its output " + output + " exists and is not a " + formatName(format) +
           " file; it is left as it is";
}

Plan plan(const Options& options) {
    Plan plan;
    plan.folder = options.folder;
    if (plan.folder.empty() && host::pathKind(options.output) == host::PathKind::Folder)
        plan.folder = options.output;
    const bool intoFolder = !plan.folder.empty();
    if (intoFolder)
        plan.format = options.format == Format::Bmp ? Format::Bmp : Format::Png;
    else if (!namedFile(options, plan))
        return plan.status = kUsage, plan;

    std::vector<Source> sources;
    if (!gather(options, sources, plan))
        return plan.status = kInterrupted, plan;
    if (!intoFolder && sources.size() > 1) {
        plan.usageError = "several pictures need an output folder: -o FOLDER";
        return plan.status = kUsage, plan;
    }
    if (intoFolder && !writableFolder(plan))
        return plan.status = kSomeFailed, plan;
    for (const Source& source : sources)
        plan.jobs.push_back(
            {source.picture,
             intoFolder ? host::joinPath(host::joinPath(plan.folder, source.subfolder),
                                         outputName(host::baseName(source.picture), plan.format))
                        : options.output,
             {}});
    refuseClashes(plan, options.noClobber);
    if (plan.jobs.empty() && !plan.problems.empty())
        plan.status = kSomeFailed;
    return plan;
}

} // namespace convert
