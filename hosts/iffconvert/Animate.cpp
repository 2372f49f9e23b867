/*
 * Turns a run of pages into one animated PNG, either by decoding an animation's frames or by
 * recolouring one indexed page at each moment its cycling palette changes. Both routes hand their
 * pages one by one to a FrameWriter. The first page fixes the layout and starts the PNG; later
 * pages are converted to that same layout and must have the same size. Problems travel up as
 * strings, empty meaning success, and the file's bytes are handed over at the end by finish.
 */
#include "iffconvert/Animate.h"

#include <algorithm>
#include <cstring>

#include "common/Results.h"
#include "iffconvert/Encode.h"

namespace convert {

namespace {

// How every frame's pixels lie in the file.
struct Layout {
    PngHeader header;
    std::size_t rowBytes = 0;
    bool indexed = false;
    bool alpha = false;
};

// Decided once, from the first page. Palette indexes are kept only when the page is indexed, the
// palette holds for the whole animation and the page has no alpha; otherwise pixels are 8-bit
// colour, with a fourth byte when the page has alpha or a palette entry is transparent. A
// 320-pixel row is then 960 bytes, or 1280 with alpha.
Layout layoutOf(const host::Page& first, bool samePalette,
                std::optional<std::uint32_t> transparent) {
    Layout layout;
    if (first.indexed() && samePalette && !first.hasAlpha()) {
        const PngPicture png = pngPicture(first, transparent);
        layout.header = pngHeader(png);
        layout.rowBytes = png.rowBytes;
        layout.indexed = true;
        return layout;
    }
    layout.alpha = first.hasAlpha() || (transparent && first.indexed());
    layout.header.width = std::uint32_t(first.width());
    layout.header.height = std::uint32_t(first.height());
    layout.header.colour = layout.alpha ? PngColour::Rgba : PngColour::Rgb;
    layout.header.bitDepth = 8;
    layout.rowBytes = std::size_t(first.width()) * (layout.alpha ? 4 : 3);
    return layout;
}

std::uint8_t alphaAt(const host::Page& page, std::int32_t y, std::int32_t x,
                     std::optional<std::uint32_t> transparent) {
    if (page.hasAlpha())
        return page.alphaRow(y)[x];
    return transparent && host::Page::indexAt(page.row(y), x, page.bitCount()) == *transparent
               ? 0
               : 255;
}

// The page's rows as the layout has them, into `rows`; `bgrx` has room for a row.
void fillRows(const host::Page& page, const Layout& layout,
              std::optional<std::uint32_t> transparent, std::vector<std::uint8_t>& rows,
              std::vector<std::uint8_t>& bgrx) {
    // PNG stores colour not multiplied by alpha, so premultiplied pages have to be divided back
    // below.
    const bool premultiplied = page.alphaKind == IDP_ALPHA_PREMULTIPLIED;
    for (std::int32_t y = 0; y < page.height(); ++y) {
        std::uint8_t* out = rows.data() + std::size_t(y) * layout.rowBytes;
        if (layout.indexed) {
            std::memcpy(out, page.row(y), layout.rowBytes);
            continue;
        }
        page.rowAsBgrx(y, bgrx.data());
        for (std::int32_t x = 0; x < page.width(); ++x, out += layout.alpha ? 4 : 3) {
            const std::uint8_t* bgr = &bgrx[4 * std::size_t(x)];
            const std::uint8_t a = layout.alpha ? alphaAt(page, y, x, transparent) : 255;
            for (int c = 0; c < 3; ++c) {
                const unsigned v = bgr[2 - c];
                // Undoes the multiplication, rounding to nearest: 64 at alpha 128 gives (16320 +
                // 64) / 128 = 128. Alpha 0 is handled apart to avoid dividing by zero, and the cap
                // catches a colour larger than its alpha, as 200 at alpha 100 would give 510.
                out[c] = !premultiplied || a == 255 ? std::uint8_t(v)
                         : a == 0                   ? 0
                                  : std::uint8_t(std::min(255u, (v * 255u + a / 2u) / a));
            }
            if (layout.alpha)
                out[3] = a;
        }
    }
}

// The frames written one after another through one writer and one row buffer.
class FrameWriter {
  public:
    FrameWriter(const AnimationOutput& output, bool samePalette, std::uint32_t frames)
        : output_(output), samePalette_(samePalette), frames_(frames) {}

    // The page as the next frame, shown for `delay` milliseconds.
    std::string add(const host::Page& decoded, std::int32_t delay) {
        const host::Page* page = &decoded;
        if (output_.squareFrom != nullptr) {
            if (std::string problem = squarePixels(decoded, *output_.squareFrom, squared_);
                !problem.empty())
                return problem;
            page = &squared_;
        }
        // The PNG is started here rather than in the constructor because its header depends on the
        // first page, after any resampling. Header, chunks, animation start and frames go to the
        // writer in that order.
        if (!writer_) {
            layout_ = layoutOf(*page, samePalette_, output_.transparent);
            writer_.emplace(layout_.header, output_.settings);
            for (const PngChunk& c : output_.chunks)
                writer_->chunk(c.type, c.data);
            writer_->beginAnimation(frames_, 0);
            rows_.resize(layout_.rowBytes * layout_.header.height);
            bgrx_.resize(4 * std::size_t(layout_.header.width));
        } else if (std::uint32_t(page->width()) != layout_.header.width ||
                   std::uint32_t(page->height()) != layout_.header.height ||
                   page->indexed() != decoded.indexed()) {
            return "a frame is " + std::to_string(page->width()) + " x " +
                   std::to_string(page->height()) + ", not the size of the first";
        }
        // The page has the first one's width and height by now, which the buffers need: fillRows
        // counts rows and pixels from the page, but the buffers were sized from the first.
        fillRows(*page, layout_, output_.transparent, rows_, bgrx_);
        if (!writer_->addFrame(rows_.data(), layout_.rowBytes, std::uint32_t(std::max(0, delay))))
            return "cannot make the PNG file: " + writer_->problem();
        return {};
    }

    // Called once, after the last add; without a single add there is no writer, and that is
    // reported as having no frames.
    std::string finish(std::vector<std::uint8_t>& file) {
        if (writer_ && writer_->finish(file))
            return {};
        return "cannot make the PNG file: " + (writer_ ? writer_->problem() : "no frames");
    }

  private:
    // Held by reference, so the output must outlive the FrameWriter.
    const AnimationOutput& output_;
    bool samePalette_;
    std::uint32_t frames_;
    std::optional<PngWriter> writer_;
    Layout layout_;
    host::Page squared_;
    std::vector<std::uint8_t> rows_;
    std::vector<std::uint8_t> bgrx_;
};

} // namespace

std::string animatedPng(const DecodeFrame& decode, const std::vector<std::int32_t>& delays,
                        bool samePalette, const AnimationOutput& output,
                        std::vector<std::uint8_t>& file) {
    FrameWriter frames(output, samePalette, std::uint32_t(delays.size()));
    host::Page page;
    for (std::size_t k = 0; k < delays.size(); ++k) {
        const host::Outcome outcome = decode(std::int32_t(k), page);
        if (!outcome.ok())
            return "frame " + std::to_string(k + 1) + ": " + outcome.message();
        if (std::string problem = frames.add(page, delays[k]); !problem.empty())
            return problem;
    }
    return frames.finish(file);
}

std::vector<std::uint32_t> cyclingMoments(const host::ColourCycle& cycle,
                                          std::uint32_t milliseconds) {
    // Moment 0 is always present, so an empty result can only mean too many changes.
    std::vector<std::uint32_t> moments{0};
    for (std::uint64_t next = cycle.nextChange(0); next < milliseconds;
         next = cycle.nextChange(next)) {
        if (moments.size() == kMostCyclingFrames)
            return {};
        // Inside the loop the moment is below a 32-bit limit, so narrowing it loses nothing.
        moments.push_back(std::uint32_t(next));
    }
    return moments;
}

std::string cyclingPng(const host::Page& page, const host::ColourCycle& cycle,
                       std::uint32_t milliseconds, const AnimationOutput& output,
                       std::vector<std::uint8_t>& file) {
    const std::vector<std::uint32_t> moments = cyclingMoments(cycle, milliseconds);
    if (moments.empty())
        return "its colours change more than " + std::to_string(kMostCyclingFrames) +
               " times in that time";
    FrameWriter frames(output, false, std::uint32_t(moments.size()));
    host::Page cycled = page;
    std::vector<std::uint8_t> palette(4 * std::size_t(cycle.colours()));
    for (std::size_t i = 0; i < moments.size(); ++i) {
        cycle.paletteAt(moments[i], palette.data());
        cycled.setColours(palette.data());
        // Each frame lasts until the next change and the last until the end: moments 0, 100 and
        // 200 within 250 ms give delays of 100, 100 and 50.
        const std::uint32_t until = i + 1 < moments.size() ? moments[i + 1] : milliseconds;
        if (std::string problem = frames.add(cycled, std::int32_t(until - moments[i]));
            !problem.empty())
            return problem;
    }
    return frames.finish(file);
}

} // namespace convert
