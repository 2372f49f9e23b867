// reference_fixtures: writes every family of reference pictures into DIR/FAMILY, each NAME.iff
// with NAME.ppm holding the RGB it must decode to and, for HAM, NAME.loads marking the pixels
// whose code loads a colour-map entry; DIR/fixtures.txt lists "FAMILY NAME KIND BITS
// REFERENCES", BITS being the DIB's bits per pixel. The animations go into DIR/animations,
// NAME.ppm holding their frames one under another, and are listed in DIR/animations.txt as
// "NAME WIDTH HEIGHT FRAMES".
//
//   reference_fixtures DIR
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "reference/Fixtures.h"
#include "support/FixtureFiles.h"

namespace {

using fixtures::Fixture;

struct Family {
    const char* name;
    std::vector<Fixture> (*make)();
};

const Family kFamilies[] = {
    {"ilbm", fixtures::ilbmFixtures},
    {"planes", fixtures::planeFixtures},
    {"truecolour", fixtures::trueColourFixtures},
    {"line-palettes", fixtures::linePaletteFixtures},
};

// Every picture is compared with its worked-out pixels, then with the other decoders listed.
std::string listLine(const char* family, const Fixture& f) {
    const std::string others = f.references == "-" ? "" : "," + f.references;
    return std::string(family) + " " + f.name + " " + f.kind + " " + std::to_string(f.dibBits) +
           " expected" + others + "\n";
}

bool writeFixture(const std::string& dir, const Fixture& f) {
    const std::string base = dir + "/" + f.name;
    return fixturefiles::writeFile(base + ".iff", f.file) &&
           fixturefiles::writeFile(base + ".ppm", fixturefiles::ppm(f.width, f.height, f.pixels)) &&
           (f.loads.empty() || fixturefiles::writeFile(base + ".loads", f.loads));
}

bool writeFamily(const std::string& dir, const Family& family, std::string& list) {
    const std::string folder = dir + "/" + family.name;
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    for (const Fixture& f : family.make()) {
        if (!writeFixture(folder, f)) {
            std::fprintf(stderr, "reference_fixtures: cannot write %s into %s\n", f.name.c_str(),
                         folder.c_str());
            return false;
        }
        list += listLine(family.name, f);
    }
    return true;
}

bool writeAnimation(const std::string& dir, const fixtures::AnimFixture& f) {
    std::vector<iff::Rgb> all;
    iff::Bytes loads;
    for (std::size_t k = 0; k < f.frames.size(); ++k) {
        all.insert(all.end(), f.frames[k].begin(), f.frames[k].end());
        iff::append(loads, f.loads[k]);
    }
    const std::string base = dir + "/" + f.name;
    const int tall = f.height * int(f.frames.size());
    return fixturefiles::writeFile(base + ".iff", f.file) &&
           fixturefiles::writeFile(base + ".ppm", fixturefiles::ppm(f.width, tall, all)) &&
           (loads.empty() || fixturefiles::writeFile(base + ".loads", loads));
}

bool writeAnimations(const std::string& dir) {
    const std::string folder = dir + "/animations";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    std::string list;
    for (const fixtures::AnimFixture& f : fixtures::animFixtures()) {
        if (!writeAnimation(folder, f)) {
            std::fprintf(stderr, "reference_fixtures: cannot write %s into %s\n", f.name.c_str(),
                         folder.c_str());
            return false;
        }
        list += f.name + " " + std::to_string(f.width) + " " + std::to_string(f.height) + " " +
                std::to_string(f.frames.size()) + "\n";
    }
    return fixturefiles::writeFile(dir + "/animations.txt", iff::Bytes(list.begin(), list.end()));
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: reference_fixtures DIR\n");
        return 2;
    }
    std::string list;
    for (const Family& family : kFamilies)
        if (!writeFamily(argv[1], family, list))
            return 1;
    return fixturefiles::writeFile(std::string(argv[1]) + "/fixtures.txt",
                                   iff::Bytes(list.begin(), list.end())) &&
                   writeAnimations(argv[1])
               ? 0
               : 1;
}
