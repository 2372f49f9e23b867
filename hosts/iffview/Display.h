// The picture as the viewer shows it: a 32-bit DIB section the rows are copied into as they
// arrive, with the rows still to come in a grey of their own, drawn at any scale.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>

#include "common/Page.h"
#include "iffview/Layout.h"

namespace viewer {

// The view around the picture, and the rows of the picture that have not arrived.
constexpr COLORREF kBackground = RGB(48, 48, 48);
constexpr COLORREF kNotArrived = RGB(96, 96, 96);

class Display {
  public:
    Display() = default;
    ~Display() { reset(); }
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    // A picture of `size`, every row still to come; false when no bitmap that large can be had.
    bool start(Extent size);
    void reset();
    bool empty() const { return bitmap_ == nullptr; }
    Extent size() const { return size_; }
    std::int32_t rowsShown() const { return rowsShown_; }

    // Copies rows from rowsShown() up to `rows` of `page`; the rows it took, from the top. Where
    // the page has alpha, or pixels of palette entry `transparentIndex`, a checkerboard shows
    // through.
    std::int32_t take(const host::Page& page, std::int32_t rows,
                      std::optional<std::uint32_t> transparentIndex);

    // The next take() starts again from the top: a new frame, or new colours, replace the rows.
    void rewind() { rowsShown_ = 0; }

    // Draws the picture into `box` (view coordinates) of `dc`, clipped to `view`.
    void draw(HDC dc, const Box& box, Extent view) const;

  private:
    Extent size_;
    HBITMAP bitmap_ = nullptr;
    std::uint8_t* pixels_ = nullptr; // top row first, 4 bytes a pixel
    std::int32_t rowsShown_ = 0;
};

} // namespace viewer
