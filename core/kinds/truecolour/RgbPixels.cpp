#include "kinds/truecolour/RgbPixels.h"

#include <cstring>
#include <type_traits>

#include "decode/Samples.h"
#include "kinds/truecolour/RgbReadings.h"

Result planRgbPage(const PictureHeader& header, DecodePlan& plan) {
    if (header.info.width < 0 || header.info.height < 0)
        return {IDP_ERR_BAD_DATA, "a size of %d by %d pixels is out of range", header.info.width,
                header.info.height};
    PageInfo& output = plan.output;
    output = header.info;
    output.colorKind = IDP_COLOR_RGB;
    output.bitsPerSample = 8;
    output.samplesPerPixel = 3;
    plan.paletteCount = 0;
    return planPage(plan, 0);
}

void fillBgr(std::uint8_t* out, std::size_t count, Bgr colour) {
    constexpr std::size_t kSeed = 8;
    const std::size_t seeded = count < kSeed ? count : kSeed;
    for (std::size_t i = 0; i < seeded; ++i) {
        out[3 * i] = colour.b;
        out[3 * i + 1] = colour.g;
        out[3 * i + 2] = colour.r;
    }
    // Long runs double what is already written, so that they cost a few block copies.
    const std::size_t total = 3 * count;
    for (std::size_t done = 3 * seeded; done < total;) {
        const std::size_t copy = done < total - done ? done : total - done;
        std::memcpy(out + done, out, copy);
        done += copy;
    }
}

namespace {

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "4-byte loads read pixels as bytes");

std::uint32_t load4(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

void store4(std::uint8_t* out, std::uint32_t bgr) { std::memcpy(out, &bgr, 4); }

// Readers of a stored pixel as a colour in the low three bytes of a word (blue in the lowest,
// then green and red), its fourth byte not meaningful, reading at most `reach(pixelBytes)` bytes.

// Red, green and blue side by side in a pixel of 3 or 4 bytes: a 4-byte load, byte-swapped
// where red comes first, shifted to the colour's first byte.
template <bool kSwap, unsigned kShift> struct Word {
    static std::size_t reach(std::size_t) { return 4; }
    std::uint32_t operator()(const std::uint8_t* p) const {
        const std::uint32_t v = load4(p);
        return (kSwap ? __builtin_bswap32(v) : v) >> kShift;
    }
};
using RgbFirst = Word<true, 8>;   // RGB, RGBA
using RgbSecond = Word<true, 0>;  // ARGB
using BgrFirst = Word<false, 0>;  // BGR, BGRA
using BgrSecond = Word<false, 8>; // ABGR

struct Samples8 {
    RgbOffsets at;
    static std::size_t reach(std::size_t pixelBytes) { return pixelBytes; }
    std::uint32_t operator()(const std::uint8_t* p) const {
        return std::uint32_t(p[at.blue]) | std::uint32_t(p[at.green]) << 8 |
               std::uint32_t(p[at.red]) << 16;
    }
};

std::uint32_t roundTo8(const std::uint8_t* sample) {
    return sampleTo8Bits(std::uint32_t(sample[0]) << 8 | sample[1]);
}

struct Samples16 {
    RgbOffsets at;
    static std::size_t reach(std::size_t pixelBytes) { return pixelBytes; }
    std::uint32_t operator()(const std::uint8_t* p) const {
        return roundTo8(p + at.blue) | roundTo8(p + at.green) << 8 | roundTo8(p + at.red) << 16;
    }
};

// Every pixel but the last as a 4-byte store whose fourth byte the next pixel rewrites; the last
// as three bytes, read by `last`, so that nothing past the pixels is read or written.
template <class Read, class Last>
void gatherWith(Read read, Last last, const std::uint8_t* pixels, std::size_t count,
                std::size_t pixelBytes, std::uint8_t* out) {
    if (count == 0)
        return;
    for (; count > 1; --count, pixels += pixelBytes, out += 3)
        store4(out, read(pixels));
    const std::uint32_t bgr = last(pixels);
    out[0] = std::uint8_t(bgr);
    out[1] = std::uint8_t(bgr >> 8);
    out[2] = std::uint8_t(bgr >> 16);
}

template <class Read>
void gatherWords(const std::uint8_t* pixels, std::size_t count, std::size_t pixelBytes,
                 RgbOffsets at, std::uint8_t* out) {
    // A 4-byte load would pass the end of a last pixel of 3 bytes.
    gatherWith(Read(), Samples8{at}, pixels, count, pixelBytes, out);
}

// Eight pixels `step` bytes apart as eight 4-byte stores 3 bytes apart: a piece writes 24 bytes
// and one more.
template <class Read>
void putEight(Read read, const std::uint8_t* pixels, std::size_t step, std::uint8_t* out) {
    for (int i = 0; i < 8; ++i, pixels += step, out += 3)
        store4(out, read(pixels));
}

// ExpandRuns with a reader of words or samples; `pixelBytes` a size_t, or a constant of one,
// which shortens the chain from one control byte to the next. Where the longest run's bytes and
// pieces fit before `end` and `rowEnd` there is no check a run; nearer, each run is checked.
template <class Read, class Size>
const std::uint8_t* expandRunsWith(Read read, Size pixelBytes, const std::uint8_t* in,
                                   const std::uint8_t* end, std::uint8_t*& out,
                                   const std::uint8_t* rowEnd) {
    constexpr std::size_t kPast = 1;
    const std::size_t reach = Read::reach(pixelBytes);
    std::uint8_t* to = out;
    const auto put = [&](const Run& run) {
        const std::uint8_t* pixels = in + 1;
        in += 1 + run.bytes;
        std::uint8_t* const next = to + 3 * run.count;
        for (std::uint8_t* piece = to; piece < next; piece += 24, pixels += 8 * run.step)
            putEight(read, pixels, run.step, piece);
        to = next;
    };
    const std::size_t mostRead = 1 + (8 * kMostPieces - 1) * pixelBytes + reach;
    constexpr std::size_t kMostWritten = 24 * kMostPieces + kPast;
    if (std::size_t(end - in) > mostRead && std::size_t(rowEnd - to) > kMostWritten) {
        const std::uint8_t* const inLimit = end - mostRead;
        const std::uint8_t* const toLimit = rowEnd - kMostWritten;
        while (in < inLimit && to < toLimit)
            put(runAt(in, pixelBytes));
    }
    while (in < end) {
        const Run run = runAt(in, pixelBytes);
        const std::size_t pieces = (run.count + 7) / 8;
        if (24 * pieces + kPast > std::size_t(rowEnd - to) ||
            1 + (8 * pieces - 1) * run.step + reach > std::size_t(end - in))
            break;
        put(run);
    }
    out = to;
    return in;
}

using Three = std::integral_constant<std::size_t, 3>;
using Four = std::integral_constant<std::size_t, 4>;

template <class Read>
const std::uint8_t* expandWords(const std::uint8_t* in, const std::uint8_t* end, std::uint8_t*& out,
                                const std::uint8_t* rowEnd, std::size_t pixelBytes, RgbOffsets) {
    return pixelBytes == 3 ? expandRunsWith(Read(), Three(), in, end, out, rowEnd)
                           : expandRunsWith(Read(), Four(), in, end, out, rowEnd);
}

template <class Samples>
const std::uint8_t* expandSamples(const std::uint8_t* in, const std::uint8_t* end,
                                  std::uint8_t*& out, const std::uint8_t* rowEnd,
                                  std::size_t pixelBytes, RgbOffsets at) {
    return expandRunsWith(Samples{at}, pixelBytes, in, end, out, rowEnd);
}

} // namespace

PixelReading rgbScalar::reading(std::size_t sampleBytes, std::size_t pixelBytes, RgbOffsets at) {
    if (sampleBytes != 1)
        return {gatherBgr16, expandSamples<Samples16>};
    const auto rgbFrom = [at](std::uint32_t first) {
        return at.red == first && at.green == first + 1 && at.blue == first + 2;
    };
    const auto bgrFrom = [at](std::uint32_t first) {
        return at.blue == first && at.green == first + 1 && at.red == first + 2;
    };
    const bool word = pixelBytes == 3 || pixelBytes == 4;
    if (word && rgbFrom(0))
        return {gatherWords<RgbFirst>, expandWords<RgbFirst>};
    if (word && bgrFrom(0))
        return {gatherWords<BgrFirst>, expandWords<BgrFirst>};
    if (pixelBytes == 4 && rgbFrom(1))
        return {gatherWords<RgbSecond>, expandWords<RgbSecond>};
    if (pixelBytes == 4 && bgrFrom(1))
        return {gatherWords<BgrSecond>, expandWords<BgrSecond>};
    return {rgbScalar::gatherSamples8, expandSamples<Samples8>};
}

void rgbScalar::gatherSamples8(const std::uint8_t* pixels, std::size_t count,
                               std::size_t pixelBytes, RgbOffsets at, std::uint8_t* out) {
    gatherWith(Samples8{at}, Samples8{at}, pixels, count, pixelBytes, out);
}

void gatherBgr16(const std::uint8_t* pixels, std::size_t count, std::size_t pixelBytes,
                 RgbOffsets at, std::uint8_t* out) {
    gatherWith(Samples16{at}, Samples16{at}, pixels, count, pixelBytes, out);
}

namespace {

const PixelReadings kScalarReadings{rgbScalar::reading};
const PixelReadings kSsse3Readings{rgbSsse3::reading};
constexpr VariantTables<PixelReadings> kReadings{&kScalarReadings, nullptr, &kSsse3Readings,
                                                 nullptr};

} // namespace

const PixelReadings* pixelReadings(KernelVariant variant) { return kReadings.of(variant); }

PixelReading pixelReadingFor(std::size_t sampleBytes, std::size_t pixelBytes, RgbOffsets at) {
    return kReadings.widest().choose(sampleBytes, pixelBytes, at);
}
