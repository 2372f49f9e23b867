// The DLL bench host: times the benchmark's pictures through the real plug-in (whole page and
// row by row, the whole file valid, best of REPS after a warm-up) and prints them beside the
// native figures that quorvane_bench wrote into DIR/native.tsv.
//
//   quorvane_dllbench Quorvane.dll DIR [REPS]
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/host/PlugInHost.h"

namespace {

using host::addr;

struct Figures {
    std::string file, picture;
    int width = 0, height = 0;
    double page = 0, rows = 0;
};

std::vector<Figures> readNative(const std::string& dir) {
    std::vector<Figures> all;
    std::FILE* f = std::fopen((dir + "/native.tsv").c_str(), "r");
    if (f == nullptr)
        return all;
    char file[256], picture[256];
    Figures x;
    while (std::fscanf(f, "%255[^\t]\t%255[^\t]\t%d\t%d\t%lf\t%lf\n", file, picture, &x.width,
                       &x.height, &x.page, &x.rows) == 6) {
        x.file = file;
        x.picture = picture;
        all.push_back(x);
    }
    std::fclose(f);
    return all;
}

double now() {
    LARGE_INTEGER count, frequency;
    QueryPerformanceCounter(&count);
    QueryPerformanceFrequency(&frequency);
    return double(count.QuadPart) / double(frequency.QuadPart);
}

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
    Opened(host::PlugIn& p, host::HostFile& file) : plugIn(p) {
        std::uint32_t out = 0;
        if (plugIn.openImage(addr(file.streamSource()), addr(&out)) == 0)
            handle = out;
    }
    ~Opened() {
        if (handle != 0)
            plugIn.closeImage(handle);
    }
    Opened(const Opened&) = delete;
    Opened& operator=(const Opened&) = delete;
    host::PlugIn& plugIn;
    std::uint32_t handle = 0;
};

std::int32_t __stdcall keepGoing(std::uint32_t, std::int32_t, std::int32_t) { return 1; }

// `watched`: with a progress callback, whose host may look into the block between rows.
bool wholePage(host::PlugIn& plugIn, host::HostFile& file, bool watched) {
    Opened image(plugIn, file);
    std::uint8_t params[44] = {}, bitmap[12] = {};
    if (watched)
        host::put32(params, 36, addr(reinterpret_cast<void*>(&keepGoing)));
    if (image.handle == 0 || plugIn.pageDecode(image.handle, addr(params), addr(bitmap)) != 0)
        return false;
    GlobalFree(host::ptr<void>(host::get32(bitmap, 4)));
    return true;
}

bool rowByRow(host::PlugIn& plugIn, host::HostFile& file) {
    Opened image(plugIn, file);
    std::vector<std::uint8_t> start(1060), band(40);
    if (image.handle == 0 || plugIn.pageDecodeStart(image.handle, 0, addr(start.data())) != 0)
        return false;
    const std::int32_t height = host::geti32(start.data(), 24);
    for (std::int32_t y = 0; y < height; ++y)
        if (plugIn.pageDecodeStep(image.handle, addr(band.data())) != 0)
            return false;
    return plugIn.pageDecodeStop(image.handle) == 0;
}

std::string figure(double v) {
    char text[32];
    std::snprintf(text, sizeof text, v <= 0 ? "-" : v >= 100 ? "%.0f" : "%.1f", v);
    return text;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: quorvane_dllbench Quorvane.dll DIR [REPS]\n");
        return 2;
    }
    const int reps = argc > 3 ? std::atoi(argv[3]) : 7;
    host::PlugIn plugIn;
    if (!plugIn.load(argv[1]) || plugIn.init(0) != 0) {
        std::fprintf(stderr, "quorvane_dllbench: cannot load %s\n", argv[1]);
        return 1;
    }
    const std::vector<Figures> native = readNative(argv[2]);
    if (native.empty()) {
        std::fprintf(stderr, "quorvane_dllbench: no pictures listed in %s/native.tsv\n", argv[2]);
        return 1;
    }
    std::printf("The DLL under Wine, Mpx/s, best of %d; native: the same path in quorvane_bench; "
                "ratio: native over DLL; watched: the whole page with a progress callback (the "
                "block cleared when allocated).\n\n",
                reps);
    std::printf("| %-26s | %8s | %8s | %6s | %8s | %8s | %8s | %6s\n", "picture", "page", "native",
                "ratio", "watched", "rows", "native", "ratio");
    std::printf("|----------------------------|----------|----------|--------|----------|------"
                "----|----------|-------\n");
    for (const Figures& n : native) {
        host::HostFile file;
        if (!host::readFile(std::string(argv[2]) + "/" + n.file, file.data))
            return 1;
        const double megapixels = double(n.width) * n.height / 1e6;
        const double page =
            megapixels / bestSeconds(reps, [&] { return wholePage(plugIn, file, false); });
        const double watched =
            megapixels / bestSeconds(reps, [&] { return wholePage(plugIn, file, true); });
        const double rows = megapixels / bestSeconds(reps, [&] { return rowByRow(plugIn, file); });
        std::printf("| %-26s | %8s | %8s | %6s | %8s | %8s | %8s | %6s\n", n.picture.c_str(),
                    figure(page).c_str(), figure(n.page).c_str(), figure(n.page / page).c_str(),
                    figure(watched).c_str(), figure(rows).c_str(), figure(n.rows).c_str(),
                    figure(n.rows / rows).c_str());
        std::fflush(stdout);
    }
    return 0;
}
