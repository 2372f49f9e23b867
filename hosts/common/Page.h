// A decoded page as the plug-in hands it over: a packed DIB (the 40-byte header, the colour
// table and the pixel rows, bottom row first), whichever way it was decoded, with the accessors
// the hosts need. Geometry is checked before anything is allocated.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace host {

class Page {
  public:
    static constexpr std::uint32_t kHeaderBytes = 40;

    // An empty string when a page of this geometry can be held, else why not.
    static std::string checkGeometry(std::int32_t width, std::int32_t height, std::uint32_t bits,
                                     std::uint32_t colours);
    // Bytes of a DIB of this geometry, header and table included; 0 when it is too large.
    static std::uint64_t dibBytes(std::int32_t width, std::int32_t height, std::uint32_t bits,
                                  std::uint32_t colours);
    static std::uint32_t strideOf(std::int32_t width, std::uint32_t bits);

    // A page of checked geometry whose rows are still to come; `palette` is `colours` RGBQUADs,
    // or null to leave the table zero.
    void allocate(std::int32_t width, std::int32_t height, std::uint32_t bits,
                  std::uint32_t colours, const std::uint8_t* palette);
    // Takes a packed DIB of `size` bytes; an empty string or why it is unusable.
    std::string adopt(const std::uint8_t* dib, std::uint64_t size);

    std::int32_t width() const { return width_; }
    std::int32_t height() const { return height_; }
    std::uint32_t bitCount() const { return bits_; }
    std::uint32_t colours() const { return colours_; }
    std::uint32_t stride() const { return strideOf(width_, bits_); }
    bool indexed() const { return bits_ <= 8; }
    // The colour-table entry as blue, green, red, reserved; black past the table's end.
    const std::uint8_t* colour(std::uint32_t index) const;
    // The whole colour table, colours() such entries, read or replaced (colours cycling).
    const std::uint8_t* colourTable() const { return dib_.data() + kHeaderBytes; }
    void setColours(const std::uint8_t* entries);
    // Row `y` counted from the top.
    const std::uint8_t* row(std::int32_t y) const { return pixels() + rowOffset(y); }
    std::uint8_t* row(std::int32_t y) { return dib_.data() + pixelOffset() + rowOffset(y); }
    // The palette index of pixel `x` in an indexed row.
    static std::uint32_t indexAt(const std::uint8_t* row, std::int32_t x, std::uint32_t bits);
    static void setIndex(std::uint8_t* row, std::int32_t x, std::uint32_t bits,
                         std::uint32_t index);
    // Row `y` as blue, green, red, 0 for every pixel: `out` has room for width() words.
    void rowAsBgrx(std::int32_t y, std::uint8_t* out) const;
    const std::vector<std::uint8_t>& dib() const { return dib_; }

    // Rows from the top that hold decoded pixels; all of them once a decode has finished.
    std::int32_t rowsDecoded = 0;

    // Alpha, a byte a pixel (0 transparent, 255 opaque), top row first, for pictures that have
    // it; empty for the others. alphaKind says whether the colours are premultiplied.
    std::int32_t alphaKind = 0;
    std::vector<std::uint8_t> alpha;
    bool hasAlpha() const { return !alpha.empty(); }
    // Starts alpha of `kind` for every pixel, all of it opaque until rows arrive.
    void allocateAlpha(std::int32_t kind);
    std::uint8_t* alphaRow(std::int32_t y) {
        return alpha.data() + std::size_t(y) * std::size_t(width_);
    }
    const std::uint8_t* alphaRow(std::int32_t y) const {
        return alpha.data() + std::size_t(y) * std::size_t(width_);
    }

  private:
    std::size_t pixelOffset() const { return kHeaderBytes + 4 * std::size_t(colours_); }
    const std::uint8_t* pixels() const { return dib_.data() + pixelOffset(); }
    std::size_t rowOffset(std::int32_t y) const { return std::size_t(height_ - 1 - y) * stride(); }

    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    std::uint32_t bits_ = 0;
    std::uint32_t colours_ = 0;
    std::vector<std::uint8_t> dib_;
};

} // namespace host
