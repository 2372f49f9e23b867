/*
 * Runs the viewer's main window: a single window procedure passes each message to helpers that
 * share one Viewer, whose pointer is kept in the window's user data. Opening a picture replaces
 * the current DecodeJob, and the job's opened, progress and finished messages fill the display and
 * the status bar. Zoom, scroll position and view size together decide where the picture lies, and
 * that place is worked out anew whenever it is needed. Code that changes one of them must go
 * through refresh or scrollTo, which bring the scroll bars into line before the window is painted
 * again.
 */
#include <windows.h>

#include <commctrl.h>
#include <commdlg.h>
#include <shellapi.h>
#include <windowsx.h>

#include <algorithm>
#include <cmath>
#include <cwctype>

#include "tools/host/Platform.h"
#include "tools/host/Win32Text.h"
#include "tools/iffview/Viewer.h"
#include "tools/iffview/ViewerIds.h"

namespace viewer {

namespace {

// Pixels for one arrow key or scroll bar arrow; a wheel notch moves three of these, 96 pixels.
constexpr int kLineScroll = 32;
constexpr Extent kLeastView = {320, 120};
constexpr wchar_t kTitle[] = L"Quorvane Viewer";

// Valid only once WM_NCCREATE has stored the pointer; viewerProc checks for zero before it calls
// this.
Viewer& viewerOf(HWND window) {
    return *reinterpret_cast<Viewer*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

std::wstring capitalised(const std::string& sentence) {
    std::wstring text = host::widen(sentence);
    if (!text.empty())
        text[0] = wchar_t(std::towupper(text[0]));
    return text;
}

// The bar picks its own height, so it is measured rather than assumed. The difference of two
// screen coordinates needs no conversion.
int statusHeight(const Viewer& v) {
    RECT r{};
    GetWindowRect(v.status, &r);
    return r.bottom - r.top;
}

// The client area above the status bar.
Extent viewExtent(const Viewer& v) {
    // The client area already excludes visible scroll bars, so the view shrinks when one appears.
    RECT client{};
    GetClientRect(v.window, &client);
    // A window shorter than its status bar gives a height of 0, not a negative one.
    return {client.right, std::max(0L, client.bottom - statusHeight(v))};
}

double shownScale(const Viewer& v) { return scaleFor(v.zoom, v.display.size(), viewExtent(v)); }

// Painting and the invalidating of new rows both take the box from here, so they agree on where
// the picture lies, scroll included.
Box pictureBox(const Viewer& v) {
    return place(v.display.size(), shownScale(v), viewExtent(v), v.scroll);
}

// The status bar keeps its own copy of the text, so callers may pass temporaries.
void setStatus(const Viewer& v, int part, const std::wstring& text) {
    SendMessageW(v.status, SB_SETTEXTW, WPARAM(part), reinterpret_cast<LPARAM>(text.c_str()));
}

void showZoom(const Viewer& v) {
    if (v.display.empty())
        return setStatus(v, STATUS_PART_ZOOM, L"");
    // Rounded to the nearest whole percent: a fitted scale of 0.667 shows as "Fit 67%".
    const std::wstring percent = std::to_wstring(std::lround(shownScale(v) * 100)) + L"%";
    setStatus(v, STATUS_PART_ZOOM, v.zoom == Zoom::Fit ? L"Fit " + percent : percent);
}

// Every change of scroll position ends here. Showing or hiding a bar changes the client area, and
// the WM_SIZE that follows runs this again with the new view.
void updateScrollBars(Viewer& v) {
    const Extent view = viewExtent(v);
    const Box box = pictureBox(v);
    // A fitted picture never scrolls: a pixel over from rounding would bring a scroll bar,
    // which would make the picture fit smaller and take the bar away again.
    const Extent range =
        v.zoom == Zoom::Fit ? Extent{} : scrollRange({box.width, box.height}, view);
    // Callers may ask for positions out of range, such as below zero or past the end; this clamp
    // is what makes them valid.
    v.scroll = {std::clamp(v.scroll.width, 0, range.width),
                std::clamp(v.scroll.height, 0, range.height)};
    // Windows lets a bar reach nMax - nPage + 1. A box 640 wide in a view of 400 gives nMax 639
    // and page 400, so the last position is 240, which is 640 - 400. With range and page both zero
    // the bar is hidden.
    SCROLLINFO info{sizeof info, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 0, 0, 0, 0};
    info.nMax = range.width > 0 ? box.width - 1 : 0;
    info.nPage = range.width > 0 ? UINT(view.width) : 0;
    info.nPos = v.scroll.width;
    SetScrollInfo(v.window, SB_HORZ, &info, TRUE);
    info.nMax = range.height > 0 ? box.height - 1 : 0;
    info.nPage = range.height > 0 ? UINT(view.height) : 0;
    info.nPos = v.scroll.height;
    SetScrollInfo(v.window, SB_VERT, &info, TRUE);
}

// The scroll bars come first because they can change the view, and a fitted zoom's percentage
// depends on the view. Nothing is erased, as paint covers the whole view.
void refresh(Viewer& v) {
    updateScrollBars(v);
    showZoom(v);
    InvalidateRect(v.window, nullptr, FALSE);
}

void layoutStatus(const Viewer& v) {
    // A status bar ignores the size in this message and fits itself to the bottom of its parent,
    // so zeros will do.
    SendMessageW(v.status, WM_SIZE, 0, 0);
    RECT client{};
    GetClientRect(v.status, &client);
    // The picture's line takes close to half, the zoom a little, the state the rest but room
    // for the progress bar at the right.
    const int width = client.right;
    const int picture = std::max(160, width * 9 / 20);
    // Right edges of the parts, with -1 for the end of the bar. A width of 1000 gives 450, 522 and
    // 880; the lower bounds keep the edges rising in a narrow window.
    const int edges[] = {picture, picture + 72, std::max(picture + 200, width - 120), -1};
    SendMessageW(v.status, SB_SETPARTS, 4, reinterpret_cast<LPARAM>(edges));
    RECT part{};
    // The progress bar is a child of the status bar, so this rectangle is already in the right
    // coordinates.
    SendMessageW(v.status, SB_GETRECT, STATUS_PART_PROGRESS, reinterpret_cast<LPARAM>(&part));
    InflateRect(&part, -2, -2);
    // The 16 pixels left free at the right keep the progress bar off the size grip.
    MoveWindow(v.progress, part.left, part.top, std::max(0L, part.right - part.left - 16),
               part.bottom - part.top, TRUE);
}

// Sizes the window so that the view shows a new picture at its natural size where the work
// area allows; a maximised window stays as it is.
void fitWindowTo(Viewer& v, Extent picture) {
    if (IsZoomed(v.window) || IsIconic(v.window))
        return;
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    const DWORD style = DWORD(GetWindowLongW(v.window, GWL_STYLE));
    // Growing an empty client area leaves just the borders, the title and one line of menu, so the
    // rectangle's size is what the frame adds.
    RECT frame{0, 0, 0, 0};
    AdjustWindowRectEx(&frame, style & ~DWORD(WS_HSCROLL | WS_VSCROLL), TRUE, 0);
    const Extent room = {(work.right - work.left) - (frame.right - frame.left),
                         (work.bottom - work.top) - (frame.bottom - frame.top) - statusHeight(v)};
    const Extent want = wantedView(picture, room, kLeastView);
    RECT place{};
    GetWindowRect(v.window, &place);
    // Twice: the menu bar may wrap, which only the first try shows.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Corrects the window by what the view lacks or has too much of: a window 640 wide with a
        // view of 624 that should be 320 becomes 336. No frame size has to be known for this.
        const Extent have = viewExtent(v);
        const int width = (place.right - place.left) + want.width - have.width;
        const int height = (place.bottom - place.top) + want.height - have.height;
        // The inner max keeps the upper limit from falling below the lower one, which std::clamp
        // does not allow. A window wider than the work area then starts at its left edge.
        const int x = std::clamp(int(place.left), int(work.left),
                                 std::max(int(work.left), int(work.right) - width));
        const int y = std::clamp(int(place.top), int(work.top),
                                 std::max(int(work.top), int(work.bottom) - height));
        // WM_SIZE is handled before this call returns, so the status bar and scroll bars are up to
        // date when the next try measures the view.
        SetWindowPos(v.window, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
        GetWindowRect(v.window, &place);
    }
}

// One line for the status bar: "320 × 200 · ILBM · 5 planes · 32 colours".
std::wstring pictureLine(const host::IffSummary& s, const host::Facts& f) {
    std::wstring line = std::to_wstring(f.width) + L" \u00D7 " + std::to_wstring(f.height);
    if (!s.kind().empty())
        line += L" \u00B7 " + host::widen(s.kind());
    // A missing CAMG counts as 0, so the line falls back to the number of planes.
    const std::uint32_t camg = s.camg.value_or(0);
    if (s.bmhd) {
        const int planes = s.bmhd->planes;
        // HAM is tested first and wins if both bits are set. Its number is added only for 6 or 8
        // planes.
        if ((camg & 0x800) != 0)
            line += L" \u00B7 HAM" + (planes == 6 || planes == 8 ? std::to_wstring(planes) : L"");
        else if ((camg & 0x80) != 0)
            line += L" \u00B7 Extra-Half-Brite";
        else
            line += L" \u00B7 " + std::to_wstring(planes) + (planes == 1 ? L" plane" : L" planes");
    } else {
        line += L" \u00B7 " + host::widen(host::colourKindName(f.colourKind));
    }
    if (s.cmapColours && f.colourKind == 4)
        line += L" \u00B7 " + std::to_wstring(*s.cmapColours) + L" colours";
    return line;
}

// The position goes back to 0 each time, so a new job does not start with the last one's bar.
void showProgress(const Viewer& v, bool shown, std::int32_t total) {
    SendMessageW(v.progress, PBM_SETRANGE32, 0, total);
    SendMessageW(v.progress, PBM_SETPOS, 0, 0);
    ShowWindow(v.progress, shown ? SW_SHOW : SW_HIDE);
}

// Rows newly in the display are painted where they lie in the view.
void showRows(Viewer& v, const host::Page& page, std::int32_t rows) {
    // Read before take, which moves rowsShown on; the old value is where the new band starts.
    const std::int32_t first = v.display.rowsShown();
    if (v.display.take(page, rows) == 0)
        return;
    const Box box = pictureBox(v);
    const double scale = shownScale(v);
    // Rounded outwards so that scaled rows are covered whole. At scale 1.5, rows 3 and 4 run from
    // 4.5 to 7.5, and the band from 4 to 9 below the box's top.
    RECT band{box.x, box.y + int(std::floor(first * scale)), box.x + box.width,
              box.y + int(std::ceil(v.display.rowsShown() * scale)) + 1};
    InvalidateRect(v.window, &band, FALSE);
}

void onJobOpened(Viewer& v) {
    const DecodeJob& job = *v.job;
    if (!job.opened())
        return;
    const host::Facts& f = job.facts();
    if (!v.display.start({f.width, f.height})) {
        // The job stays in place until its finished message, where onJobFinished takes this text
        // up again as the final state.
        v.message = L"The picture is too large to show (" + std::to_wstring(f.width) + L" \u00D7 " +
                    std::to_wstring(f.height) + L")";
        v.job->cancel();
        return;
    }
    setStatus(v, STATUS_PART_PICTURE, pictureLine(job.summary(), f));
    setStatus(v, STATUS_PART_STATE, job.rowByRow() ? L"Arriving\u2026" : L"Decoding\u2026");
    showProgress(v, true, f.height);
    // The scroll position is reset and the window sized before refresh, so the bars and the zoom
    // are worked out for the new picture.
    v.scroll = {};
    fitWindowTo(v, {f.width, f.height});
    refresh(v);
}

void onJobProgress(Viewer& v) {
    DecodeJob& job = *v.job;
    job.acknowledge();
    const std::int32_t total = job.facts().height;
    // A job that does not deliver row by row reports the row it has reached, so one less is
    // counted as done: reaching 51 shows 50. Its rows are not drawn until onJobFinished.
    const std::int32_t rows = job.rowByRow() ? job.rowsReady() : job.rowsReached() - 1;
    if (job.rowByRow())
        showRows(v, job.page(), rows);
    SendMessageW(v.progress, PBM_SETPOS, WPARAM(rows), 0);
    setStatus(v, STATUS_PART_STATE,
              std::wstring(job.rowByRow() ? L"Arriving\u2026 " : L"Decoding\u2026 ") +
                  std::to_wstring(rows) + L" of " + std::to_wstring(total));
}

void onJobFinished(Viewer& v) {
    // Taking the job out of the Viewer greys the Cancel item and makes viewerProc ignore further
    // job messages. The job itself lives until this function returns.
    const std::unique_ptr<DecodeJob> job = std::move(v.job);
    job->finish();
    showProgress(v, false, 0);
    // Shows rows that no progress message has brought in yet, which for a job not running row by
    // row means the whole picture.
    showRows(v, job->page(), job->page().rowsDecoded);
    const std::int32_t rows = v.display.rowsShown();
    const std::int32_t total = v.display.size().height;
    std::wstring state = L"Decoded";
    // The order matters: a failure outranks the rest, and the too-large case must come before
    // cancelled, because onJobOpened cancels such a job itself.
    if (!job->failure().empty())
        state = capitalised(job->failure());
    else if (job->opened() && v.display.empty())
        state = v.message; // too large to show
    else if (job->cancelled())
        state = L"Cancelled after " + std::to_wstring(rows) + L" of " + std::to_wstring(total) +
                L" rows";
    // With no picture to look at, the reason is also painted in the view; a partly decoded picture
    // stays visible and only the status bar tells.
    if (v.display.empty())
        v.message = state;
    setStatus(v, STATUS_PART_STATE, state);
    refresh(v);
}

void paint(Viewer& v) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(v.window, &ps);
    const Extent view = viewExtent(v);
    // Drawn off screen first, so that rows arriving do not flicker.
    HDC memory = CreateCompatibleDC(dc);
    // Made from the window's DC, since a new memory DC holds a monochrome bitmap and would give
    // another. At least 1 x 1, even when the view is empty.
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
        // DT_CALCRECT changes the rectangle it is given and draws nothing, so it works on a copy.
        RECT measure = text;
        DrawTextW(memory, v.message.c_str(), -1, &measure, DT_CALCRECT | DT_WORDBREAK | DT_CENTER);
        // DrawText centres only single lines vertically, so wrapped text is moved by hand: 40
        // pixels of text in a space of 300 start 130 down.
        OffsetRect(&text, 0, ((text.bottom - text.top) - (measure.bottom - measure.top)) / 2);
        DrawTextW(memory, v.message.c_str(), -1, &text, DT_WORDBREAK | DT_CENTER);
        SelectObject(memory, font);
    }
    BitBlt(dc, 0, 0, view.width, view.height, memory, 0, 0, SRCCOPY);
    // The canvas must be out of the DC before it can be deleted.
    SelectObject(memory, previous);
    DeleteObject(canvas);
    DeleteDC(memory);
    EndPaint(v.window, &ps);
}

// Takes any position, even one out of range; updateScrollBars clamps it.
void scrollTo(Viewer& v, Extent to) {
    v.scroll = to;
    updateScrollBars(v);
    InvalidateRect(v.window, nullptr, FALSE);
}

// A scroll bar's request as the new position along its axis.
int scrollRequest(HWND window, int bar, WPARAM request, int line) {
    SCROLLINFO info{sizeof info, SIF_ALL, 0, 0, 0, 0, 0};
    GetScrollInfo(window, bar, &info);
    switch (LOWORD(request)) {
    case SB_LINEUP:
        return info.nPos - line;
    case SB_LINEDOWN:
        return info.nPos + line;
    case SB_PAGEUP:
        return info.nPos - int(info.nPage);
    case SB_PAGEDOWN:
        return info.nPos + int(info.nPage);
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
        // Read from GetScrollInfo because the message itself carries only 16 bits, too few for a
        // picture scaled beyond 65535 pixels.
        return info.nTrackPos;
    case SB_TOP:
        return 0;
    case SB_BOTTOM:
        // Past the last position by almost a page; the clamp in updateScrollBars brings it back.
        // SB_TOP needs no such help.
        return info.nMax;
    default:
        return info.nPos;
    }
}

// Arrow keys, Page Up and Down, Home and End move a picture larger than the view.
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
        // The full size of the box is more than any valid position, so clamping lands on the
        // bottom right corner.
        to = {pictureBox(v).width, pictureBox(v).height};
        break;
    default:
        // False hands the key on to the default handling. A known key counts as used even if the
        // picture cannot move.
        return false;
    }
    scrollTo(v, to);
    return true;
}

// Builds the dialog's list of string pairs, each string ended by a null: extensions iff and lbm
// give "name (*.iff;*.lbm)", then "*.iff;*.lbm". The list ends at an empty string, which the
// terminator of c_str() supplies.
std::wstring openFilter(const Viewer& v) {
    std::wstring filter;
    for (const host::FormatDescription& format : v.session->formats()) {
        std::wstring patterns;
        for (const std::string& extension : format.extensions)
            patterns += (patterns.empty() ? L"*." : L";*.") + host::widen(extension);
        // An empty pattern would read as the end of the list and hide the entries after it.
        if (patterns.empty())
            continue;
        filter +=
            host::widen(format.description) + L" (" + patterns + L")" + L'\0' + patterns + L'\0';
    }
    filter += std::wstring(L"All files (*.*)") + L'\0' + L"*.*" + L'\0';
    return filter;
}

void askForPicture(Viewer& v) {
    wchar_t path[MAX_PATH * 4] = {};
    // Held in a variable because the dialog structure keeps only a pointer into it.
    const std::wstring filter = openFilter(v);
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = v.window;
    dialog.lpstrFilter = filter.c_str();
    dialog.lpstrFile = path;
    dialog.nMaxFile = DWORD(std::size(path));
    dialog.lpstrTitle = L"Open Picture";
    dialog.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_EXPLORER;
    // False when the user cancels, which leaves the present picture and job alone.
    if (GetOpenFileNameW(&dialog))
        openPicture(v, path);
}

void setZoom(Viewer& v, Zoom zoom) {
    v.zoom = zoom;
    v.scroll = {};
    refresh(v);
}

void command(Viewer& v, int id) {
    switch (id) {
    case ID_FILE_OPEN:
        return askForPicture(v);
    case ID_FILE_EXIT:
        DestroyWindow(v.window);
        return;
    case ID_VIEW_FIT:
        return setZoom(v, Zoom::Fit);
    case ID_VIEW_ACTUAL:
        return setZoom(v, Zoom::Actual);
    case ID_VIEW_DOUBLE:
        return setZoom(v, Zoom::Double);
    case ID_HELP_ABOUT:
        return v.session->showAbout(v.window);
    case ID_DECODE_CANCEL:
        // Only asks the job to stop; the Viewer lets go of it when the finished message arrives.
        if (v.job != nullptr)
            v.job->cancel();
        return;
    default:
        return;
    }
}

void menuOpening(const Viewer& v, HMENU menu) {
    const int zoomItem = v.zoom == Zoom::Fit      ? ID_VIEW_FIT
                         : v.zoom == Zoom::Actual ? ID_VIEW_ACTUAL
                                                  : ID_VIEW_DOUBLE;
    // Marks one item and clears the others between the two ids, so ID_VIEW_ACTUAL must have a
    // value between them.
    CheckMenuRadioItem(menu, ID_VIEW_FIT, ID_VIEW_DOUBLE, UINT(zoomItem), MF_BYCOMMAND);
    EnableMenuItem(menu, ID_DECODE_CANCEL, v.job != nullptr ? MF_ENABLED : MF_GRAYED);
}

// Opens the first file of a drop and ignores the others. The length from the first call leaves out
// the terminator, hence the extra character, which resize removes again.
void dropped(Viewer& v, HDROP drop) {
    const UINT length = DragQueryFileW(drop, 0, nullptr, 0);
    std::wstring path(length + 1, L'\0');
    DragQueryFileW(drop, 0, path.data(), length + 1);
    DragFinish(drop);
    path.resize(length);
    if (!path.empty())
        openPicture(v, path);
}

void created(Viewer& v, HWND window) {
    // Set here because CreateWindowExW has not returned yet, while the helpers already need the
    // handle.
    v.window = window;
    v.status = CreateWindowExW(0, STATUSCLASSNAMEW, nullptr, WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP,
                               0, 0, 0, 0, window, nullptr, v.instance, nullptr);
    // Created without WS_VISIBLE; showProgress brings it up when a job has opened.
    v.progress = CreateWindowExW(0, PROGRESS_CLASSW, nullptr, WS_CHILD, 0, 0, 0, 0, v.status,
                                 nullptr, v.instance, nullptr);
    DragAcceptFiles(window, TRUE);
    v.message = L"Open a picture with File \u203A Open, or drop one here.";
    layoutStatus(v);
}

LRESULT CALLBACK viewerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Comes before WM_CREATE and carries the Viewer given to CreateWindowExW. The message still
    // goes on to DefWindowProcW, whose result lets creation continue.
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        auto* v = static_cast<Viewer*>(create->lpCreateParams);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(v));
    }
    // Some messages, such as WM_GETMINMAXINFO, arrive before WM_NCCREATE, when there is no Viewer
    // yet.
    if (GetWindowLongPtrW(window, GWLP_USERDATA) == 0)
        return DefWindowProcW(window, message, wParam, lParam);
    Viewer& v = viewerOf(window);
    switch (message) {
    case WM_CREATE:
        created(v, window);
        return 0;
    case WM_SIZE:
        // The status bar is laid out first, because its height decides the view that refresh works
        // with.
        layoutStatus(v);
        refresh(v);
        return 0;
    case WM_ERASEBKGND:
        // Claims the background is erased; paint fills all of it off screen, and erasing here
        // would flicker.
        return 1;
    case WM_PAINT:
        paint(v);
        return 0;
    case WM_COMMAND:
        command(v, LOWORD(wParam));
        return 0;
    case WM_INITMENUPOPUP:
        menuOpening(v, reinterpret_cast<HMENU>(wParam));
        return 0;
    case WM_DROPFILES:
        dropped(v, reinterpret_cast<HDROP>(wParam));
        return 0;
    case WM_HSCROLL:
        scrollTo(v, {scrollRequest(window, SB_HORZ, wParam, kLineScroll), v.scroll.height});
        return 0;
    case WM_VSCROLL:
        scrollTo(v, {v.scroll.width, scrollRequest(window, SB_VERT, wParam, kLineScroll)});
        return 0;
    case WM_KEYDOWN:
        if (!keyScroll(v, wParam))
            return DefWindowProcW(window, message, wParam, lParam);
        return 0;
    case WM_MOUSEWHEEL: {
        const int notches = GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA;
        const bool across = (GET_KEYSTATE_WPARAM(wParam) & MK_SHIFT) != 0;
        // Turning the wheel away from the user is positive and moves towards the top: one notch
        // gives -96. With Shift the same step goes sideways.
        const int step = -notches * 3 * kLineScroll;
        scrollTo(v, across ? Extent{v.scroll.width + step, v.scroll.height}
                           : Extent{v.scroll.width, v.scroll.height + step});
        return 0;
    }
    case kJobOpened:
    case kJobProgress:
    case kJobFinished:
        // A replaced job may have left messages in the queue; their number no longer matches, so
        // they cannot touch the new picture.
        if (v.job == nullptr || wParam != v.jobNumber)
            return 0;
        if (message == kJobOpened)
            onJobOpened(v);
        else if (message == kJobProgress)
            onJobProgress(v);
        else
            onJobFinished(v);
        return 0;
    case WM_DESTROY:
        // The job was given this window's handle, so it is released while the window still exists.
        v.job.reset();
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

} // namespace

// The window keeps a pointer to v, which must therefore outlive it, and v.instance must be set
// beforehand. Returns null if the class cannot be registered or the window not created.
HWND createViewerWindow(Viewer& v, int show) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = viewerProc;
    windowClass.hInstance = v.instance;
    windowClass.hIcon = LoadIconW(v.instance, MAKEINTRESOURCEW(IDI_VIEWER));
    windowClass.hIconSm = windowClass.hIcon;
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.lpszMenuName = MAKEINTRESOURCEW(IDR_VIEWER_MENU);
    windowClass.lpszClassName = VIEWER_CLASS;
    if (RegisterClassExW(&windowClass) == 0)
        return nullptr;
    HWND window = CreateWindowExW(WS_EX_ACCEPTFILES, VIEWER_CLASS, kTitle,
                                  WS_OVERLAPPEDWINDOW | WS_HSCROLL | WS_VSCROLL, CW_USEDEFAULT,
                                  CW_USEDEFAULT, 640, 480, nullptr, nullptr, v.instance, &v);
    if (window != nullptr) {
        ShowWindow(window, show);
        UpdateWindow(window);
    }
    return window;
}

// Needs the window from createViewerWindow. The old job goes first, then its display and message,
// so the view is blank while the new file is being opened.
void openPicture(Viewer& v, const std::wstring& path) {
    v.job.reset();
    v.display.reset();
    v.message.clear();
    v.fileName = host::widen(host::baseName(host::narrow(path)));
    SetWindowTextW(v.window, (v.fileName + L" - " + kTitle).c_str());
    setStatus(v, STATUS_PART_PICTURE, L"");
    setStatus(v, STATUS_PART_STATE, L"Opening\u2026");
    refresh(v);
    // The number goes up with each job, which is how viewerProc tells this job's messages from
    // those of the one before.
    v.job = std::make_unique<DecodeJob>(*v.session, v.window, ++v.jobNumber, path, v.settings);
}

} // namespace viewer
