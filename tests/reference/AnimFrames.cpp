// anim_frames: decodes every frame of a picture through the plug-in's exports (IDP_GetFrameCount,
// IDP_SelectFrame, then a whole page or row by row) and writes them to stdout as 8-bit RGB, top
// row first, in frame order. --exact grants exactly the bytes each request asks for; --reverse
// selects the frames last to first.
//
//   anim_frames [--rows] [--exact] [--reverse] FILE
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "quorvane/Exports.h"
#include "support/NativeHost.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Decodes each frame into its own RGB buffer, through the packed DIB of decodePage or the single
// rows of decodeRows, and writes the buffers out once the image is closed. Both paths share
// rgbRow, so they give the same output when the plug-in delivers the same pixels. The calls go in
// a fixed order: IDP_Init, IDP_OpenImage, then IDP_SelectFrame before each decode, and
// IDP_CloseImage last.
std::uint32_t le32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

// One DIB row of 1, 4, 8 or 24 bits as RGB; `palette` holds B, G, R, x entries.
void rgbRow(const std::uint8_t* row, std::uint32_t bits, std::int32_t width,
            const std::uint8_t* palette, std::uint8_t* out) {
    for (std::int32_t x = 0; x < width; ++x, out += 3) {
        if (bits == 24) {
            out[0] = row[3 * x + 2], out[1] = row[3 * x + 1], out[2] = row[3 * x];
            continue;
        }
        // The leftmost pixel sits in the highest bits of a byte. At 4 bits, x = 3 starts at bit
        // 12: byte 1, shift 8 - 4 - 4 = 0, the low half.
        const unsigned shift = 8 - bits - (unsigned(x) * bits) % 8;
        const unsigned index = (row[unsigned(x) * bits / 8] >> shift) & ((1u << bits) - 1);
        out[0] = palette[4 * index + 2], out[1] = palette[4 * index + 1],
        out[2] = palette[4 * index];
    }
}

// DIB rows are padded to whole 32-bit words: 17 pixels of 4 bits are 68 bits, (68 + 31) / 32 = 3
// words, 12 bytes.
std::uint32_t stride(std::int32_t width, std::uint32_t bits) {
    return (std::uint32_t(width) * bits + 31) / 32 * 4;
}

// The page as RGB, from the packed DIB of IDP_PageDecode.
bool decodePage(ImageHandle handle, Bytes& rgb) {
    DecodeParams params{};
    PageBitmap bitmap{};
    if (IDP_PageDecode(handle, &params, &bitmap) != IDP_OK || bitmap.dibHandle == nullptr)
        return false;
    const auto* dib = static_cast<const std::uint8_t*>(GlobalLock(bitmap.dibHandle));
    // The offsets are those of BITMAPINFOHEADER: width at 4, height at 8, bit count at 14, colours
    // used at 32.
    const auto width = std::int32_t(le32(dib + 4));
    const auto height = std::int32_t(le32(dib + 8));
    const std::uint32_t bits = std::uint32_t(dib[14]) | std::uint32_t(dib[15]) << 8;
    const std::uint32_t used = le32(dib + 32);
    // A count of 0 means a full palette, 256 entries at 8 bits. The pixels start after the header
    // and these entries, so a wrong count would shift the whole picture.
    const std::uint32_t colours = bits <= 8 ? (used != 0 ? used : 1u << bits) : 0;
    const std::uint8_t* pixels = dib + le32(dib) + 4 * colours;
    const std::int32_t rows = height < 0 ? -height : height;
    rgb.assign(std::size_t(width) * std::size_t(rows) * 3, 0);
    for (std::int32_t y = 0; y < rows; ++y) {
        // A positive height means bottom-up storage: of 5 rows, the top one is stored as row 4. A
        // negative height means top-down, where the rows are already in output order.
        const std::int32_t stored = height < 0 ? y : rows - 1 - y;
        rgbRow(pixels + std::size_t(stored) * stride(width, bits), bits, width, dib + le32(dib),
               rgb.data() + std::size_t(y) * std::size_t(width) * 3);
    }
    GlobalUnlock(bitmap.dibHandle);
    // The page's memory belongs to the caller after a successful decode, so it is freed here for
    // every frame.
    GlobalFree(bitmap.dibHandle);
    return true;
}

// The page as RGB, row by row through IDP_PageDecodeStart and IDP_PageDecodeStep.
bool decodeRows(ImageHandle handle, Bytes& rgb) {
    DecodeStartInfo info{};
    if (IDP_PageDecodeStart(handle, 0, &info) != IDP_OK)
        return false;
    rgb.assign(std::size_t(info.width) * std::size_t(info.height) * 3, 0);
    bool whole = true;
    for (std::int32_t r = 0; whole && r < info.height; ++r) {
        RowBand band{};
        // The row goes where the plug-in says it belongs, not where the loop counter stands, so
        // rows may arrive in any order. The range check keeps the write inside `rgb`.
        whole = IDP_PageDecodeStep(handle, &band) == IDP_OK && band.rowRect.top >= 0 &&
                band.rowRect.top < info.height;
        if (whole)
            rgbRow(band.rowPixels, std::uint32_t(info.bitsPerPixel), info.width, info.palette,
                   rgb.data() + std::size_t(band.rowRect.top) * std::size_t(info.width) * 3);
    }
    // Reached after a failed step too, so every successful start is paired with a stop.
    IDP_PageDecodeStop(handle);
    return whole;
}

struct Options {
    bool rows = false;
    bool exact = false;
    bool reverse = false;
    const char* file = nullptr;
};

// False without a FILE or with a second one; main then prints the usage line and returns 2.
bool parse(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--rows")
            options.rows = true;
        else if (arg == "--exact")
            options.exact = true;
        else if (arg == "--reverse")
            options.reverse = true;
        else if (options.file == nullptr)
            options.file = argv[i];
        else
            return false;
    }
    return options.file != nullptr;
}

int dumpFrames(NativeHost& host, const Options& options) {
    ImageHandle handle = nullptr;
    if (IDP_OpenImage(&host.source, &handle) != IDP_OK) {
        std::fprintf(stderr, "anim_frames: IDP_OpenImage failed\n");
        return 1;
    }
    std::int32_t count = 0;
    std::vector<Bytes> frames;
    bool ok = IDP_GetFrameCount(handle, &count) == IDP_OK && count > 0;
    frames.resize(ok ? std::size_t(count) : 0);
    for (std::int32_t i = 0; ok && i < count; ++i) {
        const std::int32_t frame = options.reverse ? count - 1 - i : i;
        // Stored under the frame's own number, so --reverse changes only the order of decoding and
        // its output can be compared directly with a forward run.
        Bytes& rgb = frames[std::size_t(frame)];
        ok = IDP_SelectFrame(handle, frame) == IDP_OK &&
             (options.rows ? decodeRows(handle, rgb) : decodePage(handle, rgb));
        if (!ok)
            std::fprintf(stderr, "anim_frames: frame %d of %d failed\n", int(frame), int(count));
    }
    IDP_CloseImage(handle);
    // After a failure the frames decoded so far are still written, those never reached add
    // nothing, and the exit code is 1.
    for (const Bytes& rgb : frames)
        std::fwrite(rgb.data(), 1, rgb.size(), stdout);
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parse(argc, argv, options)) {
        std::fprintf(stderr, "usage: anim_frames [--rows] [--exact] [--reverse] FILE\n");
        return 2;
    }
    std::ifstream in(options.file, std::ios::binary);
    const Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The iterators read the stream's buffer directly and leave its state flags alone, so this
    // test catches a file that could not be opened.
    if (!in.good() && !in.eof()) {
        std::fprintf(stderr, "anim_frames: cannot read %s\n", options.file);
        return 1;
    }
    IDP_Init(0);
    NativeHost host(file,
                    options.exact ? NativeHost::Delivery::Exact : NativeHost::Delivery::WholeFile);
    return dumpFrames(host, options);
}
