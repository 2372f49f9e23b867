/*
 * Plain arithmetic on sizes, with no window calls. A scale from scaleFor goes into place, which
 * gives the picture's rectangle; scrollRange gives the limits for scrolling, and place holds the
 * scroll to the same limits itself. wantedView and statusEdges stand apart, one sizing a window,
 * the other dividing the status bar.
 */
#include "iffview/Layout.h"

#include <algorithm>
#include <cmath>

namespace viewer {

bool lowResolution(Extent picture) { return picture.width <= 400 && picture.height <= 300; }

double scaleFor(Zoom zoom, Extent picture, Extent view) {
    if (zoom == Zoom::Actual)
        return 1;
    if (zoom == Zoom::Double)
        return 2;
    if (picture.width <= 0 || picture.height <= 0 || view.width <= 0 || view.height <= 0)
        return 1;
    // The smaller ratio lets both axes fit: 320 x 200 in a view of 800 x 600 gives min(2.5, 3) =
    // 2.5.
    return std::min(double(view.width) / picture.width, double(view.height) / picture.height);
}

namespace {

// One axis of place(): a length of `shown` in a view of `room`.
int offset(int shown, int room, int scroll) {
    if (shown <= room)
        return (room - shown) / 2;
    // Negative, as scrolling moves the picture left or up: 1000 shown in 600 with a scroll of 500
    // gives -400.
    return -std::clamp(scroll, 0, shown - room);
}

int scaled(int length, double scale) { return std::max(1, int(std::lround(length * scale))); }

} // namespace

Box place(Extent picture, double scale, Extent view, Extent scroll) {
    Box box;
    box.width = scaled(picture.width, scale);
    box.height = scaled(picture.height, scale);
    box.x = offset(box.width, view.width, scroll.width);
    box.y = offset(box.height, view.height, scroll.height);
    return box;
}

Extent scrollRange(Extent shown, Extent view) {
    return {std::max(0, shown.width - view.width), std::max(0, shown.height - view.height)};
}

Extent wantedView(Extent picture, Extent room, Extent least) {
    if (picture.width <= 0 || picture.height <= 0)
        return least;
    const double natural = lowResolution(picture) ? 2 : 1;
    const double scale = std::min(
        {natural, double(room.width) / picture.width, double(room.height) / picture.height});
    return {std::max(least.width, scaled(picture.width, scale)),
            std::max(least.height, scaled(picture.height, scale))};
}

std::array<int, 4> statusEdges(int width, StatusWidths wanted) {
    const int picture = std::clamp(wanted.picture, 0, std::max(0, width / 2));
    const int zoom = std::clamp(wanted.zoom, 0, std::max(0, width - picture));
    // A bar of 600 asked for 400, 100 and 120 gives edges 300, 400, 480 and -1.
    const int stateEnd = std::max(picture + zoom, width - std::max(0, wanted.progress));
    return {picture, picture + zoom, wanted.progress > 0 ? stateEnd : -1, -1};
}

} // namespace viewer
