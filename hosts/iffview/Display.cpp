/*
 * Keeps the picture as a 32-bit bitmap that fills up while rows are decoded, and paints it at any
 * scale. start() makes the bitmap in the colour of rows not yet arrived, take() converts the new
 * rows into it, and draw() stretches it onto the window. rowsShown_ remembers how far take() has
 * come, so each row is converted once until reset() or start() begins again.
 */
#include "iffview/Display.h"

#include <algorithm>

#include "common/Results.h"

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
    // A COLORREF has red in its low byte, while these pixels have blue there, so the channels are
    // put together anew.
    const std::uint32_t grey = std::uint32_t(GetRValue(kNotArrived)) << 16 |
                               std::uint32_t(GetGValue(kNotArrived)) << 8 | GetBValue(kNotArrived);
    std::fill_n(reinterpret_cast<std::uint32_t*>(pixels_),
                std::size_t(size.width) * std::size_t(size.height), grey);
    return true;
}

// pixels_ points into memory the bitmap owns, so both are cleared together.
void Display::reset() {
    if (bitmap_ != nullptr)
        DeleteObject(bitmap_);
    bitmap_ = nullptr;
    pixels_ = nullptr;
    size_ = {};
    rowsShown_ = 0;
}

namespace {

constexpr int kCheckSquare = 8;
constexpr std::uint8_t kCheckLight = 204;
constexpr std::uint8_t kCheckDark = 153;

// Each pixel of the row drawn over the checkerboard by its alpha: the transparent colour's
// pixels not at all, the others as alpha says (premultiplied colours are already scaled).
void overCheckerboard(const host::Page& page, std::int32_t y,
                      std::optional<std::uint32_t> transparentIndex, std::uint8_t* bgrx) {
    const std::uint8_t* indices = page.row(y);
    for (std::int32_t x = 0; x < page.width(); ++x, bgrx += 4) {
        std::uint32_t alpha = page.hasAlpha() ? page.alphaRow(y)[x] : 255;
        if (transparentIndex && page.indexed() &&
            host::Page::indexAt(indices, x, page.bitCount()) == *transparentIndex)
            alpha = 0;
        // Squares alternate both ways: x 8, y 0 gives 1 and is dark; x 8, y 8 gives 2 and is
        // light.
        const std::uint32_t back =
            ((x / kCheckSquare + y / kCheckSquare) % 2 == 0) ? kCheckLight : kCheckDark;
        const bool premultiplied = page.alphaKind == IDP_ALPHA_PREMULTIPLIED;
        for (int c = 0; c < 3; ++c) {
            // Both kinds are brought to a scale of 255 so that they share one division. Straight
            // colour 100 with alpha 128 over 204 gives (12800 + 25908 + 127) / 255 = 152. The
            // limit of 255 catches premultiplied colours larger than their alpha allows.
            const std::uint32_t colour = premultiplied ? bgrx[c] * 255u : bgrx[c] * alpha;
            bgrx[c] = std::uint8_t(std::min(255u, (colour + back * (255 - alpha) + 127) / 255));
        }
    }
}

} // namespace

std::int32_t Display::take(const host::Page& page, std::int32_t rows,
                           std::optional<std::uint32_t> transparentIndex) {
    // A page of another size would not match the bitmap's rows, so nothing is taken.
    if (empty() || page.width() != size_.width || page.height() != size_.height)
        return 0;
    const std::int32_t first = rowsShown_;
    rows = std::min(rows, size_.height);
    const bool transparent = page.hasAlpha() || (transparentIndex && page.indexed());
    for (std::int32_t y = first; y < rows; ++y) {
        std::uint8_t* row = pixels_ + std::size_t(y) * std::size_t(size_.width) * 4;
        page.rowAsBgrx(y, row);
        if (transparent)
            overCheckerboard(page, y, transparentIndex, row);
    }
    GdiFlush();
    // A count lower than before neither redraws rows nor moves this back; the answer is then 0.
    rowsShown_ = std::max(first, rows);
    return rowsShown_ - first;
}

void Display::draw(HDC dc, const Box& box, Extent view) const {
    if (empty())
        return;
    HDC source = CreateCompatibleDC(dc);
    const HGDIOBJ previous = SelectObject(source, bitmap_);
    const bool shrinking = box.width < size_.width || box.height < size_.height;
    // HALFTONE averages the pixels that merge when shrinking; COLORONCOLOR keeps enlarged pixels
    // sharp. Windows wants the brush origin set again after HALFTONE is chosen.
    SetStretchBltMode(dc, shrinking ? HALFTONE : COLORONCOLOR);
    SetBrushOrgEx(dc, 0, 0, nullptr);
    // At whole-number scales only the part in view is drawn, so that scrolling a large
    // picture stays quick; any other scale shows the whole picture, which then fits the view.
    const int across = box.width / size_.width;
    const int down = box.height / size_.height;
    if (!shrinking && across * size_.width == box.width && down * size_.height == box.height) {
        // The first column in view rounds down and the last rounds up, so pixels cut by the edge
        // are drawn whole. At scale 4 with box.x -10 and a view 100 wide, left is 2 and right is
        // at most 28, which covers -2 to 102.
        const int left = std::max(0, -box.x) / across;
        const int top = std::max(0, -box.y) / down;
        const int right = std::min(size_.width, (view.width - box.x + across - 1) / across);
        const int bottom = std::min(size_.height, (view.height - box.y + down - 1) / down);
        if (right > left && bottom > top)
            StretchBlt(dc, box.x + left * across, box.y + top * down, (right - left) * across,
                       (bottom - top) * down, source, left, top, right - left, bottom - top,
                       SRCCOPY);
    } else {
        StretchBlt(dc, box.x, box.y, box.width, box.height, source, 0, 0, size_.width, size_.height,
                   SRCCOPY);
    }
    // Puts the old bitmap back, so that bitmap_ is not selected in a device context when reset()
    // deletes it.
    SelectObject(source, previous);
    DeleteDC(source);
}

} // namespace viewer
