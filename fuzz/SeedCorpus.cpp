// iffseeds: writes the fuzz targets' seed corpus: every picture of the project's catalogue and,
// when a ppmtoilbm program is given, pictures that netpbm writes from a few portable pixmaps.
// Each seed is a host plan followed by the file; every file gets two plans.
//
//   iffseeds OUTDIR [PPMTOILBM]
#include <cstdio>
#include <string>
#include <vector>

#include "AnimSeeds.h"
#include "HandWorkedSeeds.h"
#include "MayaSeeds.h"
#include "Plan.h"
#include "SeedPictures.h"

namespace {

using seeds::Bytes;

// Exact grants; small, odd and whole-file steps with a repeated decode and a cancel, both then
// visiting the frames; and the whole file at once for a decode without a progress callback.
const std::uint8_t kPlans[][harness::kPlanBytes] = {
    {harness::kFrames, 0, 0, 0, 0, 0, 0, 0},
    {harness::kRepeat | harness::kFrames, 1, 7, 0xC1, 0xFF, 0, 0, 2},
    {harness::kUnwatched, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0},
};

bool writeFile(const std::string& path, const Bytes& bytes) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    return std::fclose(out) == 0 && written;
}

bool writeSeeds(const std::string& dir, const std::string& name, const Bytes& file) {
    for (std::size_t i = 0; i < sizeof kPlans / sizeof kPlans[0]; ++i) {
        Bytes seed(kPlans[i], kPlans[i] + harness::kPlanBytes);
        iff::append(seed, file);
        if (!writeFile(dir + "/" + name + "." + std::to_string(i), seed))
            return false;
    }
    return true;
}

// A binary pixmap of vertical bands in `colours` colours, or of gradients when `colours` is 0.
Bytes pixmap(int width, int height, int colours) {
    const std::string head =
        "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    Bytes ppm(head.begin(), head.end());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            if (colours == 0) {
                ppm.push_back(std::uint8_t(x * 255 / width));
                ppm.push_back(std::uint8_t(y * 255 / height));
                ppm.push_back(std::uint8_t((y * 37 + x * 11) & 0xFF));
                continue;
            }
            const int band = (x * colours / width + y) % colours;
            ppm.push_back(std::uint8_t(band * 255 / (colours > 1 ? colours - 1 : 1)));
            ppm.push_back(std::uint8_t(band * 89 % 256));
            ppm.push_back(std::uint8_t(255 - band));
        }
    return ppm;
}

Bytes run(const std::string& command) {
    Bytes out;
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return out;
    std::uint8_t chunk[4096];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0)
        out.insert(out.end(), chunk, chunk + got);
    return pclose(pipe) == 0 ? out : Bytes();
}

bool netpbmSeeds(const std::string& dir, const std::string& ppmtoilbm) {
    struct Input {
        const char* name;
        int width, height, colours;
    };
    const Input inputs[] = {{"few", 23, 5, 4}, {"palette", 40, 6, 200}, {"gradient", 33, 7, 0}};
    const char* options[][2] = {{"normal", ""},
                                {"plain", "-nocompress"},
                                {"ham6", "-ham6"},
                                {"ham8", "-ham8 -nocompress"},
                                {"rgb24", "-24force"},
                                {"dcol", "-dcforce -dcbits 5 5 5"},
                                {"planes8", "-fixplanes 8"},
                                {"deep48", "-deepforce -deepbits 16"}};
    for (const Input& in : inputs) {
        const std::string ppmPath = dir + "/netpbm-input.ppm";
        if (!writeFile(ppmPath, pixmap(in.width, in.height, in.colours)))
            return false;
        for (const auto& option : options) {
            const Bytes ilbm =
                run("'" + ppmtoilbm + "' " + option[1] + " '" + ppmPath + "' 2>/dev/null");
            if (ilbm.empty()) {
                std::fprintf(stderr, "iffseeds: ppmtoilbm %s gave nothing\n", option[1]);
                return false;
            }
            if (!writeSeeds(dir, std::string("netpbm-") + in.name + "-" + option[0], ilbm))
                return false;
        }
        std::remove(ppmPath.c_str());
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: iffseeds OUTDIR [PPMTOILBM]\n");
        return 2;
    }
    const std::string dir = argv[1];
    std::vector<seeds::Picture> all = seeds::pictures();
    for (seeds::Picture& claim : seeds::claims())
        all.push_back(claim);
    for (seeds::Picture& maya : seeds::mayaPictures())
        all.push_back(maya);
    for (seeds::Picture& picture : seeds::handWorked())
        all.push_back(picture);
    for (seeds::Picture& animation : seeds::animations())
        all.push_back(animation);
    for (const seeds::Picture& p : all)
        if (!writeSeeds(dir, p.name, p.file)) {
            std::fprintf(stderr, "iffseeds: cannot write into %s\n", dir.c_str());
            return 1;
        }
    return argc == 3 && !netpbmSeeds(dir, argv[2]) ? 1 : 0;
}
