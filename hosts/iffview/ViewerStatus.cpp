/*
 * Writes the status bar's texts and divides its width among four parts. setStatus keeps each text
 * in statusTexts, and layoutStatus measures those copies, lets statusEdges work out the edges and
 * lays the progress bar over the last part. Whether the progress bar gets room is read from its
 * own window style, so showing or hiding it has to be followed by a new layout.
 */
#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <cmath>

#include "common/Results.h"
#include "common/Win32Text.h"
#include "iffview/ViewerIds.h"
#include "iffview/ViewerParts.h"

namespace viewer {

int statusHeight(const Viewer& v) {
    RECT r{};
    GetWindowRect(v.status, &r);
    return r.bottom - r.top;
}

namespace {

// A part's borders and a little air on either side of its text.
constexpr int kPartPadding = 14;
constexpr int kProgressWidth = 120;

int textWidth(const Viewer& v, const std::wstring& text) {
    // An empty text asks for no padding either, so its part closes up.
    if (text.empty())
        return 0;
    HDC dc = GetDC(v.status);
    // The DC does not start with the bar's font; measured without it, the widths would not match
    // the text as drawn.
    const HGDIOBJ previous = SelectObject(dc, v.statusFont);
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), int(text.size()), &size);
    SelectObject(dc, previous);
    ReleaseDC(v.status, dc);
    return size.cx + kPartPadding;
}

bool progressShown(const Viewer& v) {
    // Reads the bar's own style bit. IsWindowVisible would also say no while a parent window is
    // hidden, as before the main window is first shown.
    return (GetWindowLongW(v.progress, GWL_STYLE) & WS_VISIBLE) != 0;
}

} // namespace

// The font is normally a new one that the caller owns; the stock font stands in when the metrics
// cannot be read.
HFONT makeStatusFont() {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0))
        return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    return CreateFontIndirectW(&metrics.lfStatusFont);
}

void setStatus(Viewer& v, int part, const std::wstring& text) {
    // statusTexts has three entries, so the progress part, number 3, is turned away here.
    if (part < 0 || std::size_t(part) >= v.statusTexts.size())
        return;
    v.statusTexts[std::size_t(part)] = text;
    SendMessageW(v.status, SB_SETTEXTW, WPARAM(part), reinterpret_cast<LPARAM>(text.c_str()));
    // The whole text, should the part be too narrow for it.
    SendMessageW(v.status, SB_SETTIPTEXTW, WPARAM(part), reinterpret_cast<LPARAM>(text.c_str()));
    // The state takes what the others leave, so only theirs move the parts.
    if (part != STATUS_PART_STATE)
        layoutStatus(v);
}

void showZoom(Viewer& v) {
    if (v.display.empty())
        return setStatus(v, STATUS_PART_ZOOM, L"");
    // A scale of 1.5 reads "150%", or "Fit 150%" when the zoom follows the view.
    const std::wstring percent = std::to_wstring(std::lround(shownScale(v) * 100)) + L"%";
    setStatus(v, STATUS_PART_ZOOM,
              (v.zoom == Zoom::Fit ? L"Fit " + percent : percent) +
                  (v.squarePixels ? L" \u00B7 square pixels" : L""));
}

void layoutStatus(const Viewer& v) {
    // On WM_SIZE the status bar fits itself to its parent, so this comes before its client width
    // is read.
    SendMessageW(v.status, WM_SIZE, 0, 0);
    RECT client{};
    GetClientRect(v.status, &client);
    const StatusWidths wanted{textWidth(v, v.statusTexts[STATUS_PART_PICTURE]),
                              textWidth(v, v.statusTexts[STATUS_PART_ZOOM]),
                              progressShown(v) ? kProgressWidth : 0};
    const std::array<int, 4> edges = statusEdges(client.right, wanted);
    SendMessageW(v.status, SB_SETPARTS, edges.size(), reinterpret_cast<LPARAM>(edges.data()));
    RECT part{};
    // Asked for only after SB_SETPARTS, because the rectangle follows the new edges.
    SendMessageW(v.status, SB_GETRECT, STATUS_PART_PROGRESS, reinterpret_cast<LPARAM>(&part));
    InflateRect(&part, -2, -2);
    // A part without width, as when the progress bar is hidden, would give a negative width but
    // for the max.
    MoveWindow(v.progress, part.left, part.top, std::max(0L, part.right - part.left - 16),
               part.bottom - part.top, TRUE);
}

namespace {

std::wstring alphaName(std::int32_t kind) {
    return kind == IDP_ALPHA_STRAIGHT        ? L"straight alpha"
           : kind == IDP_ALPHA_PREMULTIPLIED ? L"premultiplied alpha"
                                               : L"no alpha";
}

} // namespace

std::wstring pictureLine(const host::IffSummary& s, const host::Facts& f, std::int32_t alpha) {
    std::wstring line = std::to_wstring(f.width) + L" \u00D7 " + std::to_wstring(f.height);
    if (!s.kind().empty())
        line += L" \u00B7 " + host::widen(s.kind());
    const std::uint32_t camg = s.camg.value_or(0);
    if (s.bmhd) {
        const int planes = s.bmhd->planes;
        // 0x800 is tested first, so 0x880 reads as HAM. Six or eight planes give "HAM6" or "HAM8";
        // other counts leave the number out.
        if ((camg & 0x800) != 0)
            line += L" \u00B7 HAM" + (planes == 6 || planes == 8 ? std::to_wstring(planes) : L"");
        else if ((camg & 0x80) != 0)
            line += L" \u00B7 Extra-Half-Brite";
        else
            line += L" \u00B7 " + std::to_wstring(planes) + (planes == 1 ? L" plane" : L" planes");
    } else {
        // With no bmhd there is no plane count to give, so the kind of colour the plug-in delivers
        // is named.
        line += L" \u00B7 " + host::widen(host::colourKindName(f.colourKind));
    }
    if (s.cmapColours && f.colourKind == 4)
        line += L" \u00B7 " + std::to_wstring(*s.cmapColours) + L" colours";
    return line + L" \u00B7 " + alphaName(alpha);
}

void showProgress(const Viewer& v, bool shown, std::int32_t total) {
    // Range and position are reset before the bar appears, so it does not show an earlier
    // picture's progress.
    SendMessageW(v.progress, PBM_SETRANGE32, 0, total);
    SendMessageW(v.progress, PBM_SETPOS, 0, 0);
    ShowWindow(v.progress, shown ? SW_SHOW : SW_HIDE);
    // Must follow ShowWindow, since the layout reads the visible style just changed.
    layoutStatus(v);
}

} // namespace viewer
