// The benchmark: makes its pictures, times Quorvane's whole-page and row-by-row decodes beside
// libavcodec, SDL2_image and OpenImageIO and two physical floors (memcpy of the bitmap, a fill of
// fresh pages of its size), checks that the decoders agree on the pixels, and prints one table.
//
//   quorvane_bench [--sizes 2048,4096] [--reps 7] [--only TEXT] [--pictures DIR]
//                  [--quorvane-only 1] [--kernels 1] [--animations 1]
//
// --pictures writes each picture and the native figures (native.tsv) into DIR for the DLL bench;
// --animations times the animations instead (their figures into DIR/animations.tsv).
#include <sys/mman.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "Animations.h"
#include "Decoders.h"
#include "PeakMemory.h"
#include "kinds/planes/KernelVariants.h"

namespace {

using namespace bench;

struct Options {
    std::vector<int> sizes{2048, 4096};
    int reps = 7;
    // A part of the name "kind, packing, size"; empty lets every picture through.
    std::string only;
    std::string pictures;
    bool quorvaneOnly = false; // for profiles: no other decoder, no floor, no check
    bool kernels = false;      // the row kernels of each instruction set, on rows in the cache
    bool animations = false;   // frames per second of the animations
};

// Every flag takes a value, so the arguments go in pairs. A last flag without its value is not
// reached by the loop; the test for an odd argc at the end refuses it.
bool readOptions(int argc, char** argv, Options& o) {
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i], value = argv[i + 1];
        if (flag == "--sizes") {
            o.sizes.clear();
            // For "2048,4096" the first pass stops at the comma and steps over it. Text that is no
            // number leaves end at p and yields 0, which the range check refuses at once; without
            // that check in the loop, p would never advance.
            for (const char* p = value.c_str(); *p != '\0';) {
                char* end = nullptr;
                o.sizes.push_back(int(std::strtol(p, &end, 10)));
                p = *end == ',' ? end + 1 : end;
                if (o.sizes.back() <= 0 || o.sizes.back() > 16384)
                    return false;
            }
        } else if (flag == "--reps") {
            // Text that is no number gives 0, which the check at the end refuses.
            o.reps = std::atoi(value.c_str());
        } else if (flag == "--only") {
            o.only = value;
        } else if (flag == "--animations") {
            o.animations = value == "1";
        } else if (flag == "--kernels") {
            o.kernels = value == "1";
        } else if (flag == "--quorvane-only") {
            o.quorvaneOnly = value == "1";
        } else if (flag == "--pictures") {
            o.pictures = value;
        } else {
            return false;
        }
    }
    return argc % 2 == 1 && o.reps > 0 && !o.sizes.empty();
}

// The best of `reps` timed runs after one warm-up, in seconds; negative when a run fails.
template <typename Run> double bestSeconds(int reps, Run run) {
    // This run is not timed. It brings code and data into the caches, and a decoder that cannot
    // read the picture is found here, before any timing.
    if (!run())
        return -1;
    // Larger than any real run, so the first timed run replaces it; this relies on reps being at
    // least 1, which readOptions ensures.
    double best = 1e30;
    for (int i = 0; i < reps; ++i) {
        const auto start = std::chrono::steady_clock::now();
        const bool ok = run();
        // The clock is read before the result is looked at, so nothing but the run lies between
        // the two readings.
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        if (!ok)
            return -1;
        // The minimum is kept because interruptions by the system can only lengthen a run.
        best = std::min(best, took.count());
    }
    return best;
}

// A failed run's negative time becomes 0, which figure prints as "-". As an example, 2048 x 2048
// pixels in 0.002 s are 4.194 million / 0.002, about 2097 Mpx/s.
double megapixels(const Picture& p, double seconds) {
    return seconds > 0 ? double(p.width) * p.height / seconds / 1e6 : 0;
}

// Where two decoders' pixels differ, or an empty string. HAM decoders may fill the low bits
// of a modified component differently; only bits above them must agree.
std::string difference(const Pixels& a, const Pixels& b, int lowBits) {
    // Must come first: the loop below indexes both byte lists by the length of a's.
    if (a.width != b.width || a.height != b.height || a.rgb != b.rgb)
        return "another size or kind of pixel";
    // The greatest distance allowed between two bytes: 0 low bits give 0, an exact match, 2 give 3
    // and 4 give 15.
    const int slack = (1 << lowBits) - 1;
    for (std::size_t i = 0; i < a.bytes.size(); ++i)
        if (std::abs(int(a.bytes[i]) - int(b.bytes[i])) > slack) {
            // RGB has three bytes a pixel. Byte 6150 of an RGB picture 2048 wide is pixel 2050,
            // reported as (2, 1).
            const std::size_t pixel = i / (a.rgb ? 3 : 1);
            return "pixel (" + std::to_string(pixel % std::size_t(a.width)) + ", " +
                   std::to_string(pixel / std::size_t(a.width)) +
                   "): " + std::to_string(a.bytes[i]) + " against " + std::to_string(b.bytes[i]);
        }
    return "";
}

struct OtherDecoder {
    const char* name;
    Decoder decode;
};

// The order is that of the table's columns: printHeading names them and printRow prints others[0]
// to others[2] by position. A new entry enlarges Row::others by itself but needs a column in both
// functions.
const OtherDecoder kOthers[] = {
    {"libavcodec", &libavcodec}, {"SDL2_image", &sdl2Image}, {"OpenImageIO", &openImageIo}};
constexpr std::size_t kOtherCount = sizeof kOthers / sizeof kOthers[0];

// Speeds are in Mpx/s, and 0 means not measured or failed. With --quorvane-only just the picture,
// page and rows are filled in.
struct Row {
    std::string picture;
    double page = 0, rows = 0, others[kOtherCount] = {}, copy = 0, fresh = 0;
    double peakMiB = 0, bitmapMiB = 0;
    std::string agreement;
};

// Pixels of the row-by-row decode, of the picture as its writer made it and of every other
// decoder against the whole-page decode; a list of those that differ.
std::string checkAgreement(const Picture& p) {
    Pixels page, other;
    // The whole-page decode is the reference for all the comparisons, so nothing can be compared
    // without it.
    if (!quorvanePage(p, &page))
        return "Quorvane failed";
    // Two of a HAM picture's planes say which component to modify, the others carry its high bits.
    // Six planes leave 8 - 4 = 4 low bits open, eight planes leave 8 - 6 = 2. Other kinds must
    // match exactly.
    const int lowBits = p.kind->colour == Colour::Ham ? 8 - (p.kind->planes - 2) : 0;
    std::string report;
    if (!quorvaneRows(p, &other) || !difference(page, other, 0).empty())
        report += " rows differ;";
    // An empty `intended` means there is nothing to compare with, so the check is left out rather
    // than reported.
    if (!p.intended.bytes.empty()) {
        const std::string where = difference(page, p.intended, 0);
        if (!where.empty())
            report += " not as made at " + where + ";";
    }
    // A decoder that cannot read this kind is passed over and does not count as a disagreement;
    // its speed shows as "-".
    for (const OtherDecoder& d : kOthers) {
        if (!d.decode(p, &other))
            continue;
        const std::string where = difference(page, other, lowBits);
        if (!where.empty())
            report += std::string(" ") + d.name + " differs at " + where + ";";
    }
    // main compares with this exact word to choose the exit code, so both must change together.
    return report.empty() ? "agree" : report;
}

double copySeconds(std::size_t bytes, int reps) {
    // Filling both buffers here touches their pages before the clock starts, so the copy is timed
    // without the cost of first use, which freshFillSeconds measures.
    std::vector<std::uint8_t> from(bytes, 0x5A), to(bytes, 0);
    return bestSeconds(reps, [&] {
        std::memcpy(to.data(), from.data(), bytes);
        // Reading a byte back gives the copy a use and doubles as the run's result.
        return to[bytes / 2] == 0x5A;
    });
}

// Maps and unmaps a new block in every run, so each fill pays for the system supplying its pages.
// A block kept between runs would pay only in the warm-up.
double freshFillSeconds(std::size_t bytes, int reps) {
    return bestSeconds(reps, [&] {
        void* block =
            mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (block == MAP_FAILED)
            return false;
        std::memset(block, 0x5A, bytes);
        // The volatile read has to happen, so the fill before it cannot be dropped as unused.
        const bool ok = static_cast<volatile std::uint8_t*>(block)[bytes / 2] == 0x5A;
        munmap(block, bytes);
        return ok;
    });
}

Row measure(const Picture& p, int reps, bool quorvaneOnly) {
    Row row;
    row.picture = p.name + ", " + std::to_string(p.width);
    // The null output keeps the copying into the common form out of the timing; checkAgreement
    // does that separately.
    row.page = megapixels(p, bestSeconds(reps, [&] { return quorvanePage(p, nullptr); }));
    row.rows = megapixels(p, bestSeconds(reps, [&] { return quorvaneRows(p, nullptr); }));
    if (quorvaneOnly)
        return row;
    // Decodes everything once more, outside the timed runs.
    row.agreement = checkAgreement(p);
    for (std::size_t i = 0; i < kOtherCount; ++i)
        row.others[i] =
            megapixels(p, bestSeconds(reps, [&] { return kOthers[i].decode(p, nullptr); }));
    // The size of the real bitmap, header and table included, so that both floors move as many
    // bytes as the decode hands over.
    const std::size_t bitmap = quorvaneBlockBytes(p);
    if (bitmap == 0)
        return row; // Quorvane failed: the last column says so
    row.copy = megapixels(p, copySeconds(bitmap, reps));
    row.fresh = megapixels(p, freshFillSeconds(bitmap, reps));
    // The order matters: the level in use is noted, the peak restarted, and then a single decode
    // runs before the peak is read against that level. Anything allocated in between would be
    // counted as the decoder's.
    const std::size_t base = peak::now();
    peak::restart();
    quorvanePage(p, nullptr);
    row.peakMiB = double(peak::above(base)) / (1 << 20);
    row.bitmapMiB = double(bitmap) / (1 << 20);
    return row;
}

// Zero and negative values, the marks of a failed or absent measurement, become "-". From 100 up
// the decimals go: 99.5 stays "99.5" and 250.4 becomes "250".
std::string figure(double v) {
    if (v <= 0)
        return "-";
    char text[32];
    std::snprintf(text, sizeof text, v >= 100 ? "%.0f" : "%.1f", v);
    return text;
}

void printHeading() {
    std::printf("| %-26s | %7s | %7s | %10s | %10s | %11s | %7s | %7s | %7s | %7s | %13s | %s\n",
                "picture", "page", "rows", "libavcodec", "SDL2_image", "OpenImageIO", "x other",
                "memcpy", "fresh", "floor", "peak/bitmap", "pixels");
    // Each run of dashes is two longer than its column's width, for the spaces beside the text: 26
    // gives 28. printRow repeats the widths of the heading, so a change belongs in all three
    // formats.
    std::printf("|%s|%s|%s|%s|%s|%s|%s|%s|%s|%s|%s|---\n", std::string(28, '-').c_str(),
                std::string(9, '-').c_str(), std::string(9, '-').c_str(),
                std::string(12, '-').c_str(), std::string(12, '-').c_str(),
                std::string(13, '-').c_str(), std::string(9, '-').c_str(),
                std::string(9, '-').c_str(), std::string(9, '-').c_str(),
                std::string(9, '-').c_str(), std::string(15, '-').c_str());
}

void printRow(const Row& r) {
    const double best = std::max(r.page, r.rows);
    // Failed decoders hold 0, so a maximum of 0 means that none could read the picture, and the
    // ratio is printed as "-".
    const double other = *std::max_element(std::begin(r.others), std::end(r.others));
    // The floor of a whole-page decode is the slower of its two unavoidable parts: moving the
    // bitmap's bytes and touching a fresh block of that size.
    const double floor = std::min(r.copy, r.fresh);
    char peak[32];
    std::snprintf(peak, sizeof peak, "%.2f/%.2f", r.peakMiB, r.bitmapMiB);
    // The figures are speeds, so the slower part is the smaller one. With a copy at 4000, fresh
    // pages at 2500 and a best decode of 2000 Mpx/s, the floor column shows 100 * 2000 / 2500 =
    // 80%. That column is six wide plus the percent sign, which makes the heading's seven.
    std::printf("| %-26s | %7s | %7s | %10s | %10s | %11s | %7s | %7s | %7s | %6s%% | %13s | %s\n",
                r.picture.c_str(), figure(r.page).c_str(), figure(r.rows).c_str(),
                figure(r.others[0]).c_str(), figure(r.others[1]).c_str(),
                figure(r.others[2]).c_str(), other > 0 ? figure(best / other).c_str() : "-",
                figure(r.copy).c_str(), figure(r.fresh).c_str(), figure(100 * best / floor).c_str(),
                peak, r.agreement.c_str());
    // Shows each row as soon as it is measured, also when the output goes to a pipe or file and
    // would be held back in the buffer.
    std::fflush(stdout);
}

bool writeFile(const std::string& path, const iff::Bytes& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose stands first so that the file is closed even after a short write. Its own result
    // counts too, since buffered bytes may fail to reach the disk only then.
    return std::fclose(f) == 0 && ok;
}

// Spaces and commas become underscores, each by itself: "A, B" at 2048 gives "A__B-2048.iff".
std::string fileName(const Picture& p) {
    std::string name = p.name + "-" + std::to_string(p.width) + ".iff";
    for (char& c : name)
        if (c == ' ' || c == ',')
            c = '_';
    return name;
}

// Each variant's kernels over one 2048-pixel row of the benchmark's HAM8 and 24-plane
// pictures, a thousand times: Mpx/s of the work alone, its data in the cache.
void timeKernels(int reps) {
    constexpr int kWidth = 2048, kRepeat = 1000;
    // The kinds are taken by position, so reordering kKinds changes what is measured here without
    // any error.
    const Picture ham = makePicture(kKinds[5], kKinds[5].packings[0], kWidth);
    const Picture rgb = makePicture(kKinds[6], kKinds[6].packings[0], kWidth);
    const std::size_t prb = std::size_t(iff::planeRowBytes(kWidth));
    // The middle row of each picture, after the 48-byte BODY that starts the pixel data.
    const std::uint8_t* hamRow = ham.file.data() + ham.file.size() - prb * 8 * (kWidth / 2);
    // Counted back from the end of the file, over the last 1024 rows of 24 planes with prb bytes
    // each. This holds only while the first packing stores rows at their full size and nothing
    // follows the pixel data.
    const std::uint8_t* rgbRow = rgb.file.data() + rgb.file.size() - prb * 24 * (kWidth / 2);
    // `out` has room for three bytes a pixel; the kernel that makes indices uses the first third.
    std::vector<std::uint8_t> chunky(kWidth), out(3 * kWidth);
    // HAM8 has six data bits, hence 64 base colours. The largest, 63 * 0x030507 = 12467385, still
    // fits in 24 bits.
    std::vector<std::uint32_t> colours(64);
    for (int i = 0; i < 64; ++i)
        colours[std::size_t(i)] = std::uint32_t(i * 0x030507);
    // In the order of the heading's columns below, which are written out by hand.
    const struct {
        const char* name;
        KernelVariant variant;
    } variants[] = {{"scalar", KernelVariant::Scalar},
                    {"SSE2", KernelVariant::Sse2},
                    {"SSSE3", KernelVariant::Ssse3},
                    {"AVX2", KernelVariant::Avx2}};
    std::printf("| kernel (2048 pixels, in cache) | scalar | SSE2 | SSSE3 | AVX2 "
                "|\n|---|---|---|---|---|\n");
    const char* kernelNames[] = {"8 planes to indices", "24 planes to BGR", "HAM8 planes to BGR",
                                 "HAM8 bytes to BGR"};
    for (int kernel = 0; kernel < 4; ++kernel) {
        std::printf("| %s |", kernelNames[kernel]);
        for (const auto& v : variants) {
            const RowKernels* k = rowKernels(v.variant);
            // No kernels for this variant: the cell is still printed, so that the later columns
            // stay in place.
            if (k == nullptr) {
                std::printf(" - |");
                continue;
            }
            // Prepares the indices that the fourth kernel reads, outside the timing, so that
            // kernel is measured without the merging of planes.
            k->mergeIndexed(hamRow, prb, 8, kWidth, chunky.data());
            const double seconds = bestSeconds(reps, [&] {
                for (int i = 0; i < kRepeat; ++i) {
                    if (kernel == 0)
                        k->mergeIndexed(hamRow, prb, 8, kWidth, out.data());
                    else if (kernel == 1)
                        k->mergeTrueColour(rgbRow, prb, kWidth, out.data());
                    else if (kernel == 2)
                        k->hamPlanar(hamRow, prb, 6, kWidth, colours.data(), out.data());
                    else
                        k->hamChunky(chunky.data(), 6, kWidth, colours.data(), out.data());
                }
                // Looks at the output so that the work has a use. A false result would count as a
                // failed run and print "-".
                return out[1] != 1 || out[2] != 2;
            });
            // One run covers 2048 * 1000 = 2048000 pixels, so 0.001 s gives 2048 Mpx/s. A failed
            // run's negative time gives a negative figure, shown as "-".
            std::printf(" %s |", figure(double(kWidth) * kRepeat / seconds / 1e6).c_str());
        }
        std::printf("\n");
    }
}

// Frames per second of each animation played first to last, whole page and row by row, beside
// libavcodec; `figures` (may be null) gets "FILE NAME WIDTH HEIGHT FRAMES PAGE ROWS" lines.
bool timeAnimations(int reps, const std::string& dir, std::FILE* figures) {
    std::printf("Frames per second, best of %d plays of every frame after a warm-up, one thread; "
                "x libavcodec: Quorvane's best against libavcodec's.\n\n",
                reps);
    std::printf("| %-24s | %6s | %7s | %7s | %10s | %12s | %s\n", "animation", "frames", "page",
                "rows", "libavcodec", "x libavcodec", "last frame");
    std::printf("|--------------------------|--------|---------|---------|------------|----------"
                "----|---\n");
    bool agreed = true;
    for (const AnimationFile& a : benchAnimations()) {
        // Thirty frames in 0.05 s make 600 a second; a failed play gives 0.
        const auto fps = [&](double seconds) { return seconds > 0 ? a.frames / seconds : 0; };
        const double page = fps(bestSeconds(reps, [&] { return quorvanePlay(a, false, nullptr); }));
        const double rows = fps(bestSeconds(reps, [&] { return quorvanePlay(a, true, nullptr); }));
        const double av = fps(bestSeconds(reps, [&] { return libavcodecPlay(a, nullptr); }));
        // Played once more outside the timing, this time keeping the last frame. Only the
        // whole-page route is compared, and a play that fails on either side also shows as
        // "differ".
        Pixels ours, theirs;
        const bool same = quorvanePlay(a, false, &ours) && libavcodecPlay(a, &theirs) &&
                          ours.bytes == theirs.bytes;
        // One differing animation makes the result false, but the remaining ones are still timed
        // and printed.
        agreed = agreed && same;
        const std::string name =
            a.name + ", " + std::to_string(a.width) + "x" + std::to_string(a.height);
        std::printf("| %-24s | %6d | %7s | %7s | %10s | %12s | %s\n", name.c_str(), a.frames,
                    figure(page).c_str(), figure(rows).c_str(), figure(av).c_str(),
                    av > 0 ? figure(std::max(page, rows) / av).c_str() : "-",
                    same ? "agree" : "differ");
        if (figures == nullptr)
            continue;
        // The name holds only the size, so two animations of the same size would overwrite each
        // other's file.
        std::string file =
            "anim-" + std::to_string(a.width) + "x" + std::to_string(a.height) + ".iff";
        if (!writeFile(dir + "/" + file, a.file))
            return false;
        std::fprintf(figures, "%s\t%s\t%d\t%d\t%d\t%.1f\t%.1f\n", file.c_str(), name.c_str(),
                     a.width, a.height, a.frames, page, rows);
    }
    return agreed;
}

} // namespace

// The exit code is 2 for bad arguments, 1 when a file cannot be written or the decoders disagree,
// and 0 otherwise.
int main(int argc, char** argv) {
    Options options;
    if (!readOptions(argc, argv, options)) {
        std::fprintf(stderr, "usage: quorvane_bench [--sizes 2048,4096] [--reps 7] [--only TEXT] "
                             "[--pictures DIR]\n");
        return 2;
    }
    // Handled before any file is opened, so --kernels takes precedence over --animations and
    // --pictures has no effect with it.
    if (options.kernels) {
        timeKernels(options.reps);
        return 0;
    }
    std::FILE* figures = nullptr;
    const char* list = options.animations ? "/animations.tsv" : "/native.tsv";
    // The file is opened only when a folder was given, and the folder must already exist. From
    // here on a null `figures` means that no files are wanted.
    if (!options.pictures.empty() &&
        (figures = std::fopen((options.pictures + list).c_str(), "w")) == nullptr) {
        std::fprintf(stderr, "quorvane_bench: cannot write into %s\n", options.pictures.c_str());
        return 1;
    }
    if (options.animations) {
        const bool agreed = timeAnimations(options.reps, options.pictures, figures);
        if (figures != nullptr)
            std::fclose(figures);
        return agreed ? 0 : 1;
    }
    std::printf("Mpx/s, best of %d after a warm-up, one thread; x other: Quorvane's best against "
                "the fastest other decoder; floor: Quorvane's best against the slower of memcpy "
                "and fresh pages; peak/bitmap: MiB allocated at the peak of a whole-page decode "
                "against the bitmap's MiB.\n\n",
                options.reps);
    printHeading();
    bool agreed = true;
    for (int size : options.sizes)
        for (const Kind& kind : kKinds)
            for (const Packing& packing : kind.packings) {
                // The packings of a kind fill its array from the front; the first entry without a
                // name ends them.
                if (packing.name == nullptr)
                    break;
                const std::string name =
                    std::string(kind.name) + ", " + packing.name + ", " + std::to_string(size);
                // Tested before the picture is made, so those left out cost no time. The size is
                // part of the name: "--only 4096" picks that size alone.
                if (!options.only.empty() && name.find(options.only) == std::string::npos)
                    continue;
                const Picture p = makePicture(kind, packing, size);
                const Row row = measure(p, options.reps, options.quorvaneOnly);
                printRow(row);
                // With --quorvane-only the agreement stays empty because nothing was compared, and
                // that must not count as a disagreement.
                agreed = agreed && (options.quorvaneOnly || row.agreement == "agree");
                if (figures != nullptr) {
                    const std::string file = fileName(p);
                    if (!writeFile(options.pictures + "/" + file, p.file))
                        return 1;
                    // Tab-separated, as the picture's name contains commas and spaces. A failed
                    // decode is written as 0.0.
                    std::fprintf(figures, "%s\t%s\t%d\t%d\t%.1f\t%.1f\n", file.c_str(),
                                 row.picture.c_str(), p.width, p.height, row.page, row.rows);
                }
            }
    if (figures != nullptr)
        std::fclose(figures);
    if (!agreed)
        std::printf("\nSome decoders disagree on the pixels (last column).\n");
    return agreed ? 0 : 1;
}
