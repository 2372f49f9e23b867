// The DLL bench host: times the benchmark's pictures through the real plug-in (whole page and
// row by row, the whole file valid, best of REPS after a warm-up) and prints them beside the
// native figures that quorvane_bench wrote into DIR/native.tsv, with the floors of the whole
// page under Wine: memcpy of the block's bytes between two buffers already touched, and a
// fresh GlobalAlloc block of that size written once and freed (the page faults every large
// block costs here), and the bound they set on one thread: the rows' own time plus the fresh
// block's. --only times the pictures whose name contains TEXT. The animations listed in
// DIR/animations.tsv are played first frame to last, whole page and row by row, in frames a second.
//
//   quorvane_dllbench Quorvane.dll DIR [REPS] [--only TEXT]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "support/HostFile.h"

namespace {

using host::addr;

// One line of native.tsv. The page and rows figures are rates in megapixels a second, so main can
// divide them directly by its own.
struct Figures {
    std::string file, picture;
    int width = 0, height = 0;
    double page = 0, rows = 0;
};

// A file that cannot be opened gives an empty list, the same as a file without entries; main
// decides whether that is an error. Reading ends at the first line that does not yield all six
// fields.
std::vector<Figures> readNative(const std::string& dir) {
    std::vector<Figures> all;
    std::FILE* f = std::fopen((dir + "/native.tsv").c_str(), "r");
    if (f == nullptr)
        return all;
    char file[256], picture[256];
    Figures x;
    // The width 255 leaves room for the terminator in each 256-byte array. Fields end at a tab, so
    // names may hold spaces, and the closing newline in the format skips the line end before the
    // next file name.
    while (std::fscanf(f, "%255[^\t]\t%255[^\t]\t%d\t%d\t%lf\t%lf\n", file, picture, &x.width,
                       &x.height, &x.page, &x.rows) == 6) {
        x.file = file;
        x.picture = picture;
        all.push_back(x);
    }
    std::fclose(f);
    return all;
}

// Seconds from an arbitrary starting point, so only the difference of two calls means something.
double now() {
    LARGE_INTEGER count, frequency;
    QueryPerformanceCounter(&count);
    QueryPerformanceFrequency(&frequency);
    return double(count.QuadPart) / double(frequency.QuadPart);
}

// Calls `run` once untimed as the warm-up, then `reps` times, and keeps the shortest time, the one
// least disturbed by other work. A single failed run makes the answer -1, which turns into a
// negative rate in main and is printed as "-".
template <typename Run> double bestSeconds(int reps, Run run) {
    if (!run())
        return -1;
    double best = 1e30;
    for (int i = 0; i < reps; ++i) {
        const double start = now();
        if (!run())
            return -1;
        const double took = now() - start;
        best = took < best ? took : best;
    }
    return best;
}

// One open handle over a file that is wholly valid.
struct Opened {
    // openImage reports success with a nonzero answer, unlike the decode calls, where 0 is
    // success. After a failure the handle stays 0, which is what callers test.
    Opened(host::PlugIn& p, hostfile::HostFile& file) : plugIn(p) {
        std::uint32_t out = 0;
        if (plugIn.openImage(addr(file.streamSource()), addr(&out)) == 0)
            handle = out;
    }
    // Closes the image on every way out of a run, early failures included, so that repeated runs
    // do not pile up open handles.
    ~Opened() {
        if (handle != 0)
            plugIn.closeImage(handle);
    }
    // A copy would close the same handle a second time.
    Opened(const Opened&) = delete;
    Opened& operator=(const Opened&) = delete;
    host::PlugIn& plugIn;
    std::uint32_t handle = 0;
};

// A nonzero answer lets the decode go on; writePage takes 0 as a cancel.
std::int32_t __stdcall keepGoing(std::uint32_t, std::int32_t, std::int32_t) { return 1; }

// `watched`: with a progress callback, whose host may look into the block between rows. The
// block's size goes to `blockBytes` when asked for.
bool wholePage(host::PlugIn& plugIn, hostfile::HostFile& file, bool watched,
               std::size_t* blockBytes = nullptr) {
    Opened image(plugIn, file);
    // All-zero parameters mean no progress callback, and then writePage allocates the block
    // without clearing it. Setting the callback at offset 36 is the only difference between the
    // watched and the unwatched run.
    std::uint8_t params[44] = {}, bitmap[12] = {};
    if (watched)
        host::put32(params, 36, addr(reinterpret_cast<void*>(&keepGoing)));
    if (image.handle == 0 || plugIn.pageDecode(image.handle, addr(params), addr(bitmap)) != 0)
        return false;
    // The handle of the finished block lies at offset 4 of the bitmap record. The block now
    // belongs to the caller.
    const HGLOBAL block = host::ptr<void>(host::get32(bitmap, 4));
    if (blockBytes != nullptr)
        *blockBytes = GlobalSize(block);
    // Freed inside the timed run, so each repetition pays for a new block, as freshSeconds does.
    GlobalFree(block);
    return true;
}

bool rowByRow(host::PlugIn& plugIn, hostfile::HostFile& file) {
    // Opening and closing the image count in the time here just as in wholePage, which keeps the
    // two figures comparable.
    Opened image(plugIn, file);
    std::vector<std::uint8_t> start(1060), band(40);
    if (image.handle == 0 || plugIn.pageDecodeStart(image.handle, 0, addr(start.data())) != 0)
        return false;
    // The number of steps comes from the plug-in's own start record, not from native.tsv.
    const std::int32_t height = host::geti32(start.data(), 24);
    for (std::int32_t y = 0; y < height; ++y)
        if (plugIn.pageDecodeStep(image.handle, addr(band.data())) != 0)
            return false;
    return plugIn.pageDecodeStop(image.handle) == 0;
}

double copySeconds(std::size_t bytes, int reps) {
    // Filling both vectors touches their pages beforehand, so the timed copy meets no first-use
    // page faults. `bytes` must not be 0, because the check reads the middle byte.
    std::vector<std::uint8_t> from(bytes, 0x5A), to(bytes, 0);
    return bestSeconds(reps, [&] {
        std::memcpy(to.data(), from.data(), bytes);
        return to[bytes / 2] == 0x5A;
    });
}

// A block as the whole page gets it, every byte written once, then freed as the host frees it.
double freshSeconds(std::size_t bytes, int reps) {
    return bestSeconds(reps, [&] {
        // The same flag as writePage uses for an unwatched page. A GMEM_FIXED handle is itself the
        // address, so no GlobalLock is needed before writing.
        const HGLOBAL block = GlobalAlloc(GMEM_FIXED, bytes);
        if (block == nullptr)
            return false;
        std::memset(block, 0x5A, bytes);
        // The volatile read makes the written bytes count as used; otherwise the compiler could
        // drop a memset whose block is freed straight afterwards.
        const bool ok = static_cast<volatile std::uint8_t*>(block)[bytes / 2] == 0x5A;
        GlobalFree(block);
        return ok;
    });
}

// Zero and negative values, which stand for a failed or absent measurement, become "-". From 100
// up the decimals go: 12.34 gives "12.3" and 123.4 gives "123".
std::string figure(double v) {
    char text[32];
    std::snprintf(text, sizeof text, v <= 0 ? "-" : v >= 100 ? "%.0f" : "%.1f", v);
    return text;
}

// Tests the value itself so that a missing figure stays a bare "-" without a percent sign.
std::string percent(double v) { return v <= 0 ? "-" : figure(v) + "%"; }

// One line of animations.tsv. Here page and rows are frames a second, not megapixels a second.
struct AnimationFigures {
    std::string file, name;
    int width = 0, height = 0, frames = 0;
    double page = 0, rows = 0;
};

std::vector<AnimationFigures> readAnimations(const std::string& dir) {
    std::vector<AnimationFigures> all;
    std::FILE* f = std::fopen((dir + "/animations.tsv").c_str(), "r");
    if (f == nullptr)
        return all;
    char file[256], name[256];
    AnimationFigures x;
    while (std::fscanf(f, "%255[^\t]\t%255[^\t]\t%d\t%d\t%d\t%lf\t%lf\n", file, name, &x.width,
                       &x.height, &x.frames, &x.page, &x.rows) == 7) {
        x.file = file;
        x.name = name;
        all.push_back(x);
    }
    std::fclose(f);
    return all;
}

// Every frame in order through IDP_SelectFrame, each a whole page or row by row.
bool play(host::PlugIn& plugIn, host::Export2 selectFrame, host::Export2 frameCount,
          hostfile::HostFile& file, bool rows) {
    // One handle serves the whole play, so opening is paid once for all frames.
    Opened image(plugIn, file);
    std::int32_t frames = 0;
    if (image.handle == 0 || frameCount(image.handle, addr(&frames)) != 0)
        return false;
    for (std::int32_t k = 0; k < frames; ++k) {
        if (selectFrame(image.handle, std::uint32_t(k)) != 0)
            return false;
        std::uint8_t params[44] = {}, bitmap[12] = {};
        std::vector<std::uint8_t> start(1060), band(40);
        if (!rows) {
            if (plugIn.pageDecode(image.handle, addr(params), addr(bitmap)) != 0)
                return false;
            // Each frame's block is freed before the next is decoded, so a long animation holds
            // one page at a time.
            GlobalFree(host::ptr<void>(host::get32(bitmap, 4)));
            continue;
        }
        // Every frame needs its own start and stop around its steps, after the frame has been
        // selected.
        if (plugIn.pageDecodeStart(image.handle, 0, addr(start.data())) != 0)
            return false;
        for (std::int32_t y = 0; y < host::geti32(start.data(), 24); ++y)
            if (plugIn.pageDecodeStep(image.handle, addr(band.data())) != 0)
                return false;
        if (plugIn.pageDecodeStop(image.handle) != 0)
            return false;
    }
    return true;
}

bool timeAnimations(host::PlugIn& plugIn, const std::string& dir, int reps) {
    const std::vector<AnimationFigures> animations = readAnimations(dir);
    // Having no animations is a success, so a folder with pictures only still ends with exit code
    // 0. The frame exports are looked up after this test, and a plug-in without them can still be
    // timed on pictures.
    if (animations.empty())
        return true;
    host::Export2 selectFrame = nullptr, frameCount = nullptr;
    if (!plugIn.find(selectFrame, "IDP_SelectFrame") ||
        !plugIn.find(frameCount, "IDP_GetFrameCount")) {
        std::fprintf(stderr, "quorvane_dllbench: the plug-in has no frame exports\n");
        return false;
    }
    std::printf("\nThe animations through the DLL under Wine, frames a second, best of %d plays; "
                "native: the same in quorvane_bench; ratio: native over DLL.\n\n",
                reps);
    std::printf("| %-24s | %6s | %7s | %7s | %6s | %7s | %7s | %6s\n", "animation", "frames",
                "page", "native", "ratio", "rows", "native", "ratio");
    std::printf("|--------------------------|--------|---------|---------|--------|---------|----"
                "-----|-------\n");
    for (const AnimationFigures& a : animations) {
        hostfile::HostFile file;
        if (!hostfile::readFile(dir + "/" + a.file, file.data))
            return false;
        // The best time covers a whole play, so 30 frames in 0.5 seconds give 60. The frame count
        // comes from the list while play asks the plug-in, so the two must agree. A failed play
        // gives 0, shown as "-".
        const auto fps = [&](bool rows) {
            const double seconds = bestSeconds(
                reps, [&] { return play(plugIn, selectFrame, frameCount, file, rows); });
            return seconds > 0 ? a.frames / seconds : 0;
        };
        const double page = fps(false), rows = fps(true);
        std::printf("| %-24s | %6d | %7s | %7s | %6s | %7s | %7s | %6s\n", a.name.c_str(), a.frames,
                    figure(page).c_str(), figure(a.page).c_str(),
                    figure(page > 0 ? a.page / page : 0).c_str(), figure(rows).c_str(),
                    figure(a.rows).c_str(), figure(rows > 0 ? a.rows / rows : 0).c_str());
        // Shows each finished row at once, even when the output goes to a pipe or file.
        std::fflush(stdout);
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string only;
    // The option and its text are taken out before the positional arguments are counted, so they
    // may stand anywhere on the command line.
    if (const auto at = std::find(args.begin(), args.end(), "--only"); at != args.end()) {
        if (at + 1 == args.end()) {
            std::fprintf(stderr, "quorvane_dllbench: --only needs a TEXT\n");
            return 2;
        }
        only = at[1];
        args.erase(at, at + 2);
    }
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: quorvane_dllbench Quorvane.dll DIR [REPS] [--only TEXT]\n");
        return 2;
    }
    const int reps = args.size() > 2 ? std::atoi(args[2].c_str()) : 7;
    const std::string& dir = args[1];
    host::PlugIn plugIn;
    if (!plugIn.load(args[0].c_str()) || plugIn.init(0) != 0) {
        std::fprintf(stderr, "quorvane_dllbench: cannot load %s\n", args[0].c_str());
        return 1;
    }
    const std::vector<Figures> native = readNative(dir);
    // A folder that lists only animations skips the picture table; with neither list the run fails
    // below.
    if (native.empty() && !readAnimations(dir).empty())
        return timeAnimations(plugIn, dir, reps) ? 0 : 1;
    if (native.empty()) {
        std::fprintf(stderr, "quorvane_dllbench: no pictures listed in %s/native.tsv\n",
                     dir.c_str());
        return 1;
    }
    std::printf("The DLL under Wine, Mpx/s, best of %d; native: the same path in quorvane_bench; "
                "ratio: native over DLL; watched: the whole page with a progress callback (the "
                "block cleared when allocated); memcpy and fresh: the whole page's floors under "
                "Wine, the block's bytes copied between two touched buffers, and a new "
                "GlobalAlloc block written once and freed; floor: page against the slower of "
                "the two; bound: the rows' time and the fresh block's added, what one thread "
                "can reach when every page of the block is new.\n\n",
                reps);
    std::printf("| %-26s | %8s | %8s | %6s | %8s | %8s | %8s | %7s | %8s | %8s | %8s | %6s\n",
                "picture", "page", "native", "ratio", "watched", "memcpy", "fresh", "floor",
                "bound", "rows", "native", "ratio");
    std::printf("|----------------------------|----------|----------|--------|----------|------"
                "----|----------|---------|----------|----------|----------|-------\n");
    for (const Figures& n : native) {
        // Without --only the text is empty and is found in every name. The match is case-sensitive
        // and does not filter the animations.
        if (n.picture.find(only) == std::string::npos)
            continue;
        hostfile::HostFile file;
        if (!hostfile::readFile(dir + "/" + n.file, file.data))
            return 1;
        // The first factor is widened to double, so the product cannot overflow an int.
        const double megapixels = double(n.width) * n.height / 1e6;
        std::size_t blockBytes = 0;
        // An untimed decode first, to stop at a picture that fails and to learn the block size
        // that the two floors need.
        if (!wholePage(plugIn, file, false, &blockBytes)) {
            std::fprintf(stderr, "quorvane_dllbench: cannot decode %s\n", n.file.c_str());
            return 1;
        }
        const double page =
            megapixels / bestSeconds(reps, [&] { return wholePage(plugIn, file, false); });
        const double watched =
            megapixels / bestSeconds(reps, [&] { return wholePage(plugIn, file, true); });
        // The floors are given in the picture's megapixels rather than in bytes, so they share a
        // unit with the page figure.
        const double copy = megapixels / copySeconds(blockBytes, reps);
        const double fresh = megapixels / freshSeconds(blockBytes, reps);
        const double rows = megapixels / bestSeconds(reps, [&] { return rowByRow(plugIn, file); });
        // Times add, not rates: with rows at 300 and fresh at 600, a megapixel takes 1/300 + 1/600
        // of a second, so the bound is 200.
        const double bound = rows > 0 && fresh > 0 ? 1 / (1 / rows + 1 / fresh) : 0;
        // The floor column is the page's share of the slower floor: page 150 against copy 500 and
        // fresh 300 prints 50.0%.
        std::printf("| %-26s | %8s | %8s | %6s | %8s | %8s | %8s | %7s | %8s | %8s | %8s | %6s\n",
                    n.picture.c_str(), figure(page).c_str(), figure(n.page).c_str(),
                    figure(n.page / page).c_str(), figure(watched).c_str(), figure(copy).c_str(),
                    figure(fresh).c_str(), percent(100 * page / std::min(copy, fresh)).c_str(),
                    figure(bound).c_str(), figure(rows).c_str(), figure(n.rows).c_str(),
                    figure(n.rows / rows).c_str());
        std::fflush(stdout);
    }
    return timeAnimations(plugIn, dir, reps) ? 0 : 1;
}
