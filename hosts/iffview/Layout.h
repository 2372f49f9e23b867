// Where the picture goes in the viewer: its scale for each zoom, its rectangle in the view
// (centred when smaller, scrolled when larger), and the window size a new picture asks for.
#pragma once

#include <array>

namespace viewer {

enum class Zoom { Fit, Actual, Double };

struct Extent {
    int width = 0;
    int height = 0;
};

struct Box {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// Pictures this small (the Amiga's 320 x 200 and 320 x 256 screens among them) look right at
// twice their size on today's screens.
bool lowResolution(Extent picture);

// Fit: as large as the view allows, up or down; Actual: 1; Double: 2.
double scaleFor(Zoom zoom, Extent picture, Extent view);

// The picture at `scale`, in view coordinates: centred along an axis where it is smaller than
// the view, shifted by `scroll` where it is larger.
Box place(Extent picture, double scale, Extent view, Extent scroll);

// How far a picture of `shown` size can scroll in `view`, per axis.
Extent scrollRange(Extent shown, Extent view);

// The view a newly opened picture asks for: twice its size when it is low-resolution, else its
// own size; shrunk, keeping its shape, to fit `room`; never narrower than `least`, so that the
// menu and the status bar keep their place.
Extent wantedView(Extent picture, Extent room, Extent least);

// What the status bar's parts ask for: the widths of their texts, padding included, and the
// progress bar's while it shows (0 when hidden).
struct StatusWidths {
    int picture = 0;
    int zoom = 0;
    int progress = 0;
};

// The right edges of the status bar's four parts in a bar `width` wide (-1: to its end). The
// picture's line and the zoom take what their texts need, the line at most half the bar; the
// progress bar its width at the right; the state all that is left.
std::array<int, 4> statusEdges(int width, StatusWidths wanted);

} // namespace viewer
