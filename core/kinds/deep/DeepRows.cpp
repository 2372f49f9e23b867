// DEEP and TVPaint pictures: pixels of the elements DPEL lists, in its order, each pixel whole
// bytes; stored plain, run-length coded over whole pixels in one stream for the picture (runs
// carry on into the next row), or as TVDC delta nibbles a row and an element at a time. Red,
// green and blue, or cyan, magenta, yellow and black, are found by their element types; a
// single element of any type is grey. Alpha, straight or premultiplied, is not shown: colours
// are given as stored, which for premultiplied alpha is the picture composited over black. A
// TVPaint project shows its first layer, the first DBOD.
#include <cstring>
#include <new>

#include "decode/HeapArray.h"
#include "decode/RowSource.h"
#include "iff/ChunkStream.h"
#include "kinds/PictureHeader.h"
#include "kinds/deep/CmykPixels.h"
#include "kinds/deep/DeltaNibbles.h"
#include "kinds/truecolour/RgbPixels.h"

namespace {

constexpr std::int32_t kUncompressed = 0;
constexpr std::int32_t kRunLength = 1;
constexpr std::int32_t kHuffman = 2;
constexpr std::int32_t kDynamicHuffman = 3;
constexpr std::int32_t kJpeg = 4;
constexpr std::int32_t kDeltas = 5; // TVDC

enum ElementType : std::uint16_t {
    kRed = 1,
    kGreen = 2,
    kBlue = 3,
    kAlpha = 4,
    kYellow = 5,
    kCyan = 6,
    kMagenta = 7,
    kBlack = 8,
    kPremultipliedAlpha = 17,
};

constexpr int kNoChannel = -1;

// Ink pixels have no in-place run reader: each run is placed on its own.
const std::uint8_t* placeRunsOneByOne(const std::uint8_t* in, const std::uint8_t*, std::uint8_t*&,
                                      const std::uint8_t*, std::size_t, RgbOffsets) {
    return in;
}

// Where the samples of a stored pixel go: the elements' places and, for TVDC, which line each
// element fills (blue, green, red and alpha; or cyan, magenta, yellow and black).
struct DeepLayout {
    std::uint32_t elementCount = 0;
    std::uint32_t sampleBytes = 0; // 1 or 2
    std::uint32_t pixelBytes = 0;
    RgbOffsets at{}; // a grey picture's one element is all three
    bool inks = false;
    InkOffsets inkAt{};
    int channel[DeepHeader::kMaxElements] = {};
    // The alpha element, when there is one: its place in a pixel and its type (4 or 17).
    std::uint16_t alphaType = 0;
    std::uint32_t alphaAt = 0;
};

Result elementOfNoBits() { return {IDP_ERR_BAD_DATA, "DPEL gives an element of 0 bits"}; }

Result inksNotRead() {
    return {IDP_ERR_UNSUPPORTED,
            "DEEP inks other than 8-bit cyan, magenta, yellow and black once each are not read"};
}

// One element of any type is grey. Ink pixels: cyan, magenta, yellow and black once each, in
// any order, 8-bit, nothing else.
Result readInks(const DeepHeader& deep, DeepLayout& layout) {
    if (deep.elementCount != 4 || deep.elements[0].depth != 8)
        return inksNotRead();
    bool seen[4] = {};
    for (std::uint32_t i = 0; i < 4; ++i) {
        const DeepElement& element = deep.elements[i];
        if (element.depth == 0)
            return elementOfNoBits();
        if (element.depth != 8)
            return inksNotRead();
        const int ink = element.type == kCyan      ? 0
                        : element.type == kMagenta ? 1
                        : element.type == kYellow  ? 2
                        : element.type == kBlack   ? 3
                                                   : -1;
        if (ink < 0 || seen[ink])
            return inksNotRead();
        seen[ink] = true;
        layout.channel[i] = ink;
        (ink == 0   ? layout.inkAt.cyan
         : ink == 1 ? layout.inkAt.magenta
         : ink == 2 ? layout.inkAt.yellow
                    : layout.inkAt.black) = i;
    }
    layout.inks = true;
    layout.elementCount = 4;
    layout.sampleBytes = 1;
    layout.pixelBytes = 4;
    return kOk;
}

bool isInk(std::uint16_t type) { return type >= kYellow && type <= kBlack; }

// Reads red, green and blue once each and at most one alpha, all 8-bit or all 16-bit, one grey
// element, or the four inks; answers IDP_ERR_BAD_DATA for a table that is missing, does not fit
// its chunk or cannot describe a pixel, and IDP_ERR_UNSUPPORTED for other layouts (depth
// buffers, mixed depths, colours and inks together).
Result readLayout(const DeepHeader& deep, DeepLayout& layout) {
    if (!deep.elementsFound || deep.elementCount == 0)
        return {IDP_ERR_BAD_DATA, "the picture has no DPEL table of elements that fits its chunk"};
    if (deep.elementCount > DeepHeader::kMaxElements)
        return {IDP_ERR_UNSUPPORTED, "DPEL gives %d elements, and at most %d are read",
                std::int32_t(deep.elementCount), std::int32_t(DeepHeader::kMaxElements)};
    const std::uint32_t depth = deep.elements[0].depth;
    if (depth == 0)
        return elementOfNoBits();
    if (deep.elementCount == 1) {
        if (depth != 8 && depth != 16)
            return {IDP_ERR_UNSUPPORTED, "a grey DEEP element of %d bits is not read",
                    std::int32_t(depth)};
        layout.elementCount = 1;
        layout.sampleBytes = layout.pixelBytes = depth / 8;
        return kOk;
    }
    if (isInk(deep.elements[0].type))
        return readInks(deep, layout);
    bool red = false, green = false, blue = false, alpha = false;
    for (std::uint32_t i = 0; i < deep.elementCount; ++i) {
        const DeepElement& element = deep.elements[i];
        if (element.depth == 0)
            return elementOfNoBits();
        if (element.depth != depth || (depth != 8 && depth != 16))
            return {IDP_ERR_UNSUPPORTED,
                    "DEEP elements other than all 8 or all 16 bits are not read"};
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
            layout.alphaType = element.type;
            layout.alphaAt = offset;
            break;
        default:
            return {IDP_ERR_UNSUPPORTED, "DEEP elements of type %d are not read",
                    std::int32_t(element.type)};
        }
        if (*seen)
            return {IDP_ERR_UNSUPPORTED, "DPEL gives element type %d twice",
                    std::int32_t(element.type)};
        *seen = true;
    }
    if (!red || !green || !blue)
        return {IDP_ERR_UNSUPPORTED, "DEEP elements without red, green and blue are not read"};
    layout.elementCount = deep.elementCount;
    layout.sampleBytes = depth / 8;
    layout.pixelBytes = deep.elementCount * layout.sampleBytes;
    return kOk;
}

// The nibbles of a TVDC stream, high nibble first; the stream is read a byte at a time.
class Nibbles {
  public:
    explicit Nibbles(ChunkStream& stream) : stream_(stream) {}

    Result next(std::uint32_t& nibble) {
        if (low_) {
            nibble = byte_ & 15u;
            low_ = false;
            return kOk;
        }
        QV_TRY(stream_.need(1));
        byte_ = *stream_.data();
        stream_.take(1);
        nibble = byte_ >> 4;
        low_ = true;
        return kOk;
    }

  private:
    ChunkStream& stream_;
    std::uint32_t byte_ = 0;
    bool low_ = false;
};

class DeepRows final : public RowSource {
  public:
    DeepRows(InputWindow& window, const PictureHeader& header, const DecodePlan& plan,
             const DeepLayout& layout)
        : stream_(window, header.pixelData), header_(header),
          width_(std::uint32_t(plan.output.width)), rowBytes_(std::uint32_t(plan.storedRowBytes)),
          layout_(layout) {
        reading_ = pixelReadingFor(layout_.sampleBytes, layout_.pixelBytes, layout_.at);
        if (layout_.inks)
            reading_.expandRuns = placeRunsOneByOne;
    }

    Result start() override { return header_.deep.compression == kDeltas ? startDeltas() : kOk; }

    Result produceRow(std::int32_t, std::uint8_t* destination) override {
        // Where the row's bytes start and the run it takes over, for its alpha.
        rowFrom_ = stream_.data();
        rowLeft_ = left_;
        rowLiteral_ = literal_;
        rowRepeated_ = repeatedPixel_;
        switch (header_.deep.compression) {
        case kUncompressed:
            return readPlainRow(destination);
        case kRunLength:
            return readRunRow(destination);
        default:
            return readDeltaRow(destination);
        }
    }

    // Plain rows read their alpha where the row lies; run-length rows walk the row's runs again
    // over the bytes the row took, from the run it took over; TVDC keeps an alpha line.
    Result rowAlpha(std::uint8_t* alpha) override {
        if (layout_.alphaType == 0)
            return {IDP_ERR_UNSUPPORTED, "the picture has no alpha"};
        switch (header_.deep.compression) {
        case kUncompressed:
            for (std::uint32_t x = 0; x < width_; ++x)
                alpha[x] = alphaOf(rowFrom_ + std::size_t(x) * layout_.pixelBytes);
            return kOk;
        case kRunLength:
            return runAlpha(alpha);
        default:
            std::memcpy(alpha, line_[3], width_);
            return kOk;
        }
    }

  private:
    std::uint8_t alphaOf(const std::uint8_t* pixel) const {
        const std::uint8_t* at = pixel + layout_.alphaAt;
        if (layout_.sampleBytes == 1)
            return *at;
        return std::uint8_t((unsigned(at[0] << 8 | at[1]) * 255u + 32767u) / 65535u);
    }

    static Result runsNotHeld() {
        return {IDP_ERR_FAIL, "the row's runs are not all in the bytes it took"};
    }

    // The row's runs as produceRow read them, never past the bytes it took.
    Result runAlpha(std::uint8_t* alpha) const {
        const std::uint8_t* in = rowFrom_;
        const std::uint8_t* const end = stream_.data();
        const std::size_t pixelBytes = layout_.pixelBytes;
        std::uint32_t left = rowLeft_;
        bool literal = rowLiteral_;
        const std::uint8_t* repeated = rowRepeated_;
        std::uint32_t x = 0;
        while (x < width_) {
            if (left == 0) {
                if (in == end)
                    return runsNotHeld();
                const int control = static_cast<std::int8_t>(*in++);
                literal = control >= 0;
                left = std::uint32_t(literal ? control + 1 : 1 - control);
                if (!literal) {
                    if (std::size_t(end - in) < pixelBytes)
                        return runsNotHeld();
                    repeated = in;
                    in += pixelBytes;
                }
            }
            const std::uint32_t count = left < width_ - x ? left : width_ - x;
            if (literal) {
                if (std::size_t(end - in) / pixelBytes < count)
                    return runsNotHeld();
                for (std::uint32_t i = 0; i < count; ++i, in += pixelBytes)
                    alpha[x + i] = alphaOf(in);
            } else {
                if (repeated == nullptr)
                    return runsNotHeld();
                std::memset(alpha + x, alphaOf(repeated), count);
            }
            x += count;
            left -= count;
        }
        return kOk;
    }

    void convert(const std::uint8_t* pixels, std::size_t count, std::uint8_t* out) const {
        if (layout_.inks)
            gatherCmyk8(pixels, count, layout_.pixelBytes, layout_.inkAt, out);
        else
            reading_.gather(pixels, count, layout_.pixelBytes, layout_.at, out);
    }

    Result readPlainRow(std::uint8_t* destination) {
        QV_TRY(stream_.need(rowBytes_));
        convert(stream_.data(), width_, destination);
        stream_.take(rowBytes_);
        return kOk;
    }

    // Control byte n: n + 1 stored pixels follow (n >= 0), or one pixel repeated 1 - n times.
    // A run that passes the last pixel is cut there, and its pixels past it are not read.
    Result readRunRow(std::uint8_t* destination) {
        std::uint32_t x = 0;
        while (x < width_) {
            if (left_ == 0) {
                x = readRunMiddle(destination, x);
                if (x == width_)
                    break;
            }
            if (left_ == 0)
                QV_TRY(readControl());
            const std::uint32_t count = left_ < width_ - x ? left_ : width_ - x;
            std::uint8_t* out = destination + 3 * std::size_t(x);
            if (literal_) {
                const std::uint32_t bytes = count * layout_.pixelBytes;
                QV_TRY(stream_.need(bytes));
                convert(stream_.data(), count, out);
                stream_.take(bytes);
            } else {
                fillBgr(out, count, repeated_);
            }
            x += count;
            left_ -= count;
        }
        return kOk;
    }

    // Runs from pixel `x` on, read in place while the host has already granted each whole;
    // answers the pixel reached. A run that passes the row's end is cut there and its rest left
    // under way, as the careful path would leave it.
    std::uint32_t readRunMiddle(std::uint8_t* destination, std::uint32_t x) {
        const std::uint8_t* const first = stream_.data();
        const std::uint8_t* in = first;
        const std::uint8_t* const end = in + stream_.ready();
        std::uint8_t* out = destination + 3 * std::size_t(x);
        std::uint8_t* const rowEnd = destination + 3 * std::size_t(width_);
        // Most runs in pieces; one exactly where its pieces would not fit, then pieces again.
        while (in < end && out < rowEnd) {
            in = reading_.expandRuns(in, end, out, rowEnd, layout_.pixelBytes, layout_.at);
            if (in == end || out == rowEnd || !placeRun(in, end, out, rowEnd))
                break;
        }
        stream_.take(std::uint32_t(in - first));
        return std::uint32_t((out - destination) / 3);
    }

    // One run at `in` written exactly to `out`, when the bytes to `end` hold it; a run that passes
    // `rowEnd` is cut there and its rest left under way. Answers whether a whole run was placed.
    bool placeRun(const std::uint8_t*& in, const std::uint8_t* end, std::uint8_t*& out,
                  std::uint8_t* rowEnd) {
        const std::size_t pixelBytes = layout_.pixelBytes;
        const int control = static_cast<std::int8_t>(*in);
        const bool literal = control >= 0;
        const std::size_t count = std::size_t(literal ? control + 1 : 1 - control);
        const std::size_t room = std::size_t(rowEnd - out) / 3;
        const std::size_t placed = count < room ? count : room;
        const std::size_t bytes = 1 + (literal ? placed : 1) * pixelBytes;
        if (bytes > std::size_t(end - in))
            return false;
        const std::uint8_t* const pixels = in + 1;
        if (literal) {
            convert(pixels, placed, out);
        } else {
            repeated_ = bgrOf(pixels);
            repeatedPixel_ = pixels;
            fillBgr(out, placed, repeated_);
        }
        in += bytes;
        out += 3 * placed;
        if (placed == count)
            return true;
        left_ = std::uint32_t(count - placed);
        literal_ = literal;
        return false;
    }

    Bgr bgrOf(const std::uint8_t* pixel) const {
        std::uint8_t bgr[3];
        convert(pixel, 1, bgr);
        return {bgr[0], bgr[1], bgr[2]};
    }

    Result readControl() {
        QV_TRY(stream_.need(1));
        const int control = static_cast<std::int8_t>(*stream_.data());
        stream_.take(1);
        literal_ = control >= 0;
        left_ = std::uint32_t(literal_ ? control + 1 : 1 - control);
        if (literal_)
            return kOk;
        QV_TRY(stream_.need(layout_.pixelBytes));
        repeated_ = bgrOf(stream_.data());
        repeatedPixel_ = stream_.data();
        stream_.take(layout_.pixelBytes);
        return kOk;
    }

    // A line a channel and one for alpha, and the in-place decode's scratch, all for the
    // picture's width.
    Result startDeltas() {
        buildDeltaCodes(header_.deep.deltas, codes_);
        if (8 * std::uint64_t(width_) + 512 > SIZE_MAX) // above both sizes: neither wraps
            return noMemoryForLines();
        const std::size_t lineBytes = std::size_t(width_) + kDeltaLinePad;
        lines_ = allocateArray<std::uint8_t>(4 * lineBytes);
        scratch_ = allocateArray<std::uint8_t>(deltaScratchBytes(width_), true);
        if (!lines_ || !scratch_)
            return noMemoryForLines();
        for (int c = 0; c < 4; ++c)
            line_[c] = lines_.get() + c * lineBytes;
        return kOk;
    }

    Result noMemoryForLines() const {
        return {IDP_ERR_FAIL, "no memory for TVDC lines of %d pixels", std::int32_t(width_)};
    }

    // Each element into its line (alpha into the fourth), then blue, green and red together.
    Result readDeltaRow(std::uint8_t* destination) {
        for (std::uint32_t e = 0; e < layout_.elementCount; ++e) {
            const int channel = layout_.channel[e];
            QV_TRY(readDeltaStream(line_[channel != kNoChannel ? channel : 3]));
        }
        if (layout_.inks)
            interleaveCmyk(line_[0], line_[1], line_[2], line_[3], width_, destination);
        else if (layout_.elementCount == 1) // grey
            interleaveBgr(codes_, line_[0], line_[0], line_[0], width_, destination);
        else
            interleaveBgr(codes_, line_[0], line_[1], line_[2], width_, destination);
        return kOk;
    }

    // One element's samples of a row, from 0: nibble n adds the low byte of table[n] to the
    // running value and gives it, or, where table[n] is 0 (all 16 bits, as FFmpeg reads it), the
    // next nibble k gives it k + 1 times (cut at the row's end). The stream ends on a byte
    // boundary.
    Result readDeltaStream(std::uint8_t* line) {
        // A row's stream takes at most a byte a pixel (a run of one is two nibbles): where that
        // many bytes are ready it is read in place, with no check a nibble.
        if (stream_.ready() >= width_) {
            stream_.take(decodeDeltaLine(codes_, stream_.data(), width_, scratch_.get(), line));
            return kOk;
        }
        Nibbles nibbles(stream_);
        std::uint8_t value = 0;
        std::uint32_t x = 0;
        while (x < width_) {
            std::uint32_t nibble = 0;
            QV_TRY(nibbles.next(nibble));
            const std::uint32_t delta = header_.deep.deltas[nibble];
            std::uint32_t count = 1;
            if (delta != 0) {
                value = std::uint8_t(value + delta);
            } else {
                QV_TRY(nibbles.next(nibble));
                count = nibble + 1 < width_ - x ? nibble + 1 : width_ - x;
            }
            std::memset(line + x, value, count);
            x += count;
        }
        return kOk;
    }

    ChunkStream stream_;
    const PictureHeader& header_;
    const std::uint32_t width_;
    const std::uint32_t rowBytes_; // a stored row without compression
    const DeepLayout layout_;
    // The run under way, which may carry on into the next row.
    std::uint32_t left_ = 0;
    bool literal_ = false;
    Bgr repeated_{};
    // The stored pixel a repeat repeats, in the input; and what the row last produced started
    // from: its first byte and the run it took over.
    const std::uint8_t* repeatedPixel_ = nullptr;
    const std::uint8_t* rowFrom_ = nullptr;
    std::uint32_t rowLeft_ = 0;
    bool rowLiteral_ = false;
    const std::uint8_t* rowRepeated_ = nullptr;
    // How stored pixels are read, chosen once for the picture's layout.
    PixelReading reading_{};
    // TVDC: the table worked out, blue, green, red and alpha lines, and scratch.
    DeltaCodes codes_{};
    HeapArray<std::uint8_t> lines_;
    HeapArray<std::uint8_t> scratch_;
    std::uint8_t* line_[4] = {};
};

bool matches(const PictureHeader& header) {
    return header.type == GroupType::Deep || header.type == GroupType::Tvpp;
}

Result plan(const PictureHeader& header, DecodePlan& plan) {
    DeepLayout layout;
    QV_TRY(readLayout(header.deep, layout));
    switch (header.deep.compression) {
    case kUncompressed:
    case kRunLength:
        break;
    case kDeltas:
        // The deltas are bytes; a TVDC picture without a whole table cannot be decoded.
        if (layout.sampleBytes != 1)
            return {IDP_ERR_UNSUPPORTED, "DEEP TVDC compression of 16-bit elements is not read"};
        if (!header.deep.deltasFound)
            return {IDP_ERR_BAD_DATA, "a TVDC-compressed picture has no whole TVDC table"};
        break;
    case kHuffman:
        return {IDP_ERR_UNSUPPORTED, "DEEP Huffman compression is not read"};
    case kDynamicHuffman:
        return {IDP_ERR_UNSUPPORTED, "DEEP dynamic Huffman compression is not read"};
    case kJpeg:
        return {IDP_ERR_UNSUPPORTED, "DEEP JPEG compression is not read"};
    default:
        return {IDP_ERR_UNSUPPORTED, "DGBL gives compression %d, which is no DEEP coding",
                header.deep.compression};
    }
    QV_TRY(planRgbPage(header, plan));
    plan.alphaKind = layout.alphaType == kAlpha                ? IDP_ALPHA_STRAIGHT
                     : layout.alphaType == kPremultipliedAlpha ? IDP_ALPHA_PREMULTIPLIED
                                                               : IDP_ALPHA_NONE;
    const std::int64_t stored = std::int64_t(header.info.width) * layout.pixelBytes;
    if (stored > kLargestSize)
        return {IDP_ERR_BAD_DATA, "a stored row of %d pixels is too large", header.info.width};
    plan.storedRowBytes = std::int32_t(stored);
    // At their densest, runs repeat one pixel 129 times (plain pixels are held to the same bound,
    // so that a damaged file still gives what arrived); a TVDC row's stream for each element
    // takes a byte for every 16 pixels (a repeat nibble and its count).
    const std::int64_t width = header.info.width, height = header.info.height;
    plan.leastInputBytes = header.deep.compression == kDeltas
                               ? height * layout.elementCount * ((width + 15) / 16)
                               : densestBytes(width * height, 129, 1 + layout.pixelBytes);
    return kOk;
}

RowSource* create(InputWindow& window, const PictureHeader& header, const DecodePlan& plan) {
    DeepLayout layout;
    if (readLayout(header.deep, layout).failed()) // as the plan read it, which accepted it
        return nullptr;
    return new (std::nothrow) DeepRows(window, header, plan, layout);
}

} // namespace

extern const PixelKind kDeepRows{matches, plan, create};
