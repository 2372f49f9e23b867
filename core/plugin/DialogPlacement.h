// Where the About box goes: centred over a reference window and kept on the screen.
#pragma once

#include <cstdint>

// A screen rectangle as GetWindowRect reports it: right and bottom lie just outside.
struct PlacementRect {
    std::int32_t left;
    std::int32_t top;
    std::int32_t right;
    std::int32_t bottom;
};

struct PlacementPoint {
    std::int32_t x;
    std::int32_t y;
};

// The dialog's new top-left corner: centred over `reference`, then clamped to 0 .. screen size,
// measuring the dialog as one pixel wider and taller than it is.
PlacementPoint centredDialogPosition(const PlacementRect& reference, const PlacementRect& dialog,
                                     std::int32_t screenWidth, std::int32_t screenHeight);
