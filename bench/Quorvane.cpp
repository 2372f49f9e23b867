// The plug-in's core, called through its exports as a host would, with the whole file valid.
#include <cstring>

#include "Decoders.h"
#include "quorvane/Exports.h"

namespace bench {

namespace {

// Answers the core's request for bytes: the file is already in memory, so the count asked for is
// ignored and the full size is reported at once. `user` must point to a StreamSource.
std::int32_t wholeFile(void* user, std::uint32_t, std::uint32_t* available) {
    if (available != nullptr)
        *available = static_cast<const StreamSource*>(user)->fileSize;
    return 1;
}

// Holds one open image for a scope. The source borrows the picture's bytes, so the picture must
// outlive it; a null handle tells the callers that opening failed.
struct Opened {
    explicit Opened(const Picture& picture) {
        source.data = picture.file.data();
        source.fileSize = std::uint32_t(picture.file.size());
        source.needBytes = &wholeFile;
        // The source points to itself, so a copy would still refer to the old object and close the
        // same handle twice; hence the deleted copies.
        source.user = &source;
        if (IDP_OpenImage(&source, &handle) != IDP_OK)
            handle = nullptr;
    }
    ~Opened() { IDP_CloseImage(handle); }
    Opened(const Opened&) = delete;
    Opened& operator=(const Opened&) = delete;
    StreamSource source{};
    ImageHandle handle = nullptr;
};

// Reads byte by byte, so `p` needs no alignment; each byte is widened before its shift to keep the
// top one out of the sign bit.
std::uint32_t le32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

void startPixels(int width, int height, int bitsPerPixel, Pixels& out) {
    out.rgb = bitsPerPixel == 24;
    out.width = width;
    out.height = height;
    out.bytes.assign(std::size_t(width) * std::size_t(height) * (out.rgb ? 3 : 1), 0);
}

// One DIB row (1, 8 or 24 bits a pixel) as row `y` of `out`.
void takeRow(const std::uint8_t* row, int bitsPerPixel, int y, Pixels& out) {
    const std::size_t w = std::size_t(out.width);
    if (bitsPerPixel == 24) {
        std::uint8_t* to = out.bytes.data() + 3 * w * std::size_t(y);
        // A DIB stores blue, green, red; the outer two swap places.
        for (std::size_t x = 0; x < w; ++x) {
            to[3 * x] = row[3 * x + 2];
            to[3 * x + 1] = row[3 * x + 1];
            to[3 * x + 2] = row[3 * x];
        }
        return;
    }
    std::uint8_t* to = out.bytes.data() + w * std::size_t(y);
    // At 1 bit the leftmost pixel is the top bit: x = 10 reads byte 1, shifted right by 5.
    for (std::size_t x = 0; x < w; ++x)
        to[x] = bitsPerPixel == 8 ? row[x] : std::uint8_t((row[x / 8] >> (7 - x % 8)) & 1);
}

} // namespace

// Decodes the page in one call. With a null `out` the pixels are not converted, leaving just the
// decode.
bool quorvanePage(const Picture& picture, Pixels* out) {
    Opened image(picture);
    if (image.handle == nullptr)
        return false;
    DecodeParams params{};
    PageBitmap bitmap{};
    const bool ok = IDP_PageDecode(image.handle, &params, &bitmap) == IDP_OK;
    if (ok && out != nullptr) {
        const auto* dib = static_cast<const std::uint8_t*>(GlobalLock(bitmap.dibHandle));
        const int width = int(le32(dib + 4)), height = int(le32(dib + 8));
        const int bits = dib[14];
        // Rows are padded to 4 bytes: 10 pixels of 24 bits take 271 / 32 * 4 = 32.
        const std::size_t stride = (std::size_t(width) * std::size_t(bits) + 31) / 32 * 4;
        // Skips the 40-byte header and 4 bytes for each palette entry, so the header's count must
        // be the number really stored.
        const std::uint8_t* pixels = dib + 40 + 4 * le32(dib + 32);
        startPixels(width, height, bits, *out);
        // The DIB is bottom-up: its last stored row is the picture's top.
        for (int y = 0; y < height; ++y)
            takeRow(pixels + std::size_t(height - 1 - y) * stride, bits, y, *out);
        GlobalUnlock(bitmap.dibHandle);
    }
    if (bitmap.dibHandle != nullptr)
        GlobalFree(bitmap.dibHandle);
    return ok;
}

// Decodes a row at a time, one step each; rows are taken top first, with no flip.
bool quorvaneRows(const Picture& picture, Pixels* out) {
    Opened image(picture);
    DecodeStartInfo info{};
    if (image.handle == nullptr || IDP_PageDecodeStart(image.handle, 0, &info) != IDP_OK)
        return false;
    if (out != nullptr)
        startPixels(info.width, info.height, info.bitsPerPixel, *out);
    for (int y = 0; y < info.height; ++y) {
        RowBand band{};
        if (IDP_PageDecodeStep(image.handle, &band) != IDP_OK)
            return false;
        if (out != nullptr)
            takeRow(band.rowPixels, info.bitsPerPixel, y, *out);
    }
    return IDP_PageDecodeStop(image.handle) == IDP_OK;
}

// The DIB's size worked out from its header, 0 on failure: 320 x 200 at 8 bits with 256 colours
// gives 40 + 1024 + 64000 = 65064.
std::size_t quorvaneBlockBytes(const Picture& picture) {
    Opened image(picture);
    DecodeParams params{};
    PageBitmap bitmap{};
    if (image.handle == nullptr || IDP_PageDecode(image.handle, &params, &bitmap) != IDP_OK)
        return 0;
    const auto* dib = static_cast<const std::uint8_t*>(GlobalLock(bitmap.dibHandle));
    const std::size_t width = le32(dib + 4), height = le32(dib + 8), bits = dib[14];
    const std::size_t bytes = 40 + 4 * le32(dib + 32) + (width * bits + 31) / 32 * 4 * height;
    GlobalUnlock(bitmap.dibHandle);
    GlobalFree(bitmap.dibHandle);
    return bytes;
}

} // namespace bench
