/*
 * Fills and lays out the four parts of the status bar by sending messages to v.status and
 * v.progress. The progress bar is a window of its own laid over the last part, so layoutStatus has
 * to run after each resize to move it along. The zoom text is worked out from the current view, so
 * it has to be set again whenever the view or the zoom changes.
 */
#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <cmath>

#include "tools/host/Win32Text.h"
#include "tools/iffview/ViewerIds.h"
#include "tools/iffview/ViewerParts.h"

namespace viewer {

int statusHeight(const Viewer& v) {
    RECT r{};
    GetWindowRect(v.status, &r);
    return r.bottom - r.top;
}

void setStatus(const Viewer& v, int part, const std::wstring& text) {
    SendMessageW(v.status, SB_SETTEXTW, WPARAM(part), reinterpret_cast<LPARAM>(text.c_str()));
}

void showZoom(const Viewer& v) {
    if (v.display.empty())
        return setStatus(v, STATUS_PART_ZOOM, L"");
    const std::wstring percent = std::to_wstring(std::lround(shownScale(v) * 100)) + L"%";
    setStatus(v, STATUS_PART_ZOOM, v.zoom == Zoom::Fit ? L"Fit " + percent : percent);
}

void layoutStatus(const Viewer& v) {
    // The status bar moves itself to the foot of its parent on WM_SIZE, whatever the parameters.
    // This goes first because the client width read next depends on it.
    SendMessageW(v.status, WM_SIZE, 0, 0);
    RECT client{};
    GetClientRect(v.status, &client);
    // The picture's line takes close to half, the zoom a little, the state the rest but room
    // for the progress bar at the right.
    const int width = client.right;
    const int picture = std::max(160, width * 9 / 20);
    // Right edges of the parts, -1 meaning up to the border. A width of 640 gives 288, 360 and
    // 520.
    const int edges[] = {picture, picture + 72, std::max(picture + 200, width - 120), -1};
    SendMessageW(v.status, SB_SETPARTS, 4, reinterpret_cast<LPARAM>(edges));
    RECT part{};
    SendMessageW(v.status, SB_GETRECT, STATUS_PART_PROGRESS, reinterpret_cast<LPARAM>(&part));
    InflateRect(&part, -2, -2);
    // The 16 pixels leave the size grip free; the maximum keeps a narrow window from giving a
    // negative width.
    MoveWindow(v.progress, part.left, part.top, std::max(0L, part.right - part.left - 16),
               part.bottom - part.top, TRUE);
}

std::wstring pictureLine(const host::IffSummary& s, const host::Facts& f) {
    std::wstring line = std::to_wstring(f.width) + L" \u00D7 " + std::to_wstring(f.height);
    if (!s.kind().empty())
        line += L" \u00B7 " + host::widen(s.kind());
    // Without a CAMG value no flag is set, and the plane count is shown.
    const std::uint32_t camg = s.camg.value_or(0);
    if (s.bmhd) {
        const int planes = s.bmhd->planes;
        // HAM is tested first, so it wins when both bits are set. Six planes read HAM6, five just
        // HAM.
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

void showProgress(const Viewer& v, bool shown, std::int32_t total) {
    // The 32-bit message, since PBM_SETRANGE has only 16 bits for each limit.
    SendMessageW(v.progress, PBM_SETRANGE32, 0, total);
    SendMessageW(v.progress, PBM_SETPOS, 0, 0);
    ShowWindow(v.progress, shown ? SW_SHOW : SW_HIDE);
}

} // namespace viewer
