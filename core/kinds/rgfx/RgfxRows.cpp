// FORM RGFX (SView5) pixels: chunky rows of palette indices or of 15/16-bit, 8-bit, 16-bit or
// floating-point colour, with or without alpha, stored plain or as one zlib stream for the whole
// picture. Indices keep their RCOL colour table; everything else becomes 24-bit colour, alpha
// dropped.
#include <cstring>
#include <memory>
#include <new>

#define ZLIB_CONST // zlib reads the host's buffer through const pointers
#include <zlib.h>

#include "decode/HeapArray.h"
#include "decode/RowSource.h"
#include "decode/Samples.h"
#include "decode/StoredRows.h"
#include "iff/ByteOrder.h"
#include "kinds/PictureHeader.h"
#include "kinds/rgfx/RgfxChunks.h"
#include "simd/Simd128.h"

namespace {

std::uint8_t from5Bits(unsigned v) { return std::uint8_t((v << 3) | (v >> 2)); }

// round(clamp(f, 0, 1) * 255); NaN is 0. A float times 255 is exact in double precision, so the
// result does not depend on how the compiler evaluates floating point.
std::uint8_t fromFloat(std::uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, sizeof f);
    if (!(f > 0.0f))
        return 0;
    if (f >= 1.0f)
        return 255;
    return std::uint8_t(double(f) * 255.0 + 0.5);
}

// `count` red, green, blue pixels into blue, green, red. Five pixels at a time from 16 bytes:
// each pixel's outer bytes trade places through shifts of the whole register by two bytes. The
// 16th byte stored is the next pixel's, which the next store or the last pixels rewrite.
void swapRedBlue(const std::uint8_t* in, std::size_t count, std::uint8_t* out) {
    using V = simd::Sse2;
    // Each pixel's first byte, of the five whole pixels; then its second and its third.
    static constexpr std::uint8_t kFirst[16] = {0xFF, 0,    0, 0xFF, 0,    0, 0xFF, 0,
                                                0,    0xFF, 0, 0,    0xFF, 0, 0,    0};
    const V::Reg first = V::load(kFirst);
    const V::Reg middle = V::bytesUp<1>(first), last = V::bytesUp<2>(first);
    const std::uint8_t* const end = in + 3 * count;
    // Each step reads and writes 16 bytes and moves 15: at least 18 must be left.
    for (; end - in >= 18; in += 15, out += 15) {
        const V::Reg v = V::load(in);
        const V::Reg outer =
            V::or_(V::and_(V::bytesDown<2>(v), first), V::and_(V::bytesUp<2>(v), last));
        V::store(out, V::or_(V::and_(v, middle), outer));
    }
    for (; in != end; in += 3, out += 3) {
        out[0] = in[2];
        out[1] = in[1];
        out[2] = in[0];
    }
}

// One stored row of `width` pixels into blue, green, red, by pixel type. `skip` bytes of alpha
// lead each pixel of the types that carry it.
void convertRow(std::uint32_t type, const std::uint8_t* in, std::int32_t width, std::uint8_t* out) {
    const std::size_t n = std::size_t(width);
    switch (type) {
    case rgfx::kChunky8:
        std::memcpy(out, in, n);
        return;
    case rgfx::kRgb24:
        swapRedBlue(in, n, out);
        return;
    case rgfx::kRgb32: // alpha first
        for (std::size_t x = 0; x < n; ++x, in += 4, out += 3) {
            out[0] = in[3];
            out[1] = in[2];
            out[2] = in[1];
        }
        return;
    case rgfx::kRgb15:
    case rgfx::kRgb16: // bit 15 is unused, or alpha: dropped either way
        for (std::size_t x = 0; x < n; ++x, in += 2, out += 3) {
            const unsigned v = readBe16(in);
            out[0] = from5Bits(v & 31u);
            out[1] = from5Bits((v >> 5) & 31u);
            out[2] = from5Bits((v >> 10) & 31u);
        }
        return;
    case rgfx::kRgb48:
    case rgfx::kRgb64: {
        const std::size_t size = type == rgfx::kRgb48 ? 6 : 8;
        const std::size_t skip = size - 6;
        for (std::size_t x = 0; x < n; ++x, in += size, out += 3) {
            out[0] = sampleTo8Bits(readBe16(in + skip + 4));
            out[1] = sampleTo8Bits(readBe16(in + skip + 2));
            out[2] = sampleTo8Bits(readBe16(in + skip));
        }
        return;
    }
    case rgfx::kRgb96:
    case rgfx::kRgb128: {
        const std::size_t size = type == rgfx::kRgb96 ? 12 : 16;
        const std::size_t skip = size - 12;
        for (std::size_t x = 0; x < n; ++x, in += size, out += 3) {
            out[0] = fromFloat(readBe32(in + skip + 8));
            out[1] = fromFloat(readBe32(in + skip + 4));
            out[2] = fromFloat(readBe32(in + skip));
        }
        return;
    }
    default:
        return; // the plan refuses every other type
    }
}

// The types that store alpha, and whether the picture's flags say it counts: a picture that
// sets neither flag is taken as opaque, whatever its alpha bytes hold.
bool storesAlpha(std::uint32_t type) {
    return type == rgfx::kRgb32 || type == rgfx::kRgb16 || type == rgfx::kRgb64 ||
           type == rgfx::kRgb128;
}

std::int32_t alphaKindOf(const RgfxHeader& rgfx) {
    return storesAlpha(rgfx.bitmapType) && rgfx.alphaFlags != 0 ? IDP_ALPHA_STRAIGHT
                                                                : IDP_ALPHA_NONE;
}

// A stored row's alpha, leading each pixel (bit 15 of Rgb16), at the colours' precision rounded
// to 8 bits as they are; HasInvAlpha counts it from the top.
void storedAlpha(const RgfxHeader& rgfx, const std::uint8_t* in, std::int32_t width,
                 std::uint8_t* alpha) {
    const bool inverted = (rgfx.alphaFlags & rgfx::kHasInvAlpha) != 0;
    const std::size_t n = std::size_t(width);
    for (std::size_t x = 0; x < n; ++x) {
        std::uint8_t a = 255;
        switch (rgfx.bitmapType) {
        case rgfx::kRgb32:
            a = in[4 * x];
            break;
        case rgfx::kRgb16:
            a = (in[2 * x] & 0x80) != 0 ? 255 : 0;
            break;
        case rgfx::kRgb64:
            a = sampleTo8Bits(readBe16(in + 8 * x));
            break;
        case rgfx::kRgb128: {
            std::uint32_t bits = readBe32(in + 16 * x);
            if (inverted) { // 1 - f, in floating point as the colours are taken
                float f;
                std::memcpy(&f, &bits, sizeof f);
                f = 1.0f - f;
                std::memcpy(&bits, &f, sizeof f);
            }
            alpha[x] = fromFloat(bits);
            continue;
        }
        default:
            break;
        }
        alpha[x] = inverted ? std::uint8_t(255 - a) : a;
    }
}

class RgfxRows final : public RowSource {
  public:
    RgfxRows(InputWindow& window, const PictureHeader& header, const DecodePlan& plan)
        : window_(window), header_(header), plan_(plan),
          end_(std::uint64_t(header.pixelData.offset) + header.pixelData.size) {}

    ~RgfxRows() override {
        if (inflating_)
            inflateEnd(&stream_);
    }
    RgfxRows(const RgfxRows&) = delete;
    RgfxRows& operator=(const RgfxRows&) = delete;

    Result start() override {
        if (header_.rgfx.compression != rgfx::kZlib)
            return kOk;
        stored_ = allocateArray<std::uint8_t>(std::size_t(plan_.workBufferSize));
        if (stored_ == nullptr || inflateInit(&stream_) != Z_OK)
            return {IDP_ERR_FAIL, "no memory for inflating rows of %d bytes", plan_.workBufferSize};
        inflating_ = true;
        // The stream follows the 32-bit size of the inflated picture, which the rows bound anyway.
        nextIn_ = std::uint64_t(header_.pixelData.offset) + 4;
        return kOk;
    }

    Result produceRow(std::int32_t, std::uint8_t* destination) override {
        const std::uint32_t rowBytes = std::uint32_t(plan_.storedRowBytes);
        const std::uint8_t* row = nullptr;
        if (inflating_) {
            QV_TRY(inflateRow(rowBytes));
            row = stored_.get();
        } else {
            if (window_.readOffset() + std::uint64_t(rowBytes) > end_)
                return Result::inRow(IDP_ERR_BAD_DATA,
                                     "the pixel data runs past the end of RBOD at row %d of %d");
            if (!window_.ensureAvailable(rowBytes))
                return Result::inRow(IDP_ERR_READ, "the pixel data ends at row %d of %d");
            row = window_.atReadPos();
            window_.advance(rowBytes);
        }
        convertRow(header_.rgfx.bitmapType, row, header_.info.width, destination);
        storedRow_ = row;
        return kOk;
    }

    // From the stored row, which stays in the input or in the work buffer until the next.
    Result rowAlpha(std::uint8_t* alpha) override {
        if (storedRow_ == nullptr)
            return {IDP_ERR_FAIL, "no row has been given whose alpha could be had"};
        storedAlpha(header_.rgfx, storedRow_, header_.info.width, alpha);
        return kOk;
    }

  private:
    // Inflates the next stored row into the work buffer. zlib is given the RBOD bytes the host
    // has already granted; only when it has used them all and still has room is the host asked
    // for one byte more, so that a row needs no byte beyond those its own inflation reads.
    Result inflateRow(std::uint32_t rowBytes) {
        stream_.next_out = stored_.get();
        stream_.avail_out = rowBytes;
        while (stream_.avail_out > 0) {
            const int answer = inflate(&stream_, Z_NO_FLUSH);
            // zlib may decode past a full row when it has the input at hand; a fault it finds
            // there is the next row's, which it reports again. So a row fails at the same place
            // however the host grants the file.
            if (stream_.avail_out == 0)
                break;
            if (answer == Z_MEM_ERROR)
                return Result::inRow(IDP_ERR_FAIL, "zlib ran out of memory at row %d of %d");
            if (answer == Z_STREAM_END)
                return Result::inRow(IDP_ERR_BAD_DATA, "the zlib stream ends at row %d of %d");
            if (answer != Z_OK && answer != Z_BUF_ERROR)
                return Result::inRow(IDP_ERR_BAD_DATA,
                                     "the zlib stream is damaged at row %d of %d");
            // Stopped with room left and no fault: it has used all it was given.
            QV_TRY(feedGranted());
        }
        return kOk;
    }

    Result feedGranted() {
        if (nextIn_ >= end_)
            return Result::inRow(IDP_ERR_BAD_DATA,
                                 "the zlib stream runs past the end of RBOD at row %d of %d");
        if (!window_.isGranted(nextIn_, 1) && window_.grant(nextIn_, 1) == nullptr)
            return Result::inRow(IDP_ERR_READ, "the pixel data ends at row %d of %d");
        const std::uint64_t granted = window_.grantedEnd();
        std::uint64_t count = (granted < end_ ? granted : end_) - nextIn_;
        if (count > 0x40000000u)
            count = 0x40000000u;
        stream_.next_in = window_.addressOf(nextIn_);
        stream_.avail_in = uInt(count);
        nextIn_ += count;
        return kOk;
    }

    InputWindow& window_;
    const PictureHeader& header_;
    const DecodePlan& plan_;
    std::uint64_t end_; // the end of RBOD as its size says
    HeapArray<std::uint8_t> stored_;
    z_stream stream_{};
    bool inflating_ = false;
    std::uint64_t nextIn_ = 0;                // the first RBOD byte not yet handed to zlib
    const std::uint8_t* storedRow_ = nullptr; // the row produced last, as stored
};

bool matches(const PictureHeader& header) { return header.type == GroupType::Rgfx; }

Result plan(const PictureHeader& header, DecodePlan& plan) {
    const RgfxHeader& rgfx = header.rgfx;
    if (!rgfx.described)
        return {IDP_ERR_UNSUPPORTED, "the RGFX picture has no RGHD"};
    const int pixelBytes = rgfx::bytesPerPixel(rgfx.bitmapType);
    // Planar8's layout is unknown, and XPK names any of dozens of Amiga packers.
    if (pixelBytes == 0)
        return {IDP_ERR_UNSUPPORTED, "RGFX Planar8 pixels are not read"};
    if (rgfx.compression == rgfx::kXpk)
        return {IDP_ERR_UNSUPPORTED, "RGFX XPK compression is not read"};
    if (rgfx.compression != rgfx::kUncompressed && rgfx.compression != rgfx::kZlib)
        return {IDP_ERR_UNSUPPORTED, "RGHD gives compression %d, which is no RGFX coding",
                std::int32_t(rgfx.compression)};
    if (header.info.width < 0 || header.info.height < 0)
        return {IDP_ERR_BAD_DATA, "RGHD gives a size past 2^31 pixels"};
    const bool indexed = rgfx.bitmapType == rgfx::kChunky8;
    PageInfo& output = plan.output;
    output = header.info;
    output.colorKind = indexed ? IDP_COLOR_INDEXED : IDP_COLOR_RGB;
    output.bitsPerSample = 8;
    output.samplesPerPixel = indexed ? 1 : 3;
    plan.paletteCount = indexed ? 256 : 0; // RCOL's 256 entries, or a grey ramp without one
    const std::int64_t stored = std::int64_t(header.info.width) * pixelBytes;
    if (stored > kLargestSize)
        return {IDP_ERR_BAD_DATA, "a stored row of %d pixels is too large", header.info.width};
    // Rows of no bytes read nothing: more of them than the 65535 rows of any other IFF picture
    // would be work that no data in the file backs.
    if (stored == 0 && header.info.height > 65535)
        return {IDP_ERR_BAD_DATA, "a picture of no columns gives %d rows", header.info.height};
    QV_TRY(planPage(plan, 0));
    plan.alphaKind = alphaKindOf(rgfx);
    plan.storedRowBytes = std::int32_t(stored);
    plan.workBufferSize = rgfx.compression == rgfx::kZlib ? plan.storedRowBytes : 0;
    // Deflate at its densest: two bits for 258 bytes. Plain rows are held to ILBM rows' bound,
    // not their exact length, so that a damaged file still gives what arrived.
    const std::int64_t height = header.info.height;
    plan.leastInputBytes = rgfx.compression == rgfx::kZlib ? densestBytes(height * stored, 1032, 1)
                                                           : leastStoredBytes(height, stored);
    return kOk;
}

RowSource* create(InputWindow& window, const PictureHeader& header, const DecodePlan& plan) {
    return new (std::nothrow) RgfxRows(window, header, plan);
}

} // namespace

extern const PixelKind kRgfxRows{matches, plan, create};
