/*
 * Keeps a picture as a 32-bit bitmap that fills while rows are still being decoded. start() makes
 * it in a placeholder colour, take() copies in the rows that are new since the last call, and
 * draw() scales it into a window. rowsShown_ remembers how far copying has come, and reset()
 * returns to the empty state in which take() and draw() do nothing.
 */
#include "tools/iffview/Display.h"

#include <algorithm>

namespace viewer {

bool Display::start(Extent size) {
    reset();
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = size.width;
    info.bmiHeader.biHeight = -size.height; // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    bitmap_ = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap_ == nullptr)
        return false;
    size_ = size;
    pixels_ = static_cast<std::uint8_t*>(bits);
    // A COLORREF has red in its lowest byte, a pixel here has blue there, so the channels are put
    // together anew: RGB(10, 20, 30) becomes 0x000A141E.
    const std::uint32_t grey = std::uint32_t(GetRValue(kNotArrived)) << 16 |
                               std::uint32_t(GetGValue(kNotArrived)) << 8 | GetBValue(kNotArrived);
    std::fill_n(reinterpret_cast<std::uint32_t*>(pixels_),
                std::size_t(size.width) * std::size_t(size.height), grey);
    return true;
}

void Display::reset() {
    // The pixels belong to the bitmap and go with it, so pixels_ must be cleared as well.
    if (bitmap_ != nullptr)
        DeleteObject(bitmap_);
    bitmap_ = nullptr;
    pixels_ = nullptr;
    size_ = {};
    rowsShown_ = 0;
}

// `rows` is the total ready, not an increment: with 40 shown and 64 ready, rows 40 to 63 are
// copied and 24 is returned. A total that has not grown gives 0.
std::int32_t Display::take(const host::Page& page, std::int32_t rows) {
    if (empty() || page.width() != size_.width || page.height() != size_.height)
        return 0;
    const std::int32_t first = rowsShown_;
    rows = std::min(rows, size_.height);
    for (std::int32_t y = first; y < rows; ++y)
        page.rowAsBgrx(y, pixels_ + std::size_t(y) * std::size_t(size_.width) * 4);
    GdiFlush();
    rowsShown_ = std::max(first, rows);
    return rowsShown_ - first;
}

void Display::draw(HDC dc, const Box& box, Extent view) const {
    if (empty())
        return;
    HDC source = CreateCompatibleDC(dc);
    const HGDIOBJ previous = SelectObject(source, bitmap_);
    const bool shrinking = box.width < size_.width || box.height < size_.height;
    SetStretchBltMode(dc, shrinking ? HALFTONE : COLORONCOLOR);
    // Windows asks for the brush origin to be set again after choosing HALFTONE.
    SetBrushOrgEx(dc, 0, 0, nullptr);
    // At a whole-number scale only the part in view is drawn, so that scrolling a large
    // picture stays quick; any other scale shows the whole picture, which then fits the view.
    const int scale = box.width / size_.width;
    if (!shrinking && scale * size_.width == box.width && scale * size_.height == box.height) {
        // Rounded outwards, so that pixels partly in view are drawn: at scale 2 with box.x -101
        // and a view 300 wide, columns 50 to 200 cover -1 to 301.
        const int left = std::max(0, -box.x) / scale;
        const int top = std::max(0, -box.y) / scale;
        const int right = std::min(size_.width, (view.width - box.x + scale - 1) / scale);
        const int bottom = std::min(size_.height, (view.height - box.y + scale - 1) / scale);
        if (right > left && bottom > top)
            StretchBlt(dc, box.x + left * scale, box.y + top * scale, (right - left) * scale,
                       (bottom - top) * scale, source, left, top, right - left, bottom - top,
                       SRCCOPY);
    } else {
        StretchBlt(dc, box.x, box.y, box.width, box.height, source, 0, 0, size_.width, size_.height,
                   SRCCOPY);
    }
    // The bitmap must be out of the DC before the DC goes, or reset() could not delete it later.
    SelectObject(source, previous);
    DeleteDC(source);
}

} // namespace viewer
