// The PNG writer's files read back by a small reader of the test's own (chunks and their CRCs,
// one zlib stream inflated whole, rows unfiltered): every colour type and depth, pictures of
// many strips on several threads, animation chunks, and the calls it refuses.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "iffconvert/PngWriter.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using convert::PngColour;
using convert::PngHeader;
using convert::PngWriter;

// PNG stores its integers high byte first, so 00 00 01 2C reads as 300. Each byte is widened to
// unsigned before the shift, since a byte of 0x80 or more shifted by 24 would not fit a signed
// int. The caller makes sure that four bytes are there.
std::uint32_t be32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

// The data is the payload alone; chunksOf checks the length and the CRC and then drops them.
struct Chunk {
    std::string type;
    Bytes data;
};

// The file's chunks, each length and CRC checked.
std::vector<Chunk> chunksOf(const Bytes& file) {
    static const std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<Chunk> chunks;
    EXPECT_GE(file.size(), 8u);
    // The size is tested first so that memcmp does not read past a short file. The empty result
    // makes a caller's check of the chunk count fail instead of letting it index into nothing.
    if (file.size() < 8 || std::memcmp(file.data(), signature, 8) != 0) {
        ADD_FAILURE() << "no PNG signature";
        return chunks;
    }
    for (std::size_t at = 8; at < file.size();) {
        // A chunk takes 12 bytes besides its data: length, type and CRC, four each. The length is
        // compared with what is left after those 12, rather than added to the position, so that a
        // huge value cannot wrap round and pass. This also keeps the position from going beyond
        // the file's end.
        if (file.size() - at < 12 || be32(&file[at]) > file.size() - at - 12) {
            ADD_FAILURE() << "a chunk is cut at " << at;
            break;
        }
        const std::uint32_t length = be32(&file[at]);
        const std::uint8_t* type = &file[at + 4];
        // The CRC covers the type and the data but not the length field, hence 4 + length bytes
        // starting at the type.
        const auto crc = std::uint32_t(crc32(0, type, 4 + length));
        EXPECT_EQ(be32(type + 4 + length), crc) << "CRC of the chunk at " << at;
        chunks.push_back({std::string(type, type + 4), Bytes(type + 4, type + 4 + length)});
        at += 12 + length;
    }
    return chunks;
}

// Gives the order of the chunks as one string, such as "IHDR IDAT IEND", so that a test compares
// it in one step and a failure shows the whole order.
std::string typesOf(const std::vector<Chunk>& chunks) {
    std::string out;
    for (const Chunk& c : chunks)
        out += (out.empty() ? "" : " ") + c.type;
    return out;
}

// The zlib stream inflated; it must end exactly with the data.
Bytes inflated(const Bytes& stream) {
    Bytes out(1024);
    z_stream z{};
    EXPECT_EQ(inflateInit(&z), Z_OK);
    // zlib declares its input pointer without const by default, though inflate only reads through
    // it.
    z.next_in = const_cast<std::uint8_t*>(stream.data());
    z.avail_in = uInt(stream.size());
    int answer = Z_OK;
    // The loop goes on while inflate makes progress. The end of the stream, damaged data, or input
    // that runs out while there is still room for output each give another answer and end it.
    while (answer == Z_OK) {
        // The buffer doubles only when it is full, so inflate is given at least one free byte on
        // each turn. Without that it would report a lack of room, which would look like a broken
        // stream.
        if (z.total_out == out.size())
            out.resize(out.size() * 2);
        // The output pointer is worked out afresh on each turn because a resize may have moved the
        // buffer.
        z.next_out = out.data() + z.total_out;
        z.avail_out = uInt(out.size() - z.total_out);
        answer = inflate(&z, Z_NO_FLUSH);
    }
    EXPECT_EQ(answer, Z_STREAM_END) << "the zlib stream is broken or ends early";
    EXPECT_EQ(z.avail_in, 0u) << "bytes after the zlib stream";
    out.resize(z.total_out);
    inflateEnd(&z);
    return out;
}

// Picks whichever of left (a), above (b) and upper left (c) lies nearest to a + b - c, with ties
// going to a, then b. For a = 10, b = 13, c = 12 the estimate is 11, at distances 1, 2 and 1, and
// the tie between a and c gives 10. The PNG format fixes this order, so changing it would decode
// valid rows wrongly.
int paeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// PNG's reconstruction of filtered rows; `filters` gets each row's filter type.
Bytes unfiltered(const Bytes& data, std::size_t rowBytes, std::size_t bpp, std::uint32_t height,
                 std::string* filters = nullptr) {
    // Each row in the data has one filter byte before it, which the result leaves out.
    Bytes out(rowBytes * height);
    EXPECT_EQ(data.size(), (rowBytes + 1) * height);
    // EXPECT_EQ reports a wrong size but lets the function run on, so the return is what prevents
    // reading past the data. Callers get an empty result.
    if (data.size() != (rowBytes + 1) * height)
        return {};
    for (std::uint32_t y = 0; y < height; ++y) {
        const std::uint8_t type = data[y * (rowBytes + 1)];
        const std::uint8_t* in = &data[y * (rowBytes + 1) + 1];
        std::uint8_t* row = &out[y * rowBytes];
        const std::uint8_t* up = y > 0 ? row - rowBytes : nullptr;
        if (filters != nullptr)
            *filters += char('0' + type);
        for (std::size_t i = 0; i < rowBytes; ++i) {
            // The three neighbours come from rows already rebuilt in the output, not from the
            // filtered input, so the rows must be done from top to bottom and the bytes from left
            // to right. Neighbours outside the picture count as 0.
            const int a = i >= bpp ? row[i - bpp] : 0;
            const int b = up != nullptr ? up[i] : 0;
            const int c = i >= bpp && up != nullptr ? up[i - bpp] : 0;
            // The sum for type 3 is taken in int, so it keeps its ninth bit before it is halved:
            // 200 and 100 give 150. A type above 4 falls through to paeth and is reported by the
            // check below.
            const int predicted = type == 0   ? 0
                                  : type == 1 ? a
                                  : type == 2 ? b
                                  : type == 3 ? (a + b) / 2
                                              : paeth(a, b, c);
            EXPECT_LE(type, 4) << "row " << y;
            // The addition is modulo 256, as the format asks: 250 with a prediction of 10 gives 4.
            row[i] = std::uint8_t(in[i] + predicted);
        }
    }
    return out;
}

// Rows that compress somewhat: flat stretches, ramps and noise.
Bytes pattern(std::size_t bytes, std::uint32_t seed) {
    Bytes out(bytes);
    // The generator is fixed by the seed, so a failure repeats, while pictures with different
    // seeds differ in their noise.
    std::uint32_t state = seed * 2654435761u + 1;
    for (std::size_t i = 0; i < bytes; ++i) {
        state = state * 1664525u + 1013904223u;
        // The kind of content changes every 997 bytes: bytes 0 to 996 all hold the seed's low
        // byte, 997 to 1993 rise by one every seven bytes, 1994 to 2990 are noise, and then it
        // starts over.
        const std::size_t band = (i / 997) % 3;
        out[i] = band == 0   ? std::uint8_t(seed)
                 : band == 1 ? std::uint8_t(i / 7)
                             : std::uint8_t(state >> 24);
    }
    return out;
}

// An indexed header gets a full palette of 2^depth entries and two alpha values, which fit even
// the two entries of a 1-bit palette. It does not check whether PNG allows the combination, so the
// refusal test can use it to build headers that are out of range.
PngHeader headerOf(PngColour colour, int depth, std::uint32_t width, std::uint32_t height) {
    PngHeader h;
    h.colour = colour;
    h.bitDepth = depth;
    h.width = width;
    h.height = height;
    if (colour == PngColour::Indexed) {
        for (int i = 0; i < (1 << depth); ++i)
            h.palette.insert(h.palette.end(), {std::uint8_t(i * 37), std::uint8_t(i * 91), 9});
        h.transparency = {0, 128};
    }
    return h;
}

// This is the distance to the left neighbour that filters use, and it is at least one byte. RGBA
// at 16 bits gives 4 * 16 / 8 = 8, while grey at 1 bit would give 0 and is raised to 1.
std::size_t pixelBytes(const PngHeader& h) {
    const int channels = h.colour == PngColour::Rgb         ? 3
                         : h.colour == PngColour::Rgba      ? 4
                         : h.colour == PngColour::GreyAlpha ? 2
                                                            : 1;
    return std::size_t(std::max(1, channels * h.bitDepth / 8));
}

// Each call makes a new writer, as one writer yields one file. The rows must hold stride bytes for
// each row of the header's height. A failure is reported with the writer's own words, and the file
// is returned either way.
Bytes written(const PngHeader& h, const Bytes& rows, std::size_t stride, unsigned threads) {
    convert::PngSettings settings;
    settings.threads = threads;
    PngWriter writer(h, settings);
    Bytes file;
    EXPECT_TRUE(writer.image(rows.data(), stride) && writer.finish(file)) << writer.problem();
    return file;
}

// The borders between IDAT chunks mean nothing to the zlib stream, so the data must be joined
// before it is inflated.
Bytes idatStream(const std::vector<Chunk>& chunks) {
    Bytes stream;
    for (const Chunk& c : chunks)
        if (c.type == "IDAT")
            stream.insert(stream.end(), c.data.begin(), c.data.end());
    return stream;
}

struct StillCase {
    PngColour colour;
    int depth;
    std::uint32_t width;
    std::uint32_t height;
};

TEST(PngWriter, EveryColourTypeAndDepthReadsBackAsGivenOnAnyNumberOfThreads) {
    const StillCase cases[] = {
        {PngColour::Grey, 1, 13, 5},
        {PngColour::Grey, 2, 7, 3},
        {PngColour::Grey, 4, 9, 4},
        {PngColour::Grey, 8, 1, 1},
        {PngColour::Grey, 16, 5, 6},
        {PngColour::Rgb, 8, 11, 9},
        {PngColour::Rgb, 16, 3, 4},
        {PngColour::GreyAlpha, 8, 6, 2},
        {PngColour::GreyAlpha, 16, 4, 4},
        {PngColour::Rgba, 8, 17, 3},
        {PngColour::Rgba, 16, 2, 7},
        {PngColour::Indexed, 1, 19, 2},
        {PngColour::Indexed, 2, 5, 5},
        {PngColour::Indexed, 4, 3, 3},
        {PngColour::Indexed, 8, 10, 4},
        // Many strips: rows of 2101 bytes, 249 a strip; 3 strips of one 600001-byte row each;
        // 25-byte rows, whose 32 KB before a strip spans 1311 of them.
        {PngColour::Rgb, 8, 700, 900},
        {PngColour::Rgb, 8, 200000, 3},
        {PngColour::Rgba, 16, 3, 100000},
    };
    for (const StillCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "colour " << int(c.colour) << ", " << c.depth
                                          << " bits, " << c.width << " x " << c.height);
        const PngHeader h = headerOf(c.colour, c.depth, c.width, c.height);
        // This writer serves only to work out the length of a row and writes no picture.
        const PngWriter probe(h, {});
        const std::size_t rowBytes = probe.rowBytes(c.width);
        // Rows three bytes apart from each other beyond their own, which must not be written.
        const std::size_t stride = rowBytes + 3;
        // The pattern also fills the three bytes between rows, so a writer that took them for
        // pixels would give different rows back.
        const Bytes rows = pattern(stride * c.height, c.width);
        const Bytes file = written(h, rows, stride, 7);
        EXPECT_EQ(file, written(h, rows, stride, 1)) << "the file depends on the threads";
        const std::vector<Chunk> chunks = chunksOf(file);
        // These two are ASSERTs because the lines after them index into the first chunk.
        ASSERT_FALSE(chunks.empty());
        ASSERT_EQ(chunks[0].type, "IHDR");
        const Bytes& ihdr = chunks[0].data;
        EXPECT_EQ(be32(&ihdr[0]), c.width);
        EXPECT_EQ(be32(&ihdr[4]), c.height);
        EXPECT_EQ(ihdr[8], c.depth);
        // The enum's value is compared with the byte in the file, so the values of PngColour must
        // stay equal to PNG's own colour type numbers.
        EXPECT_EQ(ihdr[9], std::uint8_t(c.colour));
        EXPECT_EQ(chunks.back().type, "IEND");
        std::string filters;
        const Bytes back =
            unfiltered(inflated(idatStream(chunks)), rowBytes, pixelBytes(h), c.height, &filters);
        // Whole bytes are compared, including the unused low bits at the end of a narrow row. The
        // 1-bit picture 13 pixels wide is filled with the byte 13, or 00001101, whose last three
        // bits lie beyond the row's end and must still come back unchanged.
        for (std::uint32_t y = 0; y < c.height && !back.empty(); ++y)
            ASSERT_EQ(0, std::memcmp(&back[y * rowBytes], &rows[y * stride], rowBytes))
                << "row " << y;
        if (c.colour == PngColour::Indexed || c.depth < 8)
            EXPECT_EQ(filters, std::string(c.height, '0')) << "rows below 8 bits stay unfiltered";
        // Nineteen characters are just the first four names and the spaces between them, so the
        // number of IDAT chunks after them does not matter.
        if (c.colour == PngColour::Indexed)
            EXPECT_EQ(typesOf(chunks).substr(0, 19), "IHDR PLTE tRNS IDAT");
    }
}

TEST(PngWriter, EachStripContinuesFromTheBytesBeforeIt) {
    // One row of noise repeated, unfiltered, 17 rows a strip: each row after the first is
    // found in the one before it, also across strips. A strip that started afresh would hold
    // the noise again, 18 times in all.
    const std::size_t width = 30000;
    // A row with its filter byte is 30001 bytes, which is within deflate's 32768-byte window, so
    // the copy one row back can be reached. A row wider than the window would defeat the test.
    const PngHeader h = headerOf(PngColour::Indexed, 8, width, 300);
    Bytes row(width);
    std::uint32_t state = 5;
    // Noise hardly compresses, so the file's size shows how many times the row was stored in full.
    for (std::uint8_t& b : row)
        b = std::uint8_t((state = state * 1664525u + 1013904223u) >> 24);
    Bytes rows;
    for (int y = 0; y < 300; ++y)
        rows.insert(rows.end(), row.begin(), row.end());
    const Bytes file = written(h, rows, width, 4);
    const std::vector<Chunk> chunks = chunksOf(file);
    // 300 rows at 17 a strip make 17 full strips and one of 11 rows, each in an IDAT chunk of its
    // own.
    EXPECT_EQ(std::count_if(chunks.begin(), chunks.end(),
                            [](const Chunk& c) { return c.type == "IDAT"; }),
              18);
    // The limit is 240000 bytes. Eighteen stored copies of the row would take about 540000, and a
    // single copy with short references to it stays far below.
    EXPECT_LT(file.size(), 8 * width) << "strips start without the bytes before them";
    EXPECT_EQ(unfiltered(inflated(idatStream(chunks)), width, 1, 300), rows);
}

TEST(PngWriter, AncillaryChunksGoAfterTheHeaderInTheirOrder) {
    PngWriter writer(headerOf(PngColour::Indexed, 4, 4, 2), {});
    EXPECT_TRUE(writer.chunk("pHYs", {0, 0, 0, 2, 0, 0, 0, 1, 0}));
    EXPECT_TRUE(writer.chunk("tEXt", {'a', 0, 'b'}));
    // Four pixels at 4 bits are 2 bytes, so these 4 bytes are the two rows. The value 0x12 names
    // the palette entries 1 and 2, both inside the palette of 16.
    const Bytes rows(4, 0x12);
    Bytes file;
    ASSERT_TRUE(writer.image(rows.data(), 2) && writer.finish(file)) << writer.problem();
    const std::vector<Chunk> chunks = chunksOf(file);
    EXPECT_EQ(typesOf(chunks), "IHDR pHYs tEXt PLTE tRNS IDAT IEND");
    EXPECT_EQ(chunks[2].data, (Bytes{'a', 0, 'b'}));
}

struct Refusal {
    const char* what;
    PngHeader header;
};

TEST(PngWriter, RefusesHeadersPngCannotHold) {
    // Each header is meant to break one rule only. That is why the one without a palette also
    // loses its transparency, which would otherwise be longer than the palette and give a second
    // reason to refuse.
    PngHeader palette17 = headerOf(PngColour::Indexed, 4, 1, 1);
    palette17.palette.resize(17 * 3);
    PngHeader longTrns = headerOf(PngColour::Indexed, 1, 1, 1);
    longTrns.transparency = {1, 2, 3};
    PngHeader rgbPalette = headerOf(PngColour::Rgb, 8, 1, 1);
    rgbPalette.palette = {1, 2, 3};
    PngHeader noPalette = headerOf(PngColour::Indexed, 8, 1, 1);
    noPalette.palette.clear();
    noPalette.transparency.clear();
    // 0x80000000 is one more than the largest size PNG allows. The width 0x7FFFFFFF is allowed by
    // itself, but at 8 bytes a pixel the row comes to nearly 16 GiB.
    const Refusal cases[] = {
        {"indexed at 16 bits", headerOf(PngColour::Indexed, 16, 1, 1)},
        {"RGB at 4 bits", headerOf(PngColour::Rgb, 4, 1, 1)},
        {"grey at 3 bits", headerOf(PngColour::Grey, 3, 1, 1)},
        {"no width", headerOf(PngColour::Grey, 8, 0, 1)},
        {"too tall", headerOf(PngColour::Grey, 8, 1, 0x80000000u)},
        {"a row over a GiB", headerOf(PngColour::Rgba, 16, 0x7FFFFFFF, 1)},
        {"17 entries at 4 bits", palette17},
        {"tRNS past the palette", longTrns},
        {"a palette for RGB", rgbPalette},
        {"indexed without a palette", noPalette},
    };
    for (const Refusal& c : cases) {
        PngWriter writer(c.header, {});
        // The constructor itself finds the fault and records it, so the problem can be read before
        // any other call.
        EXPECT_FALSE(writer.problem().empty()) << c.what;
        // These 64 bytes are far fewer than some of the headers ask for, so image must refuse
        // before it reads a row.
        const Bytes rows(64, 0);
        Bytes file;
        // With image answering false, finish is called as well, so this checks that both refuse.
        EXPECT_FALSE(writer.image(rows.data(), 1) || writer.finish(file)) << c.what;
        EXPECT_TRUE(file.empty()) << c.what;
    }
}

// Stands for an interrupt that has already happened, so the writer stops the first time it asks.
bool interruptedNow() { return true; }

TEST(PngWriter, RefusesCallsOutOfOrderAndStaysRefused) {
    const PngHeader h = headerOf(PngColour::Rgb, 8, 4, 4);
    const Bytes rows(12 * 4, 7);
    Bytes file;
    const auto still = [&](PngWriter& w) { return w.image(rows.data(), 12); };
    const auto animated = [&](PngWriter& w) { return w.beginAnimation(2, 0); };
    {
        // Each block has a writer of its own because a failure sticks: after one refused call,
        // even a call that would otherwise be right is refused, as the two lines below show.
        PngWriter w(h, {});
        EXPECT_FALSE(w.finish(file)) << "no pixels";
        EXPECT_FALSE(w.image(rows.data(), 12)) << "a call after a failure";
    }
    {
        PngWriter w(h, {});
        EXPECT_TRUE(still(w));
        EXPECT_FALSE(w.chunk("tEXt", {'a', 0})) << "a chunk after the pixels";
    }
    {
        PngWriter w(h, {});
        EXPECT_TRUE(still(w));
        EXPECT_TRUE(w.finish(file));
        EXPECT_FALSE(w.finish(file)) << "finished twice";
    }
    {
        PngWriter w(h, {});
        EXPECT_FALSE(w.addFrame(rows.data(), 12, 100)) << "a frame without an animation";
    }
    {
        PngWriter w(h, {});
        EXPECT_TRUE(animated(w));
        EXPECT_FALSE(still(w)) << "a still picture inside an animation";
    }
    {
        PngWriter w(h, {});
        // Two frames were announced and one is given, so finish has to compare the counts. The
        // block after this one goes past the count instead.
        EXPECT_TRUE(animated(w) && w.addFrame(rows.data(), 12, 100));
        EXPECT_FALSE(w.finish(file)) << "a frame missing";
    }
    {
        PngWriter w(h, {});
        EXPECT_TRUE(animated(w) && w.addFrame(rows.data(), 12, 1) &&
                    w.addFrame(rows.data(), 12, 1));
        EXPECT_FALSE(w.addFrame(rows.data(), 12, 1)) << "a frame too many";
    }
    // IDAT is well formed but belongs to the writer itself. The others break the form of a chunk
    // type, which is exactly four letters: one is too short, one has a digit, one is too long.
    for (const char* type : {"IDAT", "ab", "a1cD", "tEXtx"}) {
        PngWriter w(h, {});
        EXPECT_FALSE(w.chunk(type, {})) << type;
    }
    {
        PngWriter w(h, {});
        EXPECT_FALSE(w.image(nullptr, 12)) << "no rows";
    }
    {
        convert::PngSettings settings;
        settings.cancelled = interruptedNow;
        PngWriter w(h, settings);
        EXPECT_FALSE(still(w));
        // The words are compared in full, so an interrupt can be told from the other problems by
        // its text.
        EXPECT_EQ(w.problem(), "interrupted");
    }
}

TEST(PngWriter, FramesMustLieInsideTheCanvasTheFirstCoveringIt) {
    const PngHeader h = headerOf(PngColour::Rgba, 8, 8, 6);
    const Bytes rows(32 * 6, 1);
    struct Case {
        const char* what;
        std::uint32_t x, y, width, height;
        // The moved first frame ends at 1 + 7 = 8 and so fits the canvas, but leaves column 0
        // uncovered. The later ones end at 2 + 7 = 9 of 8 columns and at 5 + 2 = 7 of 6 rows. In
        // the wrapping one, 0xFFFFFFF8 + 16 is 8 in 32 bits, which would pass a check that simply
        // adds offset and width.
        bool first; // the frame is the first
    } cases[] = {
        {"a first frame smaller than the canvas", 0, 0, 8, 5, true},
        {"a first frame moved", 1, 0, 7, 6, true},
        {"past the right edge", 2, 0, 7, 1, false},
        {"past the bottom edge", 0, 5, 1, 2, false},
        {"an offset that wraps", 0xFFFFFFF8u, 0, 16, 1, false},
        {"no width", 0, 0, 0, 1, false},
    };
    for (const Case& c : cases) {
        PngWriter w(h, {});
        ASSERT_TRUE(w.beginAnimation(2, 0));
        // A later frame needs an accepted first one before it; otherwise it would be refused for
        // being first, and its own fault would go untested.
        if (!c.first)
            ASSERT_TRUE(w.addFrame(rows.data(), 32, 10));
        convert::PngFrame f = convert::wholeFrame(h, 10);
        f.x = c.x;
        f.y = c.y;
        f.width = c.width;
        f.height = c.height;
        EXPECT_FALSE(w.addFrame(rows.data(), 32, f)) << c.what;
    }
}

TEST(PngWriter, DelaysInMillisecondsBecomeFractionsThatFit) {
    const PngHeader h = headerOf(PngColour::Grey, 8, 1, 1);
    // The delay is kept in thousandths while the numerator fits 16 bits, then goes to hundredths,
    // tenths and whole seconds. 65536 ms becomes 6553.6 hundredths, rounded to 6554. 700049 ms is
    // 7000.49 tenths and gives 7000; rounding first to 70005 hundredths and then again would give
    // 7001. A delay too long even in seconds is held at 65535.
    const struct {
        std::uint32_t ms;
        std::uint16_t numerator, denominator;
    } cases[] = {{0, 0, 1000},       {40, 40, 1000},         {65535, 65535, 1000},
                 {65536, 6554, 100}, {700049, 7000, 10},     {700050, 7001, 10},
                 {6553600, 6554, 1}, {4000000000u, 65535, 1}};
    for (const auto& c : cases) {
        const convert::PngFrame f = convert::wholeFrame(h, c.ms);
        EXPECT_EQ(f.delayNumerator, c.numerator) << c.ms;
        EXPECT_EQ(f.delayDenominator, c.denominator) << c.ms;
    }
}

TEST(PngWriter, AnAnimationNumbersItsFramesAndDataInOneSequence) {
    // Frames of rows 1201 bytes long filtered: the canvas takes two strips, so the second
    // frame's data is two fdAT chunks.
    const PngHeader h = headerOf(PngColour::Rgb, 8, 400, 600);
    const Bytes first = pattern(1200 * 600, 1);
    const Bytes second = pattern(1200 * 600, 2);
    const Bytes patch = pattern(6 * 2, 3);
    convert::PngSettings settings;
    settings.threads = 3;
    PngWriter w(h, settings);
    // The count of three must match the frames added below; the 5 is the number of times the
    // animation plays.
    ASSERT_TRUE(w.beginAnimation(3, 5));
    ASSERT_TRUE(w.addFrame(first.data(), 1200, 100));
    ASSERT_TRUE(w.addFrame(second.data(), 1200, 250));
    // The members stand in the order width, height, x, y, as the checks of the fcTL chunk below
    // confirm. The 2 x 2 patch at (398, 598) ends exactly at the corner of the 400 x 600 canvas,
    // the furthest place it may lie.
    convert::PngFrame f{
        2, 2, 398, 598, 1, 30, convert::PngDispose::Previous, convert::PngBlend::Over};
    ASSERT_TRUE(w.addFrame(patch.data(), 6, f));
    Bytes file;
    ASSERT_TRUE(w.finish(file)) << w.problem();
    const std::vector<Chunk> chunks = chunksOf(file);
    EXPECT_EQ(typesOf(chunks), "IHDR acTL fcTL IDAT IDAT fcTL fdAT fdAT fcTL fdAT IEND");
    // The chunks are addressed by position from here on, so a wrong count has to end the test.
    ASSERT_EQ(chunks.size(), 11u);
    EXPECT_EQ(be32(&chunks[1].data[0]), 3u);
    EXPECT_EQ(be32(&chunks[1].data[4]), 5u);
    std::uint32_t sequence = 0;
    std::vector<Bytes> streams;
    for (const Chunk& c : chunks) {
        // Both chunk types begin with a number from one shared count, while IDAT has none. Here
        // the three fcTL chunks get 0, 1 and 4, and the fdAT chunks 2, 3 and 5.
        if (c.type == "fcTL" || c.type == "fdAT")
            EXPECT_EQ(be32(c.data.data()), sequence++) << c.type;
        // An fcTL comes before its frame's data, so it opens a new stream, and the data chunks
        // after it add to the last one opened.
        if (c.type == "fcTL")
            streams.emplace_back();
        if (c.type == "IDAT")
            streams.back().insert(streams.back().end(), c.data.begin(), c.data.end());
        // The first four bytes of an fdAT chunk are its sequence number and must be skipped, or
        // they would end up inside the zlib stream.
        if (c.type == "fdAT")
            streams.back().insert(streams.back().end(), c.data.begin() + 4, c.data.end());
    }
    // Chunk 8 is the third fcTL, the patch's. Its fields follow the sequence number: width,
    // height, x and y in four bytes each, the two halves of the delay in two bytes each, then one
    // byte each for disposal and blending.
    const Bytes& fctl = chunks[8].data;
    EXPECT_EQ(be32(&fctl[4]), 2u);
    EXPECT_EQ(be32(&fctl[8]), 2u);
    EXPECT_EQ(be32(&fctl[12]), 398u);
    EXPECT_EQ(be32(&fctl[16]), 598u);
    EXPECT_EQ(fctl[20] << 8 | fctl[21], 1);
    EXPECT_EQ(fctl[22] << 8 | fctl[23], 30);
    EXPECT_EQ(fctl[24], 2);
    EXPECT_EQ(fctl[25], 1);
    // Byte 21 is the low half of the numerator, which is enough as 250 fits one byte.
    EXPECT_EQ(chunks[5].data[21], 250) << "the second frame's delay, 250/1000";
    ASSERT_EQ(streams.size(), 3u);
    // Each frame is a complete zlib stream of its own, and its first row is unfiltered with
    // nothing above it, not with the frame before. The patch has rows of 2 * 3 = 6 bytes, whatever
    // the width of the canvas.
    EXPECT_EQ(unfiltered(inflated(streams[0]), 1200, 3, 600), first);
    EXPECT_EQ(unfiltered(inflated(streams[1]), 1200, 3, 600), second);
    EXPECT_EQ(unfiltered(inflated(streams[2]), 6, 3, 2), patch);
}

} // namespace
