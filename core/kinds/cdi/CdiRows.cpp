// FORM IMAG (Philips CD-i) pixels: CLUT rows of 8, 7 or 4 bits and RL7 run-length rows, all
// palette indices with the PLTE colour table, and delta-YUV rows, which become 24-bit colour.
#include <algorithm>
#include <cstring>
#include <new>

#include "decode/RowSource.h"
#include "decode/StoredRows.h"
#include "iff/ByteOrder.h"
#include "iff/ChunkCursor.h"
#include "kinds/PictureHeader.h"
#include "kinds/cdi/CdiChunks.h"
#include "simd/Simd128.h"

namespace {

// The delta of each 4-bit DYUV code: 0 to 79, then -128 to -1 (mod 256).
constexpr std::uint8_t kDeltas[16] = {0,   1,   4,   9,   16,  27,  44,  79,
                                      128, 177, 212, 229, 240, 247, 252, 255};

// The CD-i colour conversion, each channel floor(value + 0.5) within 0 to 255: B = Y + 1.733
// (U - 128), R = Y + 1.371 (V - 128), and G = (Y - 0.299 R - 0.114 B) / 0.587 from the
// unclamped R and B. In thousandths B and R are exact, and G times 587000 is
// 587000 Y - 409929 (V - 128) - 197562 (U - 128); so each channel is Y plus an offset that
// depends on U, on V, or on both, rounded down as a whole, then clamped.
constexpr std::int32_t floorDivide(std::int32_t n, std::int32_t d) {
    return n >= 0 ? n / d : -((d - 1 - n) / d);
}

struct YuvTables {
    std::int16_t blue[256];    // B - Y for each U
    std::int16_t red[256];     // R - Y for each V
    std::uint8_t clamped[768]; // entry 256 + c: c within 0 to 255
};

constexpr YuvTables makeYuvTables() {
    YuvTables t{};
    for (std::int32_t c = 0; c < 256; ++c) {
        t.blue[c] = std::int16_t(floorDivide(1733 * (c - 128) + 500, 1000));
        t.red[c] = std::int16_t(floorDivide(1371 * (c - 128) + 500, 1000));
    }
    for (std::int32_t i = 0; i < 768; ++i)
        t.clamped[i] = std::uint8_t(i < 256 ? 0 : i > 511 ? 255 : i - 256);
    return t;
}

constexpr YuvTables kYuv = makeYuvTables();

// G - Y: floor((293500 - 409929 (V - 128) - 197562 (U - 128)) / 587000). The numerator moved
// up by 132 divisors lies within 1 to 2^28, where this multiply and shift divides exactly.
constexpr std::int32_t kGreenBias = 132;
constexpr std::uint64_t kGreenScale = 479514441; // ceil(2^48 / 587000)

std::int32_t greenOffset(std::int32_t u, std::int32_t v) {
    const std::int32_t n = 293500 - 409929 * (v - 128) - 197562 * (u - 128) + kGreenBias * 587000;
    return std::int32_t((std::uint64_t(std::uint32_t(n)) * kGreenScale) >> 48) - kGreenBias;
}

// One DYUV row: pixel pairs share U (from the first byte's high nibble) and V (the second's);
// Y steps by the low nibbles. `in` holds the width rounded up to an even count. Whole pairs in
// a loop of their own, then an odd last pixel, so that the loop tests nothing but its end; kept
// out of line, where a 32-bit build has the registers for it.
__attribute__((noinline)) void dyuvRow(const std::uint8_t* in, std::int32_t width,
                                       const std::uint8_t yuv[3], std::uint8_t* out) {
    std::uint32_t y = yuv[0], u = yuv[1], v = yuv[2];
    const std::uint8_t* const clamped = kYuv.clamped + 256;
    const std::uint8_t* const pairsEnd = in + (std::uint32_t(width) & ~1u);
    for (; in != pairsEnd; in += 2, out += 6) {
        // Each code byte is used where it is read, and read again rather than kept: a byte
        // kept in a register of a 32-bit build is spilled, and reloading it whole stalls.
        y = (y + kDeltas[in[0] & 15]) & 255;
        u = (u + kDeltas[in[0] >> 4]) & 255;
        v = (v + kDeltas[in[1] >> 4]) & 255;
        const std::int32_t blue = kYuv.blue[u], red = kYuv.red[v];
        const std::int32_t green = greenOffset(std::int32_t(u), std::int32_t(v));
        out[0] = clamped[std::int32_t(y) + blue];
        out[1] = clamped[std::int32_t(y) + green];
        out[2] = clamped[std::int32_t(y) + red];
        y = (y + kDeltas[in[1] & 15]) & 255;
        out[3] = clamped[std::int32_t(y) + blue];
        out[4] = clamped[std::int32_t(y) + green];
        out[5] = clamped[std::int32_t(y) + red];
    }
    if ((width & 1) != 0) {
        u = (u + kDeltas[in[0] >> 4]) & 255;
        v = (v + kDeltas[in[1] >> 4]) & 255;
        y = (y + kDeltas[in[0] & 15]) & 255;
        out[0] = clamped[std::int32_t(y) + kYuv.blue[u]];
        out[1] = clamped[std::int32_t(y) + greenOffset(std::int32_t(u), std::int32_t(v))];
        out[2] = clamped[std::int32_t(y) + kYuv.red[v]];
    }
}

// Bytes holding one row's pixels, without padding; 0 for a model the kind does not read.
std::int64_t pixelBytes(const CdiHeader& cdi, std::int64_t width) {
    switch (cdi.model) {
    case cdi::kClut8:
    case cdi::kClut7:
        return cdi.depth == 8 ? width : 0;
    case cdi::kClut4:
        return cdi.depth == 4 ? (width + 1) / 2 : 0;
    case cdi::kDyuv:
        return cdi.depth == 8 ? (width + 1) / 2 * 2 : 0;
    default:
        return 0;
    }
}

Result modelNotRead(const CdiHeader& cdi) {
    switch (cdi.model) {
    case cdi::kRgb888:
        return {IDP_ERR_UNSUPPORTED, "CD-i RGB888 images are not read"};
    case cdi::kRgb555:
        return {IDP_ERR_UNSUPPORTED, "CD-i RGB555 images are not read"};
    case cdi::kClut3:
        return {IDP_ERR_UNSUPPORTED, "CD-i CLUT3 images are not read"};
    case cdi::kRl3:
        return {IDP_ERR_UNSUPPORTED, "CD-i RL3 images are not read"};
    default:
        return {IDP_ERR_UNSUPPORTED, "CD-i model %d images of %d bits a pixel are not read",
                cdi.model, std::int32_t(cdi.depth)};
    }
}

// The vector policy of the run-length codes.
using V = simd::Sse2;

class CdiRows final : public RowSource {
  public:
    CdiRows(InputWindow& window, const PictureHeader& header, const DecodePlan& plan)
        : window_(window), header_(header), plan_(plan), start_(header.pixelData.offset),
          end_(std::uint64_t(header.pixelData.offset) + header.pixelData.size),
          runPos_(header.pixelData.offset), yuvs_(header.cdi.yuvs),
          rowPixelBytes_(std::uint64_t(pixelBytes(header.cdi, header.info.width))) {}

    Result start() override { return kOk; }

    Result produceRow(std::int32_t row, std::uint8_t* destination) override {
        if (header_.cdi.model == cdi::kRl7)
            return runLengthRow(destination);
        const std::int32_t width = header_.info.width;
        const std::uint64_t offset =
            start_ + std::uint64_t(row) * std::uint64_t(plan_.storedRowBytes);
        if (offset + rowPixelBytes_ > end_)
            return Result::inRow(IDP_ERR_BAD_DATA,
                                 "the pixel data runs past the end of IDAT at row %d of %d");
        const std::uint8_t* in = window_.grant(offset, rowPixelBytes_);
        if (in == nullptr)
            return Result::inRow(IDP_ERR_READ, "the pixel data ends at row %d of %d");
        switch (header_.cdi.model) {
        case cdi::kClut4:
            for (std::int32_t x = 0; x < width; ++x)
                destination[x] = std::uint8_t(x % 2 == 0 ? in[x / 2] >> 4 : in[x / 2] & 15);
            return kOk;
        case cdi::kClut7: // the eighth bit is no part of a 7-bit index
            for (std::int32_t x = 0; x < width; ++x)
                destination[x] = std::uint8_t(in[x] & 0x7F);
            return kOk;
        case cdi::kDyuv:
            return dyuvRow(row, in, destination);
        default:
            for (std::int32_t x = 0; x < width; ++x)
                destination[x] = in[x];
            return kOk;
        }
    }

  private:
    Result dyuvRow(std::int32_t row, const std::uint8_t* in, std::uint8_t* destination) {
        const CdiHeader& cdi = header_.cdi;
        std::uint8_t yuv[3] = {cdi.startY, cdi.startU, cdi.startV};
        if (cdi.dyuvKind == 1) {
            if (row == 0 && !yuvs_.found)
                QV_TRY(findYuvsAfterPixels());
            // Rows beyond the chunk's entries keep the header's start values.
            const std::uint64_t entry = std::uint64_t(yuvs_.offset) + 3 * std::uint64_t(row);
            if (yuvs_.found && 3 * (std::uint64_t(row) + 1) <= yuvs_.size) {
                const std::uint8_t* start = window_.grant(entry, 3);
                if (start == nullptr)
                    return Result::inRow(IDP_ERR_READ, "the file ends in YUVS at row %d of %d");
                yuv[0] = start[0];
                yuv[1] = start[1];
                yuv[2] = start[2];
            }
        }
        ::dyuvRow(in, header_.info.width, yuv, destination);
        return kOk;
    }

    // YUVS usually follows the pixel data: it is looked for among the chunks after IDAT, up to
    // the end of the group, before the first row. Such a picture cannot be decoded before its
    // pixel data has arrived whole; without the chunk the header's start values serve, unless
    // the file ends before its group does, when the chunk may have been cut away.
    Result findYuvsAfterPixels() {
        const ChunkPlace& pixels = header_.pixelData;
        ChunkCursor children(window_, pixels.offset + storedLength(pixels.size), header_.groupEnd);
        while (children.offset() < header_.groupEnd) {
            if (!window_.inFile(children.offset(), 8))
                return header_.groupEnd <= window_.fileSize() ? kOk : yuvsCutAway();
            ChildChunk child;
            if (!children.next(child))
                return {IDP_ERR_READ, "the chunk header at offset %d after IDAT cannot be read",
                        std::int32_t(children.offset())};
            if (child.is("YUVS")) {
                yuvs_ = {std::uint32_t(child.dataStart), child.size, true};
                return kOk;
            }
        }
        return kOk;
    }

    static Result yuvsCutAway() {
        return {IDP_ERR_READ, "the file ends before its group, where YUVS may lie"};
    }

    // RL7: a byte below 0x80 is one pixel; otherwise its low seven bits are a colour whose run
    // length is the next byte, 0 meaning the rest of the row. Runs end with their row, and each
    // row starts where the one before ended. Codes whose bytes the host has already made valid
    // are decoded in place; a code that reaches past them asks for its bytes one at a time.
    Result runLengthRow(std::uint8_t* destination) {
        const std::int32_t width = header_.info.width;
        std::int32_t x = runsInPlace(destination, 0);
        while (x < width) {
            std::uint8_t code;
            QV_TRY(nextRunByte(code));
            if (code < 0x80) {
                destination[x++] = code;
            } else {
                std::uint8_t length;
                QV_TRY(nextRunByte(length));
                const std::int32_t left = width - x;
                const std::int32_t run = length == 0 || length > left ? left : length;
                fillRun(destination + x, std::uint8_t(code & 0x7F), run);
                x += run;
            }
            x = runsInPlace(destination, x);
        }
        return kOk;
    }

    // Decodes the row from pixel `x` on while each code lies whole in IDAT and in the bytes
    // already valid; answers the pixel it stopped at.
    std::int32_t runsInPlace(std::uint8_t* destination, std::int32_t x) {
        const std::int32_t width = header_.info.width;
        const std::uint64_t valid = std::min(end_, window_.grantedEnd());
        if (runPos_ >= valid)
            return x;
        const std::uint8_t* const data = window_.addressOf(0);
        const std::uint8_t* at = data + runPos_;
        const std::uint8_t* const stop = data + valid;
        // With room for 32 pixels and 17 bytes: the pixel codes up to the next run are copied 16
        // at a time and the run stored 16 at a time; bytes stored past them lie within the row
        // and are rewritten by the codes that follow. SSE2 keeps the pieces whole in a 32-bit
        // build, and its byte mask finds the first run code.
        while (width - x >= 32 && stop - at >= 17) {
            const V::Reg codes = V::load(at);
            V::store(destination + x, codes);
            const unsigned runCodes = V::highBits(codes);
            if (runCodes == 0) {
                x += 16;
                at += 16;
                continue;
            }
            const std::int32_t pixels = __builtin_ctz(runCodes);
            x += pixels;
            at += pixels;
            const std::int32_t left = width - x;
            const std::int32_t run = at[1] == 0 || at[1] > left ? left : at[1];
            const V::Reg fill = V::set1(at[0] & 0x7F);
            V::store(destination + x, fill);
            if (run > 16)
                fillPieces(destination + x, fill, run);
            x += run;
            at += 2;
        }
        while (x < width && at != stop) {
            const std::uint8_t code = at[0];
            if (code < 0x80) {
                destination[x++] = code;
                ++at;
                continue;
            }
            if (stop - at < 2)
                break;
            const std::int32_t left = width - x;
            const std::int32_t run = at[1] == 0 || at[1] > left ? left : at[1];
            fillRun(destination + x, std::uint8_t(code & 0x7F), run);
            x += run;
            at += 2;
        }
        runPos_ = std::uint64_t(at - data);
        return x;
    }

    // Bytes 16 to `count` (more than 16) of a run in 16-byte pieces, the last ending with it.
    static void fillPieces(std::uint8_t* out, V::Reg fill, std::int32_t count) {
        for (std::int32_t i = 16; i < count - 16; i += 16)
            V::store(out + i, fill);
        V::store(out + count - 16, fill);
    }

    // `count` bytes of `value` in overlapping pieces of 8 or 4 bytes, none outside the run.
    static void fillRun(std::uint8_t* out, std::uint8_t value, std::int32_t count) {
        const std::uint64_t eight = 0x0101010101010101ull * value;
        if (count >= 8) {
            for (std::int32_t i = 0; i < count - 8; i += 8)
                std::memcpy(out + i, &eight, 8);
            std::memcpy(out + count - 8, &eight, 8);
        } else if (count >= 4) {
            std::memcpy(out, &eight, 4);
            std::memcpy(out + count - 4, &eight, 4);
        } else {
            for (std::int32_t i = 0; i < count; ++i)
                out[i] = value;
        }
    }

    Result nextRunByte(std::uint8_t& byte) {
        if (runPos_ >= end_)
            return Result::inRow(IDP_ERR_BAD_DATA,
                                 "the RL7 runs pass the end of IDAT at row %d of %d");
        const std::uint8_t* at = window_.grant(runPos_, 1);
        if (at == nullptr)
            return Result::inRow(IDP_ERR_READ, "the pixel data ends at row %d of %d");
        byte = *at;
        ++runPos_;
        return kOk;
    }

    InputWindow& window_;
    const PictureHeader& header_;
    const DecodePlan& plan_;
    std::uint64_t start_; // the first byte of IDAT
    std::uint64_t end_;   // the end of IDAT as its size says
    std::uint64_t runPos_;
    ChunkPlace yuvs_;
    std::uint64_t rowPixelBytes_; // bytes of one row that hold its pixels
};

bool matches(const PictureHeader& header) { return header.type == GroupType::Imag; }

Result plan(const PictureHeader& header, DecodePlan& plan) {
    const CdiHeader& cdi = header.cdi;
    if (!cdi.described)
        return {IDP_ERR_UNSUPPORTED, "the CD-i picture has no IHDR"};
    const bool runLength = cdi.model == cdi::kRl7 && cdi.depth == 8;
    // RGB888 and RGB555 have no file to check their layout against; CLUT3 and RL3 no
    // documented layout at all. Each supported model has one depth.
    if (!runLength && pixelBytes(cdi, 2) == 0)
        return modelNotRead(cdi);
    const std::int64_t bytes = pixelBytes(cdi, header.info.width);
    const bool indexed = cdi.model != cdi::kDyuv;
    PageInfo& output = plan.output;
    output = header.info;
    output.colorKind = indexed ? IDP_COLOR_INDEXED : IDP_COLOR_RGB;
    output.bitsPerSample = 8;
    output.samplesPerPixel = indexed ? 1 : 3;
    plan.paletteCount = !indexed                   ? 0
                        : cdi.model == cdi::kClut4 ? 16
                        : cdi.model == cdi::kClut8 ? 256
                                                   : 128;
    // The table holds every entry the colour map sets (its readers keep it within 256), also
    // where a PLTE sets more than the model's pixels can reach.
    const std::int32_t mapped = header.cmapFirst + header.cmapCount;
    if (indexed && mapped > plan.paletteCount)
        plan.paletteCount = mapped;
    // Rows start on a longword, unless the header's line size (at least a row's pixels) says
    // otherwise; RL7 rows have no stride.
    const std::int64_t stride = runLength               ? 0
                                : cdi.lineSize >= bytes ? cdi.lineSize
                                                        : (bytes + 3) / 4 * 4;
    QV_TRY(planPage(plan, 0));
    plan.storedRowBytes = std::int32_t(stride);
    // An RL7 row takes at least two bytes (a run to the row's end) or its one pixel; other rows
    // are held to ILBM rows' bound, not their exact length, so that a damaged file still gives
    // what arrived.
    const std::int64_t width = header.info.width, height = header.info.height;
    plan.leastInputBytes =
        runLength ? height * (width < 2 ? width : 2) : leastStoredBytes(height, bytes);
    return kOk;
}

RowSource* create(InputWindow& window, const PictureHeader& header, const DecodePlan& plan) {
    return new (std::nothrow) CdiRows(window, header, plan);
}

} // namespace

extern const PixelKind kCdiRows{matches, plan, create};
