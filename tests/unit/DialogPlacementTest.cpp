// Where the About box goes: centred over its reference window, kept inside 0 .. screen size with
// one pixel to spare on the right and bottom.
#include <gtest/gtest.h>

#include "plugin/DialogPlacement.h"

namespace {

TEST(DialogPlacement, CentredAndKeptOnScreen) {
    const struct {
        const char* name;
        PlacementRect reference;
        PlacementRect dialog;
        std::int32_t screenWidth, screenHeight;
        PlacementPoint at;
    } cases[] = {
        {"no owner: the 1024 x 768 desktop",
         {0, 0, 1024, 768},
         {0, 0, 200, 180},
         1024,
         768,
         {412, 294}},
        {"owner partly at negative coordinates",
         {-300, 100, 100, 400},
         {0, 0, 200, 180},
         1024,
         768,
         {0, 160}},
        // A centre below 0 always clamps to 0, so the rounding of a negative sum shows only
        // with a span below 0: (-201) / 2 is -100 toward zero, and -100 - (-400) / 2 is 100.
        {"odd negative sum rounds toward zero",
         {-401, 0, 200, 768},
         {0, 0, -401, 180},
         1024,
         768,
         {100, 294}},
        {"odd positive sum", {0, 0, 201, 768}, {0, 0, 0, 180}, 1024, 768, {100, 294}},
        {"near the right edge: column 1023 stays free",
         {900, 0, 1024, 768},
         {0, 0, 200, 180},
         1024,
         768,
         {823, 294}},
        {"near the bottom edge", {0, 700, 1024, 768}, {0, 0, 200, 180}, 1024, 768, {412, 587}},
        {"wider than the screen", {0, 0, 1024, 768}, {0, 0, 1500, 180}, 1024, 768, {0, 294}},
        {"exactly as wide as the screen",
         {0, 0, 1024, 768},
         {0, 0, 1024, 100},
         1024,
         768,
         {0, 334}},
        {"dialog rectangle not at the origin",
         {0, 0, 1024, 768},
         {50, 60, 250, 240},
         1024,
         768,
         {412, 294}},
        {"extreme coordinates do not wrap",
         {2147483000, 2147483000, 2147483600, 2147483600},
         {0, 0, 200, 180},
         1024,
         768,
         {823, 587}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PlacementPoint at =
            centredDialogPosition(c.reference, c.dialog, c.screenWidth, c.screenHeight);
        EXPECT_EQ(at.x, c.at.x);
        EXPECT_EQ(at.y, c.at.y);
    }
}

} // namespace
