// PNG and animated PNG (APNG) files written into memory over zlib, the same on every platform.
// Each row gets the filter libpng's default would choose (none for palettes and depths under 8,
// else the one whose bytes, taken as signed, sum smallest); strips of rows are filtered and
// deflated on several threads and joined into one zlib stream, each strip primed with the last
// 32 KB before it, as parallel gzip compressors do.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace convert {

// IHDR's colour types.
enum class PngColour : std::uint8_t { Grey = 0, Rgb = 2, Indexed = 3, GreyAlpha = 4, Rgba = 6 };

// zlib's levels 1, 6 and 9.
enum class PngCompression { Fast, Default, Best };

// What IHDR, PLTE and tRNS say. Rows are given as PNG holds them: samples in the order of the
// colour type (red, green, blue, alpha), 16-bit samples high byte first, depths under 8 packed
// from the high bit.
struct PngHeader {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    PngColour colour = PngColour::Rgb;
    int bitDepth = 8;                       // 1, 2, 4, 8 or 16, as the colour type allows
    std::vector<std::uint8_t> palette;      // red, green, blue for each entry (indexed only)
    std::vector<std::uint8_t> transparency; // alpha of the first palette entries (tRNS)
};

struct PngSettings {
    PngCompression compression = PngCompression::Default;
    unsigned threads = 1;          // strips deflated at once
    bool (*cancelled)() = nullptr; // asked before each strip; true stops the writer
};

// fcTL's operations: what becomes of a frame's area before the next, and how it is drawn.
enum class PngDispose : std::uint8_t { None = 0, Background = 1, Previous = 2 };
enum class PngBlend : std::uint8_t { Source = 0, Over = 1 };

// An animation frame's rectangle on the canvas and its delay, numerator / denominator seconds.
struct PngFrame {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    std::uint16_t delayNumerator = 0;
    std::uint16_t delayDenominator = 1000;
    PngDispose dispose = PngDispose::None;
    PngBlend blend = PngBlend::Source;
};

// A frame covering the whole canvas shown for `milliseconds` (in tenths, hundredths or whole
// seconds when the count does not fit in milliseconds, at most 65535 seconds).
PngFrame wholeFrame(const PngHeader& header, std::uint32_t milliseconds);

// Calls in this order: chunk() for ancillary chunks, then image() once for a still picture or
// beginAnimation() and addFrame() for each frame, then finish(). A call that fails, or comes
// out of order, answers false and so does every later one; problem() says why.
class PngWriter {
  public:
    // The signature and IHDR; problem() is not empty when the header cannot be written.
    PngWriter(const PngHeader& header, const PngSettings& settings);
    ~PngWriter();
    PngWriter(const PngWriter&) = delete;
    PngWriter& operator=(const PngWriter&) = delete;

    // An ancillary chunk (four letters, the first lower case) put before PLTE and the pixels:
    // iCCP, pHYs, text, eXIf.
    bool chunk(const std::string& type, const std::vector<std::uint8_t>& data);

    // A still picture: `height` rows of rowBytes(width) bytes, `stride` bytes apart.
    bool image(const std::uint8_t* rows, std::size_t stride);

    // An animation of `frames` frames, played `loops` times (0 for ever).
    bool beginAnimation(std::uint32_t frames, std::uint32_t loops);

    // The next frame's frame.height rows of rowBytes(frame.width) bytes, `stride` apart. The
    // first frame covers the canvas; the others lie inside it.
    bool addFrame(const std::uint8_t* rows, std::size_t stride, const PngFrame& frame);
    bool addFrame(const std::uint8_t* rows, std::size_t stride, std::uint32_t delayMilliseconds);

    // IEND, and the file's bytes moved into `file`; false when pixels or frames are missing.
    bool finish(std::vector<std::uint8_t>& file);

    // The bytes of a row `width` pixels wide.
    std::size_t rowBytes(std::uint32_t width) const;
    const std::string& problem() const { return problem_; }

  private:
    struct Deflater;
    struct Strip;
    enum class Stage { Chunks, Animation, Done, Finished };

    bool fail(std::string problem);
    bool ready(Stage stage, const char* call);
    void startPixels();
    bool compress(const std::uint8_t* rows, std::size_t stride, std::uint32_t width,
                  std::uint32_t height);
    void writeStream(bool frameData);
    void writeChunk(const char* type, const std::uint8_t* head, std::size_t headSize,
                    const std::uint8_t* data, std::size_t size, const std::uint8_t* tail,
                    std::size_t tailSize);

    PngHeader header_;
    PngSettings settings_;
    std::size_t pixelBytes_ = 1; // the filters' distance back: whole bytes of a pixel, at least 1
    std::vector<std::uint8_t> file_;
    std::string problem_;
    Stage stage_ = Stage::Chunks;
    std::uint32_t framesPlanned_ = 0;
    std::uint32_t framesWritten_ = 0;
    std::uint32_t sequence_ = 0;
    std::vector<std::unique_ptr<Deflater>> deflaters_;
    std::vector<Strip> strips_;
    std::size_t stripCount_ = 0;
};

} // namespace convert
