// The scalar variant of the row kernels, the variants' table, and the public kernels, which run
// the widest variant.
#include "kinds/planes/PixelKernels.h"

#include "kinds/planes/KernelVariants.h"
#include "kinds/planes/PlaneSpread.h"

namespace {

// Bits of up to eight consecutive planes at byte column `column`, as eight pixel bytes.
inline std::uint64_t gatherPlanes(const std::uint8_t* planes, std::size_t planeRowBytes, int first,
                                  int count, std::size_t column) {
    // Plane first + k supplies bit k of every pixel's byte: a pixel set in the first and third of
    // the planes gets 5. `count` must not pass 8, or bits would spill into the next pixel's byte.
    std::uint64_t bits = 0;
    for (int k = 0; k < count; ++k)
        bits |= kSpread[planes[std::size_t(first + k) * planeRowBytes + column]] << k;
    return bits;
}

// Pixel 0 is the least significant byte. Shifting, rather than reading memory, keeps this true
// whatever the machine's byte order.
inline std::uint8_t pixelByte(std::uint64_t bits, int i) { return std::uint8_t(bits >> (8 * i)); }

inline void putColour(std::uint8_t* out, std::uint32_t rgb) {
    out[0] = std::uint8_t(rgb);
    out[1] = std::uint8_t(rgb >> 8);
    out[2] = std::uint8_t(rgb >> 16);
}

// One hold-and-modify step on a 0x00RRGGBB colour; a modified component's low bits stay 0.
// Branch-free: the control codes of real pictures are too irregular to predict.
inline std::uint32_t holdAndModify(std::uint32_t current, unsigned value, unsigned code, int shift,
                                   const std::uint32_t* colours) {
    // Indexed by code. Entry 0 is only a filler, since the modified colour is discarded for code
    // 0.
    constexpr std::uint32_t kKept[4] = {0, 0xFFFF00u, 0x00FFFFu, 0xFF00FFu};
    constexpr int kPlace[4] = {0, 0, 16, 8}; // blue, red, green
    // With four data planes the shift is 4: value 10 becomes 0xA0, and code 3 turns 0x102030 into
    // 0x10A030. The largest value, 15, gives 240 and not 255.
    const std::uint32_t modified =
        (current & kKept[code]) | ((std::uint32_t(value) << shift) << kPlace[code]);
    // Read for every pixel, even when the code modifies, so `colours` must hold an entry for every
    // possible value: 16 with four data planes, 64 with six.
    const std::uint32_t mapped = colours[value];
    return code == 0 ? mapped : modified;
}

} // namespace

// `planes` and `out` are the starts of the row, not of the tail; `column` counts bytes of a plane
// row, so output resumes at pixel 8 * column.
void scalar::mergeIndexedFrom(const std::uint8_t* planes, std::size_t planeRowBytes, int planeCount,
                              int width, std::size_t column, std::uint8_t* out) {
    // Planes past the eighth are ignored, as a pixel byte has no room for them.
    const int used = planeCount < 8 ? planeCount : 8;
    const std::size_t whole = std::size_t(width) / 8;
    for (std::size_t c = column; c < whole; ++c) {
        const std::uint64_t bits = gatherPlanes(planes, planeRowBytes, 0, used, c);
        for (int i = 0; i < 8; ++i)
            out[8 * c + std::size_t(i)] = pixelByte(bits, i);
    }
    // A width of 13 has one whole column and 5 pixels left. The partial column is done apart so
    // that nothing is written past `width`, and when the width is a multiple of 8 no further plane
    // byte is read.
    const int rest = width % 8;
    if (rest > 0) {
        const std::uint64_t bits = gatherPlanes(planes, planeRowBytes, 0, used, whole);
        for (int i = 0; i < rest; ++i)
            out[8 * whole + std::size_t(i)] = pixelByte(bits, i);
    }
}

// Planes 0 to 7 are red, 8 to 15 green and 16 to 23 blue, while the output runs blue, green, red.
// Like the indexed merge, it takes row starts and an absolute column.
void scalar::mergeTrueColourFrom(const std::uint8_t* planes, std::size_t planeRowBytes, int width,
                                 std::size_t column, std::uint8_t* out) {
    const std::size_t columns = (std::size_t(width) + 7) / 8;
    for (std::size_t c = column; c < columns; ++c) {
        const std::uint64_t red = gatherPlanes(planes, planeRowBytes, 0, 8, c);
        const std::uint64_t green = gatherPlanes(planes, planeRowBytes, 8, 8, c);
        const std::uint64_t blue = gatherPlanes(planes, planeRowBytes, 16, 8, c);
        const int count = width - int(8 * c) < 8 ? width - int(8 * c) : 8;
        std::uint8_t* pixel = out + 24 * c;
        for (int i = 0; i < count; ++i, pixel += 3) {
            pixel[0] = pixelByte(blue, i);
            pixel[1] = pixelByte(green, i);
            pixel[2] = pixelByte(red, i);
        }
    }
}

// The value sits in the low `dataPlanes` bits and the code in the two bits above. With six data
// planes, 0xC5 is code 3 and value 5, so green becomes 5 << 2 = 20. Handing the returned colour to
// the next call continues the row; a count of 0 returns `current` unchanged.
std::uint32_t scalar::hamChunkyFrom(const std::uint8_t* pixels, int dataPlanes, int count,
                                    const std::uint32_t* colours, std::uint32_t current,
                                    std::uint8_t* out) {
    const int shift = 8 - dataPlanes;
    const unsigned valueMask = (1u << dataPlanes) - 1u;
    for (int x = 0; x < count; ++x) {
        const unsigned stored = pixels[x];
        current =
            holdAndModify(current, stored & valueMask, (stored >> dataPlanes) & 3u, shift, colours);
        putColour(out + 3 * std::size_t(x), current);
    }
    return current;
}

namespace {

void mergeIndexedScalar(const std::uint8_t* planes, std::size_t planeRowBytes, int planeCount,
                        int width, std::uint8_t* out) {
    scalar::mergeIndexedFrom(planes, planeRowBytes, planeCount, width, 0, out);
}

void mergeTrueColourScalar(const std::uint8_t* planes, std::size_t planeRowBytes, int width,
                           std::uint8_t* out) {
    scalar::mergeTrueColourFrom(planes, planeRowBytes, width, 0, out);
}

void hamPlanarScalar(const std::uint8_t* planes, std::size_t planeRowBytes, int dataPlanes,
                     int width, const std::uint32_t* colours, std::uint8_t* out) {
    const int shift = 8 - dataPlanes;
    const std::size_t columns = (std::size_t(width) + 7) / 8;
    // Each row starts from black, and the colour is kept across columns because a pixel may modify
    // the last one of the column before.
    std::uint32_t current = 0;
    for (std::size_t c = 0; c < columns; ++c) {
        const std::uint64_t values = gatherPlanes(planes, planeRowBytes, 0, dataPlanes, c);
        // The control planes follow the data planes directly. Taking exactly two keeps codes
        // within 0 to 3, the range of holdAndModify's tables.
        const std::uint64_t codes = gatherPlanes(planes, planeRowBytes, dataPlanes, 2, c);
        const int count = width - int(8 * c) < 8 ? width - int(8 * c) : 8;
        std::uint8_t* pixel = out + 24 * c;
        for (int i = 0; i < count; ++i, pixel += 3) {
            current =
                holdAndModify(current, pixelByte(values, i), pixelByte(codes, i), shift, colours);
            putColour(pixel, current);
        }
    }
}

void hamChunkyScalar(const std::uint8_t* pixels, int dataPlanes, int width,
                     const std::uint32_t* colours, std::uint8_t* out) {
    // The 0 is the black a row starts from; the returned colour is dropped because rows do not
    // continue one another.
    scalar::hamChunkyFrom(pixels, dataPlanes, width, colours, 0, out);
}

} // namespace

// Filled by position, in the order of RowKernels' fields. The four signatures differ, so a swapped
// pair would not compile.
extern const RowKernels kScalarKernels{mergeIndexedScalar, mergeTrueColourScalar, hamPlanarScalar,
                                       hamChunkyScalar};

namespace {

// Holds only the tables' addresses, so it is a compile-time constant and does not depend on the
// order in which other files' objects are initialised.
constexpr VariantTables<RowKernels> kRowKernels{&kScalarKernels, &kSse2Kernels, &kSsse3Kernels,
                                                &kAvx2Kernels};

const RowKernels& bestRowKernels() { return kRowKernels.widest(); }

} // namespace

const RowKernels* rowKernels(KernelVariant variant) { return kRowKernels.of(variant); }

// DeepPlaneKernels calls this once per plane group and strip: a 48-plane row 640 pixels wide takes
// 3 strips of 6 groups, 18 calls. Short widths must therefore work in every variant.
void mergeIndexedRow(const std::uint8_t* planes, std::size_t planeRowBytes, int planeCount,
                     int width, std::uint8_t* out) {
    bestRowKernels().mergeIndexed(planes, planeRowBytes, planeCount, width, out);
}

void mergeTrueColourRow(const std::uint8_t* planes, std::size_t planeRowBytes, int width,
                        std::uint8_t* out) {
    bestRowKernels().mergeTrueColour(planes, planeRowBytes, width, out);
}

// `dataPlanes` leaves out the two control planes, so the row reads dataPlanes + 2 planes in all.
void convertHamPlanarRow(const std::uint8_t* planes, std::size_t planeRowBytes, int dataPlanes,
                         int width, const std::uint32_t* colours, std::uint8_t* out) {
    bestRowKernels().hamPlanar(planes, planeRowBytes, dataPlanes, width, colours, out);
}

void convertHamChunkyRow(const std::uint8_t* pixels, int dataPlanes, int width,
                         const std::uint32_t* colours, std::uint8_t* out) {
    bestRowKernels().hamChunky(pixels, dataPlanes, width, colours, out);
}
