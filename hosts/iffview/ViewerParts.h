// The parts of iffview's window, each over the one Viewer: the view where the picture is drawn
// and scrolled (ViewerView.cpp), and the status bar (ViewerStatus.cpp); the window procedure
// ties them together (ViewerWindow.cpp).
#pragma once

#include <windows.h>

#include <string>

#include "common/ChunkSummary.h"
#include "common/LoadedPlugIn.h"
#include "common/Page.h"
#include "iffview/Viewer.h"

namespace viewer {

constexpr int kLineScroll = 32;

// The view's window proc and class; the view window itself is made with the main window.
bool registerView(HINSTANCE instance);
HWND createView(Viewer& v);
// The view between the top of the client area and the status bar.
void layoutView(const Viewer& v);
// The view's client area, inside its scroll bars, and the picture in it.
Extent viewExtent(const Viewer& v);
// The picture's size at scale 1: its pixels stretched to their shape unless square pixels are
// asked for.
Extent shapedPicture(const Viewer& v);
double shownScale(const Viewer& v);
Box pictureBox(const Viewer& v);
// The scroll bars, the zoom in the status bar and the whole view brought up to date.
void refresh(Viewer& v);
// Sizes the window so that the view shows a new picture at its natural size, as far as the
// work area allows; a maximised window stays as it is.
void fitWindowTo(Viewer& v, Extent picture);
// Copies rows up to `rows` of `page` into the display and repaints where they lie.
void showRows(Viewer& v, const host::Page& page, std::int32_t rows);
void paint(Viewer& v);
void scrollTo(Viewer& v, Extent to);
// A scroll bar's request (WM_HSCROLL, WM_VSCROLL) as the new position along its axis.
int scrollRequest(HWND window, int bar, WPARAM request);
// Arrow keys, Page Up and Down, Home and End; false for other keys.
bool keyScroll(Viewer& v, WPARAM key);
void wheelScroll(Viewer& v, WPARAM wParam);

int statusHeight(const Viewer& v);
// The font the status bar draws in, made once for it (the non-client metrics' status font).
HFONT makeStatusFont();
// The parts sized to their texts, the progress bar placed in its part.
void layoutStatus(const Viewer& v);
// A part's text, its tooltip (the whole text, however narrow the part) and the parts' sizes.
void setStatus(Viewer& v, int part, const std::wstring& text);
void showZoom(Viewer& v);
void showProgress(const Viewer& v, bool shown, std::int32_t total);
// The picture's properties as lines of text: what the chunks say, then what the plug-in does.
std::wstring propertiesText(const Viewer& v);
// One line for the status bar: "320 × 200 · ILBM · 5 planes · 32 colours · no alpha".
std::wstring pictureLine(const host::IffSummary& s, const host::Facts& f, std::int32_t alphaKind);

} // namespace viewer
