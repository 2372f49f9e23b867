// The animation benchmark: frames per second of two op-5 animations (736 x 482 with 7 planes, the
// size and depth of a paint program's sample, and 640 x 480 with 8), played first to last
// through the exports, whole page and row by row, beside libavcodec decoding every frame of the
// same file; the last frames' indices must agree.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "Animations.h"
#include "Decoders.h"
#include "quorvane/Exports.h"
#include "support/AnimBuilder.h"

namespace bench {

namespace {

// Frame k's indices: a still background of shaded bands, and three discs and a bar that move.
std::vector<std::uint32_t> frameValues(int width, int height, int planes, int k) {
    // For 7 planes top is 127. The background sum reaches at most 6 * 9 + 4 + 1 = 59, so it never
    // meets the four highest indices, top - 3 to top, which are kept for the shapes that move.
    const std::uint32_t top = (1u << planes) - 1;
    std::vector<std::uint32_t> v(std::size_t(width) * std::size_t(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            v[std::size_t(y) * std::size_t(width) + std::size_t(x)] =
                std::uint32_t((y * 7 / height) * 9 + (x * 5 / width) + ((x + y) / 3) % 2) % top;
    // The box of the disc is clamped to the page before the loops, so a disc that crosses an edge
    // is cut off there and never writes outside v.
    const auto disc = [&](int cx, int cy, int r, std::uint32_t colour) {
        for (int y = std::max(0, cy - r); y < std::min(height, cy + r); ++y)
            for (int x = std::max(0, cx - r); x < std::min(width, cx + r); ++x)
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) < r * r)
                    v[std::size_t(y) * std::size_t(width) + std::size_t(x)] = colour;
    };
    disc(40 + 12 * k, height / 3, 36, top);
    disc(width - 60 - 9 * k, height / 2, 48, top - 1);
    disc(width / 2, 50 + 7 * k, 30, top - 2);
    // The bar is drawn last and so covers the discs. Its stripes are 32 pixels on and 32 off and
    // move 16 pixels left a frame, so the pattern repeats every 64 / 16 = 4 frames.
    for (int y = height - 40; y < height - 20; ++y)
        for (int x = 0; x < width; ++x)
            if ((x + 16 * k) % 64 < 32)
                v[std::size_t(y) * std::size_t(width) + std::size_t(x)] = top - 3;
    return v;
}

AnimationFile makeAnimation(const char* name, int width, int height, int planes, int frames) {
    anim::Animation a;
    // The casts keep the low eight bits: entry 7 has 7 * 37 = 259, stored as 3.
    for (int i = 0; i < 1 << planes; ++i)
        a.colours.push_back(
            {std::uint8_t(i * 37), std::uint8_t(i * 11 + 40), std::uint8_t(255 - i)});
    for (int k = 0; k < frames; ++k) {
        anim::Frame f;
        f.picture =
            anim::Planes::fromValues(width, height, planes, frameValues(width, height, planes, k));
        a.frames.push_back(f);
    }
    return {name, anim::write(a), width, height, frames};
}

// Reads byte by byte, so p needs no alignment.
std::uint32_t le32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

// The file is in memory from the start, so whatever is asked for, the answer is its full size. The
// user pointer must be the StreamSource itself, as quorvanePlay sets it.
std::int32_t wholeFile(void* user, std::uint32_t, std::uint32_t* available) {
    if (available != nullptr)
        *available = static_cast<const StreamSource*>(user)->fileSize;
    return 1;
}

// One frame through IDP_PageDecode or row by row; `last` (when given) gets a page's indices.
bool decodeFrame(ImageHandle handle, bool rows, Pixels* last) {
    if (!rows) {
        DecodeParams params{};
        PageBitmap bitmap{};
        const bool ok = IDP_PageDecode(handle, &params, &bitmap) == IDP_OK;
        if (ok && last != nullptr) {
            // The block is a 40-byte header, a colour table of 4-byte entries whose count stands
            // at offset 32, then the rows, bottom one first and each padded to a multiple of 4
            // bytes. A width of 5 would give a stride of 8; page row 0 lies height - 1 strides in.
            const auto* dib = static_cast<const std::uint8_t*>(GlobalLock(bitmap.dibHandle));
            const std::size_t w = std::size_t(last->width), stride = (w + 3) / 4 * 4;
            const std::uint8_t* pixels = dib + 40 + 4 * std::size_t(le32(dib + 32));
            for (std::size_t y = 0; y < std::size_t(last->height); ++y)
                std::copy_n(pixels + (std::size_t(last->height) - 1 - y) * stride, w,
                            last->bytes.begin() + long(y * w));
            GlobalUnlock(bitmap.dibHandle);
        }
        // The block belongs to the caller, so each frame's is freed here, also when the decode
        // reports an error but has set the handle.
        if (bitmap.dibHandle != nullptr)
            GlobalFree(bitmap.dibHandle);
        return ok;
    }
    DecodeStartInfo info{};
    if (IDP_PageDecodeStart(handle, 0, &info) != IDP_OK)
        return false;
    for (int y = 0; y < info.height; ++y) {
        RowBand band{};
        if (IDP_PageDecodeStep(handle, &band) != IDP_OK)
            return false;
    }
    return IDP_PageDecodeStop(handle) == IDP_OK;
}

} // namespace

std::vector<AnimationFile> benchAnimations() {
    return {makeAnimation("op 5, 7 planes", 736, 482, 7, 30),
            makeAnimation("op 5, 8 planes", 640, 480, 8, 30)};
}

bool quorvanePlay(const AnimationFile& a, bool rows, Pixels* last) {
    StreamSource source{};
    source.data = a.file.data();
    source.fileSize = std::uint32_t(a.file.size());
    source.needBytes = &wholeFile;
    source.user = &source;
    ImageHandle handle = nullptr;
    if (IDP_OpenImage(&source, &handle) != IDP_OK)
        return false;
    std::int32_t frames = 0;
    bool ok = IDP_GetFrameCount(handle, &frames) == IDP_OK && frames == a.frames;
    // Sized before any decoding, because decodeFrame takes the width and height from it and copies
    // into bytes without growing it.
    if (last != nullptr)
        *last = {false, a.width, a.height,
                 std::vector<std::uint8_t>(std::size_t(a.width) * std::size_t(a.height))};
    // The first failure ends the loop, yet the handle is still closed below. Only the final frame
    // gets `last`, so the copying out happens once at most.
    for (std::int32_t k = 0; ok && k < frames; ++k)
        ok = IDP_SelectFrame(handle, k) == IDP_OK &&
             decodeFrame(handle, rows, k + 1 == frames ? last : nullptr);
    IDP_CloseImage(handle);
    return ok;
}

} // namespace bench
