/*
 * Runs a planned batch and words its outcome. In convertAll() the calling thread and its helpers
 * run the same loop: take the next job index from a shared counter, convert, and hand the result
 * to record(). Once the helpers are joined, the counts become a Tally, from which the closing line
 * and the exit status come. describeAll() instead goes through the pictures one after another on
 * the calling thread, with descriptions on standard output and failures on standard error.
 */
#include "iffconvert/Workers.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <new>
#include <thread>
#include <vector>

#include "common/Platform.h"
#include "iffconvert/Convert.h"
#include "iffconvert/ProgressBar.h"

namespace convert {

namespace {

void report(ProgressBar& bar, const std::string& picture, const std::string& message) {
    bar.say("iffconvert: " + picture + ": " + message + "\n");
}

std::string count(std::size_t n, const char* what) {
    return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
}

// Counts kept by each thread for itself and joined at the end.
struct Counts {
    // The workers add to one shared object, hence the atomics; the totals are read after the
    // joins.
    std::atomic<std::size_t> converted{0};
    std::atomic<std::size_t> written{0};
    std::atomic<std::size_t> skipped{0};
    std::atomic<std::size_t> failed{0};
};

// A picture can count twice: one that was written but still failed goes into both written and
// failed, and not into converted. An interrupted one goes into none of the counts.
void record(const Job& job, const Converted& c, const Options& options, ProgressBar& bar,
            Counts& counts) {
    if (c.fate == Fate::Written)
        ++counts.written;
    if (c.fate == Fate::Written && !c.failed())
        ++counts.converted;
    if (c.fate == Fate::Interrupted)
        return;
    if (c.fate == Fate::Skipped) {
        ++counts.skipped;
        // Quiet runs hide skips, but failures are still reported.
        if (!options.quiet)
            report(bar, job.picture, "skipped: " + c.message);
    } else if (c.failed()) {
        ++counts.failed;
        report(bar, job.picture, c.message);
    }
}

} // namespace

std::string summary(const Tally& t, const std::string& folder) {
    const std::string into = folder.empty() ? "" : " into " + folder;
    if (t.converted == t.pictures)
        return "converted all " + std::to_string(t.pictures) + " pictures" + into;
    std::string line = "converted " + std::to_string(t.converted) + " of " +
                       std::to_string(t.pictures) + " pictures" + into;
    if (t.skipped != 0)
        line += "; " + std::to_string(t.skipped) + " skipped";
    if (t.failed != 0)
        line += "; " + std::to_string(t.failed) + " failed";
    return line;
}

std::string interruption(const Tally& t, const Plan& plan) {
    if (plan.jobs.size() == 1)
        return t.written == 1 ? "interrupted after " + plan.jobs[0].output + " was written"
                              : "interrupted; " + plan.jobs[0].output + " was not written";
    const std::string into = plan.folder.empty() ? "" : " into " + plan.folder;
    std::string line = "interrupted: " + std::to_string(t.written) + " of " +
                       count(t.pictures, "picture") + " written" + into;
    // Failed pictures are not subtracted, as those that were written are already in t.written and
    // the rest belong to "not written". With 5 pictures, 2 written and 1 skipped, 2 remain.
    const std::size_t rest = t.pictures - t.written - t.skipped;
    if (t.skipped != 0)
        line += ", " + std::to_string(t.skipped) + " skipped";
    return line + "; " + std::to_string(rest) + " not written";
}

Status convertAll(const host::LoadedPlugIn& plugIn, const Plan& plan, const Options& options) {
    const std::vector<Job>& jobs = plan.jobs;
    // No more threads than jobs, and at least one: 8 asked for with 3 jobs gives 3, and an empty
    // batch still gives 1.
    const std::size_t threads =
        std::max<std::size_t>(1, std::min<std::size_t>(options.threads, jobs.size()));
    ProgressBar bar(!options.quiet && host::isTerminal(stderr), jobs.size(), threads);
    for (const std::string& problem : plan.problems)
        bar.say("iffconvert: " + problem + "\n");
    Batch batch{plugIn, options, plan.format, bar, !plan.folder.empty(), {}};
    std::atomic<std::size_t> next{0};
    Counts counts;
    const auto work = [&](std::size_t slot) {
        // The atomic increment gives each index to a single worker. An interrupt is noticed here
        // between pictures, so no new one is started after it.
        for (std::size_t i = next++; i < jobs.size() && !host::interrupted(); i = next++) {
            bar.startPicture(slot, jobs[i].picture);
            const Converted c = convertPicture(jobs[i], batch, slot);
            bar.finishPicture(slot);
            record(jobs[i], c, options, bar, counts);
        }
    };
    std::vector<std::thread> workers;
    // Slot 0 belongs to the calling thread, so only threads - 1 helpers are started.
    for (std::size_t slot = 1; slot < threads; ++slot)
        workers.emplace_back(work, slot);
    work(0);
    // The helpers use this function's locals by reference, so they must end before the counts are
    // read and before it returns.
    for (std::thread& worker : workers)
        worker.join();
    bar.clear();
    const Tally tally{jobs.size(), counts.converted, counts.written, counts.skipped, counts.failed};
    // An interrupt decides the status ahead of any failures.
    if (host::interrupted()) {
        std::fprintf(stderr, "iffconvert: %s\n", interruption(tally, plan).c_str());
        return kInterrupted;
    }
    if (jobs.size() > 1 && !options.quiet)
        std::fprintf(stderr, "iffconvert: %s\n", summary(tally, plan.folder).c_str());
    // Problems found while planning make the run a failure even when every job was converted.
    return tally.failed == 0 && plan.problems.empty() ? kAllDone : kSomeFailed;
}

Status describeAll(const host::LoadedPlugIn& plugIn, const Options& options) {
    // A bar that is never shown: report() needs one to write through, and with nothing drawn say()
    // just prints the line.
    ProgressBar quiet(false, 0);
    nlohmann::ordered_json json = nlohmann::ordered_json::array();
    bool anyFailed = false;
    for (std::size_t i = 0; i < options.pictures.size(); ++i) {
        const std::string& path = options.pictures[i];
        Description d;
        // Caught for each picture, so that one too large for memory does not keep the others from
        // being described.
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
        // The JSON array gets an entry for failed pictures too; the text form prints only those
        // that were read.
        if (options.task == Task::Json)
            json.push_back(describeJson(d));
        else if (d.read)
            std::fputs(((i == 0 ? "" : "\n") + infoText(d)).c_str(), stdout);
    }
    // Text that is not UTF-8 (a file name's stray bytes) becomes U+FFFD, so the output parses.
    if (options.task == Task::Json)
        std::fputs(
            (json.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n")
                .c_str(),
            stdout);
    return anyFailed ? kSomeFailed : kAllDone;
}

} // namespace convert
