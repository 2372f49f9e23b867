/*
 * Runs the child window that shows the picture: its size, scroll bars, painting and scrolling.
 * Geometry flows one way, from the display's size through shapedPicture, shownScale and pictureBox
 * to the box that paint and showRows draw with. Requests from the scroll bars, keys and wheel end
 * in scrollTo, where updateScrollBars limits the wanted position. All state is in the shared
 * Viewer, which viewProc finds through the window's user data. registerView must succeed before
 * createView is called.
 */
#include <windows.h>

#include <windowsx.h>

#include <algorithm>
#include <cmath>

#include "iffview/ViewerIds.h"
#include "iffview/ViewerParts.h"

namespace viewer {

namespace {

// A new picture's view is never narrower, so that the menu bar and the status bar keep their
// place.
constexpr Extent kLeastView = {320, 120};

LRESULT CALLBACK viewProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    // Messages sent while CreateWindowExW is still running find v->view not yet assigned and get
    // the default handling; refresh and paint need that handle.
    auto* v = reinterpret_cast<Viewer*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (v == nullptr || v->view != window)
        return DefWindowProcW(window, message, wParam, lParam);
    switch (message) {
    case WM_SIZE:
        refresh(*v);
        return 0;
    // Claims the background as erased, because paint fills the whole client area itself and an
    // erase before it would flicker.
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
        paint(*v);
        return 0;
    case WM_HSCROLL:
        scrollTo(*v, {scrollRequest(window, SB_HORZ, wParam), v->scroll.height});
        return 0;
    case WM_VSCROLL:
        scrollTo(*v, {v->scroll.width, scrollRequest(window, SB_VERT, wParam)});
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

} // namespace

bool registerView(HINSTANCE instance) {
    WNDCLASSEXW viewClass{};
    viewClass.cbSize = sizeof viewClass;
    viewClass.lpfnWndProc = viewProc;
    viewClass.hInstance = instance;
    viewClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    viewClass.lpszClassName = VIEW_CLASS;
    return RegisterClassExW(&viewClass) != 0;
}

// The last argument reaches viewProc as lpCreateParams on WM_NCCREATE. The view has no size until
// layoutView gives it one.
HWND createView(Viewer& v) {
    v.view = CreateWindowExW(0, VIEW_CLASS, nullptr,
                             WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_HSCROLL | WS_VSCROLL, 0,
                             0, 0, 0, v.window, nullptr, v.instance, &v);
    return v.view;
}

void layoutView(const Viewer& v) {
    RECT client{};
    GetClientRect(v.window, &client);
    // The view gets the client area above the status bar. When the window is lower than the bar,
    // the height becomes 0 instead of negative.
    MoveWindow(v.view, 0, 0, client.right, std::max(0L, client.bottom - statusHeight(v)), TRUE);
}

Extent viewExtent(const Viewer& v) {
    RECT client{};
    GetClientRect(v.view, &client);
    return {client.right, client.bottom};
}

// The picture's size before zooming, stretched to its pixel shape unless square pixels are chosen.
// With stretchX 1 and stretchY 1.2, 320 by 200 becomes 320 by 240.
Extent shapedPicture(const Viewer& v) {
    const Extent size = v.display.size();
    if (v.squarePixels)
        return size;
    return {int(std::lround(size.width * v.shape.stretchX())),
            int(std::lround(size.height * v.shape.stretchY()))};
}

// Computed anew at each call from the view's client area, which leaves out the scroll bars, so a
// bar that comes or goes can change the result.
double shownScale(const Viewer& v) { return scaleFor(v.zoom, shapedPicture(v), viewExtent(v)); }

Box pictureBox(const Viewer& v) {
    return place(shapedPicture(v), shownScale(v), viewExtent(v), v.scroll);
}

void updateScrollBars(Viewer& v) {
    const Extent view = viewExtent(v);
    const Box box = pictureBox(v);
    // A fitted picture never scrolls: a pixel over from rounding would bring a scroll bar,
    // which would make the picture fit smaller and take the bar away again.
    const Extent range =
        v.zoom == Zoom::Fit ? Extent{} : scrollRange({box.width, box.height}, view);
    // Callers may store any position, since it is limited here: with a range of 300, -16 becomes 0
    // and 1000 becomes 300. Under Fit the range is 0, which puts the position back to 0.
    v.scroll = {std::clamp(v.scroll.width, 0, range.width),
                std::clamp(v.scroll.height, 0, range.height)};
    SCROLLINFO info{sizeof info, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 0, 0, 0, 0};
    // Windows lets the position go up to nMax - nPage + 1. A box 800 wide in a view 500 wide gives
    // nMax 799 and a page of 500, so the last position is 300. With both at 0 the bar is hidden.
    info.nMax = range.width > 0 ? box.width - 1 : 0;
    info.nPage = range.width > 0 ? UINT(view.width) : 0;
    info.nPos = v.scroll.width;
    // v.scroll must already be stored here: showing or hiding a bar resizes the client area, and
    // the WM_SIZE that follows enters refresh again from inside this call.
    SetScrollInfo(v.view, SB_HORZ, &info, TRUE);
    info.nMax = range.height > 0 ? box.height - 1 : 0;
    info.nPage = range.height > 0 ? UINT(view.height) : 0;
    info.nPos = v.scroll.height;
    SetScrollInfo(v.view, SB_VERT, &info, TRUE);
}

void refresh(Viewer& v) {
    updateScrollBars(v);
    showZoom(v);
    InvalidateRect(v.view, nullptr, FALSE);
}

// Resizes the main window so that its view gets the size wantedView picks from the picture, the
// room on the screen and kLeastView. A maximised or minimised window keeps its size.
void fitWindowTo(Viewer& v, Extent picture) {
    if (IsZoomed(v.window) || IsIconic(v.window))
        return;
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    const DWORD style = DWORD(GetWindowLongW(v.window, GWL_STYLE));
    RECT frame{0, 0, 0, 0};
    AdjustWindowRectEx(&frame, style, TRUE, 0);
    // What the work area leaves for the view after the frame, a menu bar of one line and the
    // status bar.
    const Extent room = {(work.right - work.left) - (frame.right - frame.left),
                         (work.bottom - work.top) - (frame.bottom - frame.top) - statusHeight(v)};
    const Extent want = wantedView(picture, room, kLeastView);
    RECT place{};
    GetWindowRect(v.window, &place);
    // Twice: the menu bar may wrap, which only the first try shows.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const Extent have = viewExtent(v);
        // Adding what the view lacks to the outer size covers borders, menu and status bar without
        // summing them: a window 660 wide with a view of 640 becomes 820 for a wanted 800.
        const int width = (place.right - place.left) + want.width - have.width;
        const int height = (place.bottom - place.top) + want.height - have.height;
        // Moves the window left or up when it would pass the work area's far edge. The inner max
        // keeps the upper limit from falling below the lower one, which std::clamp does not allow;
        // a window too large for the area starts at its left or top edge.
        const int x = std::clamp(int(place.left), int(work.left),
                                 std::max(int(work.left), int(work.right) - width));
        const int y = std::clamp(int(place.top), int(work.top),
                                 std::max(int(work.top), int(work.bottom) - height));
        // WM_SIZE is handled before this returns, so the next pass measures a view that is already
        // laid out for the new size.
        SetWindowPos(v.window, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
        GetWindowRect(v.window, &place);
    }
}

// Takes the new rows into the display and repaints only the band they cover; when take accepts
// none, nothing is repainted.
void showRows(Viewer& v, const host::Page& page, std::int32_t rows) {
    const std::int32_t first = v.display.rowsShown();
    if (v.display.take(page, rows, v.transparentIndex) == 0)
        return;
    const Box box = pictureBox(v);
    // Rows of the picture to rows of the view.
    const double scale = double(box.height) / std::max(1, v.display.size().height);
    // Rounding outward, plus one row, covers view rows that a scaled picture row touches only in
    // part. At scale 1.5, going from 3 rows shown to 5 gives a band from 4 to 9 below box.y.
    RECT band{box.x, box.y + int(std::floor(first * scale)), box.x + box.width,
              box.y + int(std::ceil(v.display.rowsShown() * scale)) + 1};
    InvalidateRect(v.view, &band, FALSE);
}

void paint(Viewer& v) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(v.view, &ps);
    const Extent view = viewExtent(v);
    // Drawn off screen first, so that rows arriving do not flicker.
    HDC memory = CreateCompatibleDC(dc);
    // At least one pixel a side, since a zero side would yield a monochrome bitmap instead of one
    // that matches the window.
    HBITMAP canvas = CreateCompatibleBitmap(dc, std::max(1, view.width), std::max(1, view.height));
    const HGDIOBJ previous = SelectObject(memory, canvas);
    RECT all{0, 0, view.width, view.height};
    HBRUSH background = CreateSolidBrush(kBackground);
    FillRect(memory, &all, background);
    DeleteObject(background);
    if (!v.display.empty()) {
        v.display.draw(memory, pictureBox(v), view);
    } else if (!v.message.empty()) {
        SetBkMode(memory, TRANSPARENT);
        SetTextColor(memory, RGB(230, 230, 230));
        const HGDIOBJ font = SelectObject(memory, GetStockObject(DEFAULT_GUI_FONT));
        RECT text = all;
        InflateRect(&text, -24, -24);
        RECT measure = text;
        // DT_CALCRECT draws nothing but sets measure to the wrapped text's size. Half the spare
        // height then moves the text down: 60 high in a space of 400 starts 170 lower.
        DrawTextW(memory, v.message.c_str(), -1, &measure, DT_CALCRECT | DT_WORDBREAK | DT_CENTER);
        OffsetRect(&text, 0, ((text.bottom - text.top) - (measure.bottom - measure.top)) / 2);
        DrawTextW(memory, v.message.c_str(), -1, &text, DT_WORDBREAK | DT_CENTER);
        SelectObject(memory, font);
    }
    BitBlt(dc, 0, 0, view.width, view.height, memory, 0, 0, SRCCOPY);
    // The canvas must leave the memory context first, because a bitmap that is still selected
    // cannot be deleted.
    SelectObject(memory, previous);
    DeleteObject(canvas);
    DeleteDC(memory);
    EndPaint(v.view, &ps);
}

void scrollTo(Viewer& v, Extent to) {
    v.scroll = to;
    updateScrollBars(v);
    InvalidateRect(v.view, nullptr, FALSE);
}

// Turns a scroll bar request into an absolute position, which may lie outside the range until
// scrollTo has it limited.
int scrollRequest(HWND window, int bar, WPARAM request) {
    SCROLLINFO info{sizeof info, SIF_ALL, 0, 0, 0, 0, 0};
    GetScrollInfo(window, bar, &info);
    switch (LOWORD(request)) {
    case SB_LINEUP:
        return info.nPos - kLineScroll;
    case SB_LINEDOWN:
        return info.nPos + kLineScroll;
    case SB_PAGEUP:
        return info.nPos - int(info.nPage);
    case SB_PAGEDOWN:
        return info.nPos + int(info.nPage);
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
        // nTrackPos holds the full 32-bit drag position, while the message itself carries only 16
        // bits of it.
        return info.nTrackPos;
    case SB_TOP:
        return 0;
    case SB_BOTTOM:
        return info.nMax;
    default:
        return info.nPos;
    }
}

// Returns false for a key it does not use, so that viewerProc can hand that key to DefWindowProcW.
bool keyScroll(Viewer& v, WPARAM key) {
    const Extent view = viewExtent(v);
    Extent to = v.scroll;
    switch (key) {
    case VK_LEFT:
        to.width -= kLineScroll;
        break;
    case VK_RIGHT:
        to.width += kLineScroll;
        break;
    case VK_UP:
        to.height -= kLineScroll;
        break;
    case VK_DOWN:
        to.height += kLineScroll;
        break;
    case VK_PRIOR:
        to.height -= view.height;
        break;
    case VK_NEXT:
        to.height += view.height;
        break;
    case VK_HOME:
        to = {};
        break;
    case VK_END:
        // The whole picture's size serves as the request, and updateScrollBars cuts it to the end
        // of each range.
        to = {pictureBox(v).width, pictureBox(v).height};
        break;
    default:
        return false;
    }
    scrollTo(v, to);
    return true;
}

void wheelScroll(Viewer& v, WPARAM wParam) {
    const int notches = GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA;
    const bool across = (GET_KEYSTATE_WPARAM(wParam) & MK_SHIFT) != 0;
    // Turning the wheel away from the user gives a positive delta and must lower the position,
    // hence the minus. A delta of -240 is two notches towards the user and moves six line steps
    // down, or to the right with Shift.
    const int step = -notches * 3 * kLineScroll;
    scrollTo(v, across ? Extent{v.scroll.width + step, v.scroll.height}
                       : Extent{v.scroll.width, v.scroll.height + step});
}

} // namespace viewer
