// DEEP and TVPaint pictures: pixels of the elements DPEL lists, in its order, each pixel whole
// bytes; stored plain, run-length coded over whole pixels in one stream for the picture (runs
// carry on into the next row), or as TVDC delta nibbles a row and an element at a time. Red,
// green and blue are found by their element types; alpha, straight or premultiplied, is not
// shown: colours are given as stored, which for premultiplied alpha is the picture composited
// over black. A TVPaint project shows its first layer, the first DBOD.
#include <cstring>
#include <new>

#include "decode/ChunkStream.h"
#include "decode/RgbPixels.h"
#include "decode/RowSource.h"

namespace {

constexpr std::int32_t kUncompressed = 0;
constexpr std::int32_t kRunLength = 1;
constexpr std::int32_t kDeltas = 5; // TVDC

enum ElementType : std::uint16_t {
    kRed = 1,
    kGreen = 2,
    kBlue = 3,
    kAlpha = 4,
    kPremultipliedAlpha = 17,
};

constexpr int kNoChannel = -1;

// Where the samples of a stored pixel go: the elements' places and, for TVDC, which byte of a
// blue-green-red pixel each element fills.
struct DeepLayout {
    std::uint32_t elementCount = 0;
    std::uint32_t sampleBytes = 0; // 1 or 2
    std::uint32_t pixelBytes = 0;
    RgbOffsets at{};
    int channel[DeepHeader::kMaxElements] = {};
};

// Reads red, green and blue once each and at most one alpha, all 8-bit or all 16-bit; answers
// IDP_ERR_BAD_DATA for a table that is missing, does not fit its chunk or cannot describe a
// pixel, and IDP_ERR_UNSUPPORTED for other layouts (grey, CMYK, depth buffers, mixed depths).
IdpResult readLayout(const DeepHeader& deep, DeepLayout& layout) {
    if (!deep.elementsFound || deep.elementCount == 0)
        return IDP_ERR_BAD_DATA;
    if (deep.elementCount > DeepHeader::kMaxElements)
        return IDP_ERR_UNSUPPORTED;
    const std::uint32_t depth = deep.elements[0].depth;
    bool red = false, green = false, blue = false, alpha = false;
    for (std::uint32_t i = 0; i < deep.elementCount; ++i) {
        const DeepElement& element = deep.elements[i];
        if (element.depth == 0)
            return IDP_ERR_BAD_DATA;
        if (element.depth != depth || (depth != 8 && depth != 16))
            return IDP_ERR_UNSUPPORTED;
        const std::uint32_t offset = i * depth / 8;
        bool* seen = nullptr;
        switch (element.type) {
        case kRed:
            seen = &red;
            layout.at.red = offset;
            layout.channel[i] = 2;
            break;
        case kGreen:
            seen = &green;
            layout.at.green = offset;
            layout.channel[i] = 1;
            break;
        case kBlue:
            seen = &blue;
            layout.at.blue = offset;
            layout.channel[i] = 0;
            break;
        case kAlpha:
        case kPremultipliedAlpha:
            seen = &alpha;
            layout.channel[i] = kNoChannel;
            break;
        default:
            return IDP_ERR_UNSUPPORTED;
        }
        if (*seen)
            return IDP_ERR_UNSUPPORTED;
        *seen = true;
    }
    if (!red || !green || !blue)
        return IDP_ERR_UNSUPPORTED;
    layout.elementCount = deep.elementCount;
    layout.sampleBytes = depth / 8;
    layout.pixelBytes = deep.elementCount * layout.sampleBytes;
    return IDP_OK;
}

// The nibbles of a TVDC stream, high nibble first; the stream is read a byte at a time.
class Nibbles {
  public:
    explicit Nibbles(ChunkStream& stream) : stream_(stream) {}

    IdpResult next(std::uint32_t& nibble) {
        if (low_) {
            nibble = byte_ & 15u;
            low_ = false;
            return IDP_OK;
        }
        const IdpResult read = stream_.need(1);
        if (read != IDP_OK)
            return read;
        byte_ = *stream_.data();
        stream_.take(1);
        nibble = byte_ >> 4;
        low_ = true;
        return IDP_OK;
    }

  private:
    ChunkStream& stream_;
    std::uint32_t byte_ = 0;
    bool low_ = false;
};

class DeepPixels final : public RowSource {
  public:
    DeepPixels(InputWindow& window, const PictureHeader& header, const DecodePlan& plan)
        : stream_(window, header.pixelData), header_(header),
          width_(std::uint32_t(plan.output.width)), rowBytes_(std::uint32_t(plan.storedRowBytes)) {
        readLayout(header.deep, layout_);
    }

    IdpResult start() override { return IDP_OK; }

    IdpResult produceRow(std::int32_t, std::uint8_t* destination) override {
        switch (header_.compression) {
        case kUncompressed:
            return readPlainRow(destination);
        case kRunLength:
            return readRunRow(destination);
        default:
            return readDeltaRow(destination);
        }
    }

  private:
    void convert(const std::uint8_t* pixels, std::uint32_t count, std::uint8_t* out) const {
        if (layout_.sampleBytes == 1)
            gatherBgr8(pixels, count, layout_.pixelBytes, layout_.at, out);
        else
            gatherBgr16(pixels, count, layout_.pixelBytes, layout_.at, out);
    }

    IdpResult readPlainRow(std::uint8_t* destination) {
        const IdpResult read = stream_.need(rowBytes_);
        if (read != IDP_OK)
            return read;
        convert(stream_.data(), width_, destination);
        stream_.take(rowBytes_);
        return IDP_OK;
    }

    // Control byte n: n + 1 stored pixels follow (n >= 0), or one pixel repeated 1 - n times.
    // A run that passes the last pixel is cut there, and its pixels past it are not read.
    IdpResult readRunRow(std::uint8_t* destination) {
        std::uint32_t x = 0;
        while (x < width_) {
            if (left_ == 0) {
                x = readRunMiddle(destination, x);
                if (x == width_)
                    break;
            }
            if (left_ == 0) {
                const IdpResult read = readControl();
                if (read != IDP_OK)
                    return read;
            }
            const std::uint32_t count = left_ < width_ - x ? left_ : width_ - x;
            std::uint8_t* out = destination + 3 * std::size_t(x);
            if (literal_) {
                const std::uint32_t bytes = count * layout_.pixelBytes;
                const IdpResult read = stream_.need(bytes);
                if (read != IDP_OK)
                    return read;
                convert(stream_.data(), count, out);
                stream_.take(bytes);
            } else {
                fillBgr(out, count, repeated_);
            }
            x += count;
            left_ -= count;
        }
        return IDP_OK;
    }

    // Runs from pixel `x` on, read in place while the host has already granted each whole;
    // answers the pixel reached. A run that passes the row's end is cut there and its rest left
    // under way, as the careful path would leave it.
    std::uint32_t readRunMiddle(std::uint8_t* destination, std::uint32_t x) {
        const std::uint8_t* const first = stream_.data();
        const std::uint8_t* in = first;
        const std::uint8_t* const end = in + stream_.ready();
        // In locals: the row's stores could otherwise be taken to change them.
        const std::size_t pixelBytes = layout_.pixelBytes;
        const RgbOffsets at = layout_.at;
        const bool narrow = layout_.sampleBytes == 1;
        const std::uint32_t width = width_;
        const auto bgr8 = [at](const std::uint8_t* pixel) {
            return std::uint32_t(pixel[at.blue]) | std::uint32_t(pixel[at.green]) << 8 |
                   std::uint32_t(pixel[at.red]) << 16;
        };
        while (x < width && in < end) {
            const int control = static_cast<std::int8_t>(*in);
            const bool literal = control >= 0;
            const std::uint32_t count = std::uint32_t(literal ? control + 1 : 1 - control);
            const std::uint32_t room = width - x;
            const std::uint32_t placed = count < room ? count : room;
            const std::size_t bytes = 1 + (literal ? placed : 1) * pixelBytes;
            if (bytes > std::size_t(end - in))
                break;
            const std::uint8_t* pixels = in + 1;
            std::uint8_t* out = destination + 3 * std::size_t(x);
            in += bytes;
            x += placed;
            if (!narrow || (literal ? placed == room : placed > 8 || room < 8)) {
                // Near the row's end, long repeats and 16-bit samples: exact writes.
                if (literal) {
                    convert(pixels, placed, out);
                } else {
                    std::uint8_t bgr[3];
                    convert(pixels, 1, bgr);
                    fillBgr(out, placed, {bgr[0], bgr[1], bgr[2]});
                }
            } else if (literal) { // a 4-byte store per pixel, its last byte the next pixel's
                for (std::uint32_t i = 0; i < placed; ++i, pixels += pixelBytes, out += 3) {
                    const std::uint32_t bgr = bgr8(pixels);
                    std::memcpy(out, &bgr, 4);
                }
            } else {
                putEightBgr(out, bgr8(pixels));
            }
            if (placed < count) {
                left_ = count - placed;
                literal_ = literal;
                if (!literal) {
                    std::uint8_t bgr[3];
                    convert(in - pixelBytes, 1, bgr);
                    repeated_ = {bgr[0], bgr[1], bgr[2]};
                }
                break;
            }
        }
        stream_.take(std::uint32_t(in - first));
        return x;
    }

    IdpResult readControl() {
        IdpResult read = stream_.need(1);
        if (read != IDP_OK)
            return read;
        const int control = static_cast<std::int8_t>(*stream_.data());
        stream_.take(1);
        literal_ = control >= 0;
        left_ = std::uint32_t(literal_ ? control + 1 : 1 - control);
        if (literal_)
            return IDP_OK;
        if ((read = stream_.need(layout_.pixelBytes)) != IDP_OK)
            return read;
        std::uint8_t bgr[3];
        convert(stream_.data(), 1, bgr);
        repeated_ = {bgr[0], bgr[1], bgr[2]};
        stream_.take(layout_.pixelBytes);
        return IDP_OK;
    }

    IdpResult readDeltaRow(std::uint8_t* destination) {
        for (std::uint32_t e = 0; e < layout_.elementCount; ++e) {
            const IdpResult read = readDeltaStream(layout_.channel[e], destination);
            if (read != IDP_OK)
                return read;
        }
        return IDP_OK;
    }

    // One element's samples of a row, from 0: nibble n adds the low byte of table[n] to the
    // running value and gives it, or, where table[n] is 0 (all 16 bits, as FFmpeg reads it), the
    // next nibble k gives it k + 1 times (cut at the row's end). The stream ends on a byte
    // boundary.
    IdpResult readDeltaStream(int channel, std::uint8_t* destination) {
        // A row's stream takes at most a byte a pixel (a run of one is two nibbles): where that
        // many bytes are ready it is read in place, with no check a nibble.
        if (stream_.ready() >= width_) {
            readDeltasInPlace(channel, destination);
            return IDP_OK;
        }
        Nibbles nibbles(stream_);
        std::uint8_t value = 0;
        std::uint32_t x = 0;
        while (x < width_) {
            std::uint32_t nibble = 0;
            IdpResult read = nibbles.next(nibble);
            if (read != IDP_OK)
                return read;
            const std::uint32_t delta = header_.deep.deltas[nibble];
            std::uint32_t count = 1;
            if (delta != 0) {
                value = std::uint8_t(value + delta);
            } else {
                if ((read = nibbles.next(nibble)) != IDP_OK)
                    return read;
                count = nibble + 1 < width_ - x ? nibble + 1 : width_ - x;
            }
            if (channel != kNoChannel)
                for (std::uint32_t i = 0; i < count; ++i)
                    destination[3 * std::size_t(x + i) + std::size_t(channel)] = value;
            x += count;
        }
        return IDP_OK;
    }

    // The same stream as readDeltaStream, from bytes known to hold all of it.
    void readDeltasInPlace(int channel, std::uint8_t* destination) {
        const std::uint8_t* const start = stream_.data();
        const std::uint8_t* in = start;
        const std::uint16_t* const deltas = header_.deep.deltas;
        const std::uint32_t width = width_;
        std::uint8_t* const out = destination + (channel != kNoChannel ? channel : 0);
        const bool shown = channel != kNoChannel;
        std::uint8_t value = 0;
        std::uint32_t x = 0;
        std::uint32_t byte = 0;
        bool low = false;
        const auto next = [&]() {
            low = !low;
            return low ? (byte = *in++) >> 4 : byte & 15u;
        };
        while (x < width) {
            const std::uint32_t nibble = next();
            if (deltas[nibble] != 0) {
                value = std::uint8_t(value + deltas[nibble]);
                if (shown)
                    out[3 * std::size_t(x)] = value;
                ++x;
                continue;
            }
            const std::uint32_t run = next() + 1;
            const std::uint32_t count = run < width - x ? run : width - x;
            if (shown)
                for (std::uint32_t i = 0; i < count; ++i)
                    out[3 * std::size_t(x + i)] = value;
            x += count;
        }
        stream_.take(std::uint32_t(in - start));
    }

    ChunkStream stream_;
    const PictureHeader& header_;
    const std::uint32_t width_;
    const std::uint32_t rowBytes_; // a stored row without compression
    DeepLayout layout_;
    // The run under way, which may carry on into the next row.
    std::uint32_t left_ = 0;
    bool literal_ = false;
    Bgr repeated_{};
};

bool matches(const PictureHeader& header) {
    return header.type == GroupType::Deep || header.type == GroupType::Tvpp;
}

IdpResult plan(const PictureHeader& header, DecodePlan& plan) {
    DeepLayout layout;
    const IdpResult read = readLayout(header.deep, layout);
    if (read != IDP_OK)
        return read;
    switch (header.compression) {
    case kUncompressed:
    case kRunLength:
        break;
    case kDeltas:
        // The deltas are bytes; a TVDC picture without a whole table cannot be decoded.
        if (layout.sampleBytes != 1)
            return IDP_ERR_UNSUPPORTED;
        if (!header.deep.deltasFound)
            return IDP_ERR_BAD_DATA;
        break;
    default: // Huffman, dynamic Huffman, JPEG and unknown methods
        return IDP_ERR_UNSUPPORTED;
    }
    const IdpResult paged = planRgbPage(header, plan);
    if (paged != IDP_OK)
        return paged;
    const std::int64_t stored = std::int64_t(header.info.width) * layout.pixelBytes;
    if (stored > 0x7FFFFFFF)
        return IDP_ERR_BAD_DATA;
    plan.storedRowBytes = std::int32_t(stored);
    return IDP_OK;
}

RowSource* create(InputWindow& window, const PictureHeader& header, const DecodePlan& plan) {
    return new (std::nothrow) DeepPixels(window, header, plan);
}

} // namespace

extern const PixelKind kDeepPixels{matches, plan, create};
