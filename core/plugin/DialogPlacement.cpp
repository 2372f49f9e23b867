#include "plugin/DialogPlacement.h"

#include <algorithm>

namespace {

// One axis: the centre of [low, high] less half the span, then the smaller of that and
// limit - span, never below 0. Wide intermediates keep extreme coordinates from wrapping;
// the quotients truncate toward zero as 32-bit division does.
std::int32_t centredCoordinate(std::int32_t referenceLow, std::int32_t referenceHigh,
                               std::int32_t dialogLow, std::int32_t dialogHigh,
                               std::int32_t limit) {
    const std::int64_t span = std::int64_t(dialogHigh) - dialogLow + 1;
    const std::int64_t centred = (std::int64_t(referenceLow) + referenceHigh) / 2 - span / 2;
    const std::int64_t kept = std::min(centred, std::int64_t(limit) - span);
    if (kept < 0)
        return 0;
    return std::int32_t(std::min<std::int64_t>(kept, INT32_MAX));
}

} // namespace

PlacementPoint centredDialogPosition(const PlacementRect& reference, const PlacementRect& dialog,
                                     std::int32_t screenWidth, std::int32_t screenHeight) {
    return {
        centredCoordinate(reference.left, reference.right, dialog.left, dialog.right, screenWidth),
        centredCoordinate(reference.top, reference.bottom, dialog.top, dialog.bottom,
                          screenHeight)};
}
