/*
 * Builds a still or animated PNG in memory, deflating the pixels on several threads. The
 * constructor writes the signature and IHDR; ancillary chunks may follow, then either one image or
 * an animation with its announced frames, and finish hands the file over. A stage enforces that
 * order, and the first problem sticks: it empties the file and makes later calls fail. Pixels are
 * cut into strips of rows that threads filter and deflate independently; the results are joined in
 * order into one zlib stream per picture. Streams and buffers are reused from frame to frame.
 */
#include "iffconvert/PngWriter.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <system_error>
#include <thread>

namespace convert {

namespace {

constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::size_t kWindow = 32768;        // what deflate looks back over
constexpr std::size_t kStripBytes = 1u << 19; // filtered bytes a strip, at least one row
constexpr std::size_t kLeastRoom = 1u << 14;  // room for deflate's output before each call
constexpr std::size_t kLongestRow = 1u << 30; // keeps every count within zlib's 32 bits
// PNG limits its four-byte integers to 31 bits; widths, chunk lengths and frame counts are held to
// this.
constexpr std::uint32_t kLargest = 0x7FFFFFFF;

// zlib's level, the zlib header's second byte that names it, and the strategy for filtered rows
// (rows of palettes and low depths, left unfiltered, use zlib's default one, as libpng does).
// Runs only, at the fast setting, compress filtered photographs smaller than level 1 does.
struct Level {
    int zlib;
    std::uint8_t flags;
    int filteredStrategy;
};

// The flag bytes must agree with the 0x78 that writeStream puts before them: zlib requires the
// two, read as one big-endian number, to be a multiple of 31. 0x789C is 30876, or 31 times 996.
Level levelOf(PngCompression c) {
    switch (c) {
    case PngCompression::Fast:
        return {1, 0x01, Z_RLE};
    case PngCompression::Best:
        return {9, 0xDA, Z_FILTERED};
    default:
        return {6, 0x9C, Z_FILTERED};
    }
}

void putBe32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = std::uint8_t(v >> (24 - 8 * i));
}

void putBe16(std::uint8_t* p, std::uint16_t v) {
    p[0] = std::uint8_t(v >> 8);
    p[1] = std::uint8_t(v);
}

int channelsOf(PngColour colour) {
    switch (colour) {
    case PngColour::Rgb:
        return 3;
    case PngColour::GreyAlpha:
        return 2;
    case PngColour::Rgba:
        return 4;
    default:
        return 1;
    }
}

// The header's problem, or an empty string.
std::string checkHeader(const PngHeader& h) {
    const int d = h.bitDepth;
    const bool low = d == 1 || d == 2 || d == 4;
    bool depthFits = false;
    switch (h.colour) {
    case PngColour::Grey:
        depthFits = low || d == 8 || d == 16;
        break;
    case PngColour::Indexed:
        depthFits = low || d == 8;
        break;
    case PngColour::Rgb:
    case PngColour::GreyAlpha:
    case PngColour::Rgba:
        depthFits = d == 8 || d == 16;
        break;
    }
    // The depth is settled first because the palette check below shifts by it.
    if (!depthFits)
        return "a PNG cannot hold that colour type at " + std::to_string(d) + " bits";
    if (h.width == 0 || h.height == 0 || h.width > kLargest || h.height > kLargest)
        return "a PNG's width and height are from 1 to 2147483647";
    // Multiplied in 64 bits, so that even the widest row cannot wrap. At 16-bit RGBA, 8 bytes a
    // pixel, the widest row accepted is 134217727 pixels.
    if (std::uint64_t(h.width) * std::uint32_t(channelsOf(h.colour)) * std::uint32_t(d) / 8 >=
        kLongestRow)
        return "the picture's rows are too long for one PNG row";
    const std::size_t entries = h.palette.size() / 3;
    if (h.colour == PngColour::Indexed &&
        (h.palette.size() % 3 != 0 || entries == 0 || entries > (std::size_t(1) << d)))
        return "an indexed PNG needs a palette of 1 to 2^depth entries";
    if (h.colour != PngColour::Indexed && !h.palette.empty())
        return "only an indexed PNG has a palette";
    // Without a palette there are no entries, so transparency is refused for the other colour
    // types as well.
    if (h.transparency.size() > entries)
        return "tRNS holds no more entries than the palette";
    return {};
}

// The distance from zero of a byte read as signed: 251 stands for -5 and counts 5, and 128 counts
// 128.
std::uint8_t signedSize(std::uint8_t v) { return v < 128 ? v : std::uint8_t(256 - v); }

// Picks the neighbour nearest to a + b - c, with a left, b up and c the corner; the distances are
// simplified so that the sum itself is not needed. For 10, 20 and 12 they are 8, 2 and 6, so 20 is
// chosen. Ties must go to a, then b, as decoders repeat the same choice.
std::uint8_t paeth(int a, int b, int c) {
    const int pa = std::abs(b - c);
    const int pb = std::abs(a - c);
    const int pc = std::abs(a + b - 2 * c);
    return std::uint8_t(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

// The row filtered by `type` (1 sub, 2 up, 3 average, 4 Paeth) into `out`; the sum of its
// bytes taken as signed.
std::uint64_t filtered(int type, const std::uint8_t* row, const std::uint8_t* prior, std::size_t n,
                       std::size_t bpp, std::uint8_t* out) {
    // The first pixel has nothing to its left, so left and corner count as zero. Sub then predicts
    // 0, average half of the byte above, and Paeth comes down to the byte above.
    const std::size_t lead = std::min(bpp, n);
    for (std::size_t i = 0; i < lead; ++i) {
        const int up = prior[i];
        const int predicted = type == 2 || type == 4 ? up : type == 3 ? up / 2 : 0;
        out[i] = std::uint8_t(row[i] - predicted);
    }
    for (std::size_t i = lead; i < n; ++i) {
        const int left = row[i - bpp];
        const int up = prior[i];
        const int corner = prior[i - bpp];
        const int predicted = type == 1   ? left
                              : type == 2 ? up
                              : type == 3 ? (left + up) / 2
                                          : paeth(left, up, corner);
        out[i] = std::uint8_t(row[i] - predicted);
    }
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < n; ++i)
        sum += signedSize(out[i]);
    return sum;
}

} // namespace

PngFrame wholeFrame(const PngHeader& header, std::uint32_t milliseconds) {
    PngFrame frame;
    frame.width = header.width;
    frame.height = header.height;
    // Rounded from the milliseconds at each step, so that no rounding is rounded again.
    std::uint64_t divisor = 1;
    // The divisor is 64 bits wide, so adding half of it cannot wrap even for the largest delay.
    const auto rounded = [&] { return (milliseconds + divisor / 2) / divisor; };
    // Takes the finest unit whose count fits 16 bits. 70000 ms is too many, so the divisor becomes
    // 10 and the delay 7000/100 of a second. At whole seconds the loop ends, and the count is
    // capped at 65535 below.
    while (divisor < 1000 && rounded() > 0xFFFF)
        divisor *= 10;
    const std::uint64_t units = rounded();
    frame.delayNumerator = std::uint16_t(std::min<std::uint64_t>(units, 0xFFFF));
    frame.delayDenominator = std::uint16_t(1000 / divisor);
    return frame;
}

namespace {

// One picture's layout, shared by the threads and only read by them.
struct Geometry {
    const std::uint8_t* rows;
    std::size_t stride;
    std::size_t rowBytes;
    std::uint32_t height;
    std::size_t pixelBytes;
    bool adaptive;
    std::uint32_t rowsPerStrip;
    std::uint32_t rowsBack; // rows before a strip whose filtered bytes prime it
};

// Row `y` filtered into `out`: its filter's byte, then the bytes.
void filterRow(const Geometry& g, std::uint32_t y, const std::uint8_t* zeros, std::uint8_t* trial,
               std::uint8_t* out) {
    const std::uint8_t* row = g.rows + std::size_t(y) * g.stride;
    // The row above is taken from the unfiltered pixels, so a row can be filtered without the
    // result of the one before it. That is what lets strips start anywhere.
    const std::uint8_t* prior = y == 0 ? zeros : row - g.stride;
    const std::size_t n = g.rowBytes;
    out[0] = 0;
    std::memcpy(out + 1, row, n);
    if (!g.adaptive)
        return;
    // Picks the filter whose bytes, taken as signed, have the smallest sum, a usual guess at what
    // deflates best. The unfiltered row is the starting mark, and a later filter must be strictly
    // better, so a tie keeps the lower number. The choice depends on the pixels alone, so
    // filtering a row twice gives the same bytes.
    std::uint64_t best = 0;
    for (std::size_t i = 0; i < n; ++i)
        best += signedSize(row[i]);
    for (int type = 1; type <= 4; ++type) {
        std::uint8_t* tried = trial + std::size_t(type - 1) * n;
        const std::uint64_t sum = filtered(type, row, prior, n, g.pixelBytes, tried);
        if (sum < best) {
            best = sum;
            out[0] = std::uint8_t(type);
            std::memcpy(out + 1, tried, n);
        }
    }
}

// Kept as an int in an atomic that the threads share while compressing.
enum class Failure : int { None, Memory, Zlib, Cancelled };

} // namespace

// One strip's result. It keeps its own checksum and length because writeStream needs both to work
// out the checksum of the whole stream.
struct PngWriter::Strip {
    std::vector<std::uint8_t> deflated;
    uLong adler = 1;
    std::size_t length = 0; // the filtered bytes it holds
};

// One thread's zlib stream and buffers, kept from strip to strip and frame to frame.
struct PngWriter::Deflater {
    z_stream z{};
    bool started = false;
    std::vector<std::uint8_t> zeros;    // the row above the first
    std::vector<std::uint8_t> filtered; // the rows before the strip that prime it, then a row
    std::vector<std::uint8_t> trial;    // the four filters' tries of one row
    std::vector<std::uint8_t> out;      // the strip deflated, as large as the largest strip needs

    Deflater() = default;
    // zlib's internal state points back at its z_stream, so a copied stream would not work, and
    // both copies would try to end it.
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;
    ~Deflater() {
        if (started)
            deflateEnd(&z);
    }

    // The stream as new; its level and strategy stay those of the writer that made it.
    Failure start(const Level& level, bool adaptive) {
        if (started)
            return deflateReset(&z) == Z_OK ? Failure::None : Failure::Zlib;
        const int strategy = adaptive ? level.filteredStrategy : Z_DEFAULT_STRATEGY;
        // Negative window bits ask for raw deflate with the full 32 KB window and no header or
        // checksum; writeStream adds those once for all the strips.
        const int answer = deflateInit2(&z, level.zlib, Z_DEFLATED, -15, 9, strategy);
        started = answer == Z_OK;
        return started ? Failure::None : answer == Z_MEM_ERROR ? Failure::Memory : Failure::Zlib;
    }

    // Strip `k` of `g` filtered, deflated as raw deflate blocks into `s` (the last ending the
    // stream, the others flushed to a byte), with its bytes' Adler-32.
    Failure deflateStrip(const Geometry& g, std::uint32_t k, bool last, const Level& level,
                         Strip& s);
    // `size` bytes deflated with `flush` onto the `produced` bytes of `out`, which grows as the
    // stream needs.
    Failure feed(std::uint8_t* bytes, std::size_t size, int flush, std::size_t& produced);
};

Failure PngWriter::Deflater::deflateStrip(const Geometry& g, std::uint32_t k, bool last,
                                          const Level& level, Strip& s) {
    const std::uint32_t first = k * g.rowsPerStrip;
    const std::uint32_t end = std::min(g.height, first + g.rowsPerStrip);
    // The first strip has no rows before it and is not primed.
    const std::uint32_t back = std::min(first, g.rowsBack);
    const std::size_t line = g.rowBytes + 1;
    zeros.resize(g.rowBytes);
    trial.resize(4 * g.rowBytes);
    if (const Failure f = start(level, g.adaptive); f != Failure::None)
        return f;
    if (back > 0) {
        // Filters again the rows that end the previous strip and gives them to zlib as its
        // dictionary. Matches can then reach back across the strip's edge, as a decoder will have
        // just those bytes in its window. Without this each strip would begin with nothing to
        // refer to.
        filtered.resize(std::size_t(back) * line);
        for (std::uint32_t y = first - back; y < first; ++y)
            filterRow(g, y, zeros.data(), trial.data(),
                      filtered.data() + std::size_t(y - (first - back)) * line);
        // Whole rows were filtered, so there may be more than a window's worth; the last 32768
        // bytes are the nearest ones.
        const std::size_t dictionary = std::min(filtered.size(), kWindow);
        if (deflateSetDictionary(&z, filtered.data() + filtered.size() - dictionary,
                                 uInt(dictionary)) != Z_OK)
            return Failure::Zlib;
    }
    // The strip's rows go to zlib one at a time, so that a thread holds one filtered row.
    filtered.resize(line);
    // The checksum starts afresh and covers the strip's own rows only; the priming rows were
    // counted by the strip before.
    s.adler = 1;
    s.length = 0;
    std::size_t produced = 0;
    for (std::uint32_t y = first; y < end; ++y) {
        filterRow(g, y, zeros.data(), trial.data(), filtered.data());
        s.adler = adler32(s.adler, filtered.data(), uInt(line));
        s.length += line;
        // The sync flush ends a strip on a byte boundary without closing the stream, so that the
        // next strip's bytes can simply follow. Only the picture's last row may finish the stream.
        const int flush = y + 1 < end ? Z_NO_FLUSH : last ? Z_FINISH : Z_SYNC_FLUSH;
        if (const Failure f = feed(filtered.data(), line, flush, produced); f != Failure::None)
            return f;
    }
    s.deflated.assign(out.begin(), out.begin() + long(produced));
    return Failure::None;
}

Failure PngWriter::Deflater::feed(std::uint8_t* bytes, std::size_t size, int flush,
                                  std::size_t& produced) {
    z.next_in = bytes;
    z.avail_in = uInt(size);
    for (;;) {
        // Grows by half at least, so long strips need few moves: from 0 to 16384 bytes, then to
        // 24576 once less than 16384 are free. The output pointer is set again on each pass
        // because growing may move the buffer.
        if (out.size() - produced < kLeastRoom)
            out.resize(std::max(produced + kLeastRoom, out.size() + out.size() / 2));
        z.next_out = out.data() + produced;
        z.avail_out = uInt(out.size() - produced);
        const int answer = deflate(&z, flush);
        produced = out.size() - z.avail_out;
        if (answer == Z_STREAM_END)
            return Failure::None;
        // Z_BUF_ERROR only says that no progress was possible, as when a flush had already ended
        // exactly at the buffer's end, so it is not a failure.
        if (answer != Z_OK && answer != Z_BUF_ERROR)
            return Failure::Zlib;
        // Room left over shows that zlib has nothing more waiting to come out. With Z_FINISH that
        // is not enough: only Z_STREAM_END ends the loop.
        if (flush != Z_FINISH && z.avail_in == 0 && z.avail_out > 0)
            return Failure::None;
    }
}

PngWriter::PngWriter(const PngHeader& header, const PngSettings& settings)
    : header_(header), settings_(settings) {
    if (std::string problem = checkHeader(header); !problem.empty()) {
        fail(problem);
        return;
    }
    const int bits = channelsOf(header.colour) * header.bitDepth;
    // The distance from a byte to the same byte of the pixel to its left, as the filters use it;
    // PNG sets it to 1 where pixels are smaller than a byte.
    pixelBytes_ = std::size_t(std::max(1, bits / 8));
    file_.assign(kSignature, kSignature + 8);
    std::uint8_t ihdr[13] = {};
    putBe32(ihdr, header.width);
    putBe32(ihdr + 4, header.height);
    ihdr[8] = std::uint8_t(header.bitDepth);
    // The three bytes left at zero name deflate, the standard filters and no interlacing.
    ihdr[9] = std::uint8_t(header.colour);
    writeChunk("IHDR", nullptr, 0, ihdr, sizeof ihdr, nullptr, 0);
}

// Defined here, where Strip and Deflater are complete types, as destroying their containers
// requires.
PngWriter::~PngWriter() = default;

std::size_t PngWriter::rowBytes(std::uint32_t width) const {
    const std::uint64_t bits =
        std::uint64_t(width) * std::uint32_t(channelsOf(header_.colour) * header_.bitDepth);
    // Rounds up to whole bytes: ten pixels of 1 bit take 2 bytes.
    return std::size_t((bits + 7) / 8);
}

// Keeps the first problem, which is the cause of any later one, and drops the bytes written so
// far. It returns false so that callers can return its result directly.
bool PngWriter::fail(std::string problem) {
    if (problem_.empty())
        problem_ = std::move(problem);
    stage_ = Stage::Done;
    file_.clear();
    return false;
}

// A call out of order is itself a lasting failure: the writer cannot be used afterwards.
bool PngWriter::ready(Stage stage, const char* call) {
    if (!problem_.empty())
        return false;
    if (stage_ != stage)
        return fail(std::string("the PNG writer was called out of order: ") + call);
    return true;
}

bool PngWriter::chunk(const std::string& type, const std::vector<std::uint8_t>& data) {
    if (!ready(Stage::Chunks, "a chunk after the pixels"))
        return false;
    const bool letters = type.size() == 4 && std::all_of(type.begin(), type.end(), [](char c) {
                             return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
                         });
    // Bit 0x20 is set in lower-case letters, and a lower-case first letter marks a chunk as
    // ancillary. Critical chunks such as IDAT are written by this class alone.
    if (!letters || (type[0] & 0x20) == 0)
        return fail("'" + type + "' is not the name of an ancillary PNG chunk");
    if (data.size() > kLargest)
        return fail("a PNG chunk holds at most 2147483647 bytes");
    writeChunk(type.c_str(), nullptr, 0, data.data(), data.size(), nullptr, 0);
    return true;
}

// Must run after the caller's chunks and before the pixels: PNG wants iCCP ahead of PLTE, PLTE
// ahead of tRNS, and both ahead of IDAT.
void PngWriter::startPixels() {
    if (header_.colour == PngColour::Indexed)
        writeChunk("PLTE", nullptr, 0, header_.palette.data(), header_.palette.size(), nullptr, 0);
    if (!header_.transparency.empty())
        writeChunk("tRNS", nullptr, 0, header_.transparency.data(), header_.transparency.size(),
                   nullptr, 0);
}

bool PngWriter::image(const std::uint8_t* rows, std::size_t stride) {
    if (!ready(Stage::Chunks, "a still picture after the animation began"))
        return false;
    startPixels();
    if (!compress(rows, stride, header_.width, header_.height))
        return false;
    writeStream(false);
    stage_ = Stage::Done;
    return true;
}

bool PngWriter::beginAnimation(std::uint32_t frames, std::uint32_t loops) {
    if (!ready(Stage::Chunks, "an animation begun twice, or after the pixels"))
        return false;
    if (frames == 0 || frames > kLargest || loops > kLargest)
        return fail("an animated PNG has 1 to 2147483647 frames and loops");
    startPixels();
    std::uint8_t actl[8];
    putBe32(actl, frames);
    putBe32(actl + 4, loops);
    // acTL has to precede the first IDAT, or readers treat the file as a still picture. A loop
    // count of 0 means endless.
    writeChunk("acTL", nullptr, 0, actl, sizeof actl, nullptr, 0);
    framesPlanned_ = frames;
    stage_ = Stage::Animation;
    return true;
}

bool PngWriter::addFrame(const std::uint8_t* rows, std::size_t stride, const PngFrame& f) {
    if (!ready(Stage::Animation, "a frame outside an animation"))
        return false;
    if (framesWritten_ == framesPlanned_)
        return fail("the animation has more frames than it said");
    const std::uint32_t w = header_.width;
    const std::uint32_t h = header_.height;
    // The sizes are compared first, so that the subtractions cannot wrap below zero; adding x and
    // width instead could overflow.
    const bool inside = f.width > 0 && f.height > 0 && f.width <= w && f.height <= h &&
                        f.x <= w - f.width && f.y <= h - f.height;
    const bool whole = f.x == 0 && f.y == 0 && f.width == w && f.height == h;
    if (!inside || (framesWritten_ == 0 && !whole))
        return fail("a frame must lie inside the picture, and the first must cover it");
    std::uint8_t fctl[26];
    // fcTL and fdAT chunks draw on one sequence. After a first frame numbered 0, a second in three
    // strips takes 1 for its fcTL and 2, 3 and 4 for its fdAT chunks.
    putBe32(fctl, sequence_++);
    putBe32(fctl + 4, f.width);
    putBe32(fctl + 8, f.height);
    putBe32(fctl + 12, f.x);
    putBe32(fctl + 16, f.y);
    putBe16(fctl + 20, f.delayNumerator);
    putBe16(fctl + 22, f.delayDenominator);
    fctl[24] = std::uint8_t(f.dispose);
    fctl[25] = std::uint8_t(f.blend);
    writeChunk("fcTL", nullptr, 0, fctl, sizeof fctl, nullptr, 0);
    if (!compress(rows, stride, f.width, f.height))
        return false;
    // The first frame goes into IDAT, which is why it must cover the picture; readers without
    // animation show it alone.
    writeStream(framesWritten_ > 0);
    ++framesWritten_;
    return true;
}

bool PngWriter::addFrame(const std::uint8_t* rows, std::size_t stride,
                         std::uint32_t delayMilliseconds) {
    return addFrame(rows, stride, wholeFrame(header_, delayMilliseconds));
}

bool PngWriter::finish(std::vector<std::uint8_t>& file) {
    if (!problem_.empty())
        return false;
    if (stage_ == Stage::Finished)
        return fail("the PNG writer was called after it finished");
    if (stage_ == Stage::Chunks)
        return fail("the PNG has no pixels");
    if (framesWritten_ < framesPlanned_)
        return fail("the animation has fewer frames than it said");
    writeChunk("IEND", nullptr, 0, nullptr, 0, nullptr, 0);
    file = std::move(file_);
    // A moved-from vector may hold anything, so it is emptied explicitly. On the failing paths
    // above, the caller's vector is left untouched.
    file_.clear();
    stage_ = Stage::Finished;
    return true;
}

bool PngWriter::compress(const std::uint8_t* rows, std::size_t stride, std::uint32_t width,
                         std::uint32_t height) {
    const std::size_t n = rowBytes(width);
    // The stride is not used for a single row, so it is checked only from two rows on.
    if (rows == nullptr || (height > 1 && stride < n))
        return fail("the rows given are shorter than the picture's");
    const bool adaptive = header_.colour != PngColour::Indexed && header_.bitDepth >= 8;
    const std::size_t line = n + 1;
    // Rows of 5760 bytes make lines of 5761, so a strip has 91 rows and is primed by 6, enough to
    // fill the window; 1080 such rows make 12 strips, the last of 79.
    const auto perStrip = std::uint32_t(std::max<std::size_t>(1, kStripBytes / line));
    const auto back = std::uint32_t((kWindow + line - 1) / line);
    const Geometry g{rows, stride, n, height, pixelBytes_, adaptive, perStrip, back};
    stripCount_ = (std::size_t(height) + perStrip - 1) / perStrip;
    // Never shrinks, so that a smaller frame keeps the buffers of a larger one. Only the first
    // stripCount_ strips belong to the current picture.
    if (strips_.size() < stripCount_)
        strips_.resize(stripCount_);
    // No more threads than strips, and one even when the settings ask for none.
    const std::size_t threads =
        std::max<std::size_t>(1, std::min<std::size_t>(settings_.threads, stripCount_));
    while (deflaters_.size() < threads)
        deflaters_.push_back(std::make_unique<Deflater>());
    const Level level = levelOf(settings_.compression);
    std::atomic<std::size_t> next{0};
    std::atomic<int> failure{int(Failure::None)};
    const auto work = [&](Deflater& d) {
        // Each thread claims the next strip from the shared counter, so a strip has a single
        // writer and needs no lock. A failure anywhere stops the others before their next strip.
        for (std::size_t k = next++; k < stripCount_ && failure == int(Failure::None); k = next++) {
            Failure f = Failure::Cancelled;
            // Asked before each strip and from helper threads too, so the callback must allow
            // calls at the same time.
            if (settings_.cancelled == nullptr || !settings_.cancelled()) {
                try {
                    f = d.deflateStrip(g, std::uint32_t(k), k + 1 == stripCount_, level,
                                       strips_[k]);
                } catch (const std::bad_alloc&) {
                    f = Failure::Memory;
                }
            }
            if (f != Failure::None)
                failure = int(f);
        }
    };
    std::vector<std::thread> helpers;
    for (std::size_t i = 1; i < threads; ++i) {
        try {
            helpers.emplace_back(work, std::ref(*deflaters_[i]));
        } catch (const std::system_error&) {
            break; // fewer threads do the same work
        }
    }
    // The calling thread works as well, so the picture is finished even if no helper could start.
    work(*deflaters_[0]);
    // The helpers use this function's locals and the caller's rows, so they must end before it
    // returns.
    for (std::thread& t : helpers)
        t.join();
    switch (Failure(failure.load())) {
    case Failure::None:
        return true;
    case Failure::Memory:
        return fail("not enough memory to compress the PNG");
    case Failure::Cancelled:
        return fail("interrupted");
    default:
        return fail("zlib failed to compress the PNG");
    }
}

// The strips as IDAT chunks, or fdAT chunks with their sequence numbers: one zlib stream.
void PngWriter::writeStream(bool frameData) {
    const std::uint8_t zlibHeader[2] = {0x78, levelOf(settings_.compression).flags};
    uLong adler = strips_[0].adler;
    for (std::size_t k = 1; k < stripCount_; ++k)
        adler = adler32_combine(adler, strips_[k].adler, z_off_t(strips_[k].length));
    // The two header bytes open the first chunk and the checksum closes the last one; the deflated
    // strips between them form an unbroken stream. In fdAT the sequence number stands before the
    // header, as it is not part of the zlib data.
    for (std::size_t k = 0; k < stripCount_; ++k) {
        std::uint8_t head[6];
        std::size_t headSize = 0;
        if (frameData) {
            putBe32(head, sequence_++);
            headSize = 4;
        }
        if (k == 0) {
            std::memcpy(head + headSize, zlibHeader, 2);
            headSize += 2;
        }
        std::uint8_t tail[4];
        putBe32(tail, std::uint32_t(adler));
        const std::vector<std::uint8_t>& d = strips_[k].deflated;
        writeChunk(frameData ? "fdAT" : "IDAT", head, headSize, d.data(), d.size(), tail,
                   k + 1 == stripCount_ ? 4 : 0);
    }
}

void PngWriter::writeChunk(const char* type, const std::uint8_t* head, std::size_t headSize,
                           const std::uint8_t* data, std::size_t size, const std::uint8_t* tail,
                           std::size_t tailSize) {
    std::uint8_t prefix[8];
    // The length counts the data alone, without the type or the CRC, while the CRC covers the type
    // and the data but not the length.
    putBe32(prefix, std::uint32_t(headSize + size + tailSize));
    std::memcpy(prefix + 4, type, 4);
    file_.insert(file_.end(), prefix, prefix + 8);
    uLong crc = crc32(0, prefix + 4, 4);
    const std::pair<const std::uint8_t*, std::size_t> parts[] = {
        {head, headSize}, {data, size}, {tail, tailSize}};
    for (const auto& [bytes, count] : parts) {
        // Needed for more than speed: given a null pointer, crc32 returns its starting value and
        // would discard the sum so far, as with IEND or a chunk without a head.
        if (count == 0)
            continue;
        file_.insert(file_.end(), bytes, bytes + count);
        crc = crc32(crc, bytes, uInt(count));
    }
    std::uint8_t check[4];
    putBe32(check, std::uint32_t(crc));
    file_.insert(file_.end(), check, check + 4);
}

} // namespace convert
