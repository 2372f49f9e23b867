/*
 * Planning copies the header's page description into the plan and overrides its colour fields
 * before planPage sees it. The pixel kernels keep no state and check no bounds, so the caller
 * provides 3 * count output bytes.
 */
#include "decode/RgbPixels.h"

#include <cstring>

IdpResult planRgbPage(const PictureHeader& header, DecodePlan& plan) {
    // A negative size is refused before the plan is touched; zero passes on to planPage.
    if (header.info.width < 0 || header.info.height < 0)
        return IDP_ERR_BAD_DATA;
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
    // Each copy is at most `done` bytes, so source and destination never overlap. For 20 pixels,
    // 24 seeded bytes grow to 48, then a 12-byte copy completes 60.
    for (std::size_t done = 3 * seeded; done < total;) {
        const std::size_t copy = done < total - done ? done : total - done;
        std::memcpy(out + done, out, copy);
        done += copy;
    }
}

void gatherBgr8(const std::uint8_t* pixels, std::size_t count, std::size_t pixelBytes,
                RgbOffsets at, std::uint8_t* out) {
    for (std::size_t i = 0; i < count; ++i, pixels += pixelBytes, out += 3) {
        out[0] = pixels[at.blue];
        out[1] = pixels[at.green];
        out[2] = pixels[at.red];
    }
}

namespace {

std::uint8_t roundTo8(const std::uint8_t* sample) {
    const std::uint32_t v = std::uint32_t(sample[0]) << 8 | sample[1];
    // Adding 32767 rounds to nearest: 128 gives 0, 129 gives 1. The largest sum, 16744192, fits 32
    // bits.
    return std::uint8_t((v * 255 + 32767) / 65535);
}

} // namespace

void gatherBgr16(const std::uint8_t* pixels, std::size_t count, std::size_t pixelBytes,
                 RgbOffsets at, std::uint8_t* out) {
    for (std::size_t i = 0; i < count; ++i, pixels += pixelBytes, out += 3) {
        out[0] = roundTo8(pixels + at.blue);
        out[1] = roundTo8(pixels + at.green);
        out[2] = roundTo8(pixels + at.red);
    }
}
