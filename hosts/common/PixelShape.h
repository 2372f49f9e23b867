// The shape of a picture's pixels as its own chunks give it: DPI (or XBMI when there is no DPI
// chunk) for a resolution, else the aspect of BMHD, DGBL, RGHD or IPAR. Shared by the viewer,
// which shows the shape, and the converter, which writes it as pHYs or resamples to it.
#pragma once

#include <cstdint>
#include <optional>

#include "common/ChunkSummary.h"

namespace host {

// Stretches past this many times are taken as a writer's slip and held to it.
constexpr std::uint32_t kMostStretch = 8;

struct PixelShape {
    Ratio aspect{1, 1};       // a pixel's width : height, reduced and held to kMostStretch
    bool known = false;       // false when the file gives no usable shape: square is assumed
    std::optional<Ratio> dpi; // dots per inch across and down, when the file gives them

    bool square() const { return aspect.x == aspect.y; }
    // How many times wider and taller a pixel is drawn to show its shape: the short side is
    // stretched up, so that no pixel is lost.
    double stretchX() const { return aspect.x > aspect.y ? double(aspect.x) / aspect.y : 1.0; }
    double stretchY() const { return aspect.y > aspect.x ? double(aspect.y) / aspect.x : 1.0; }
};

PixelShape pixelShape(const IffSummary& summary);

// PNG's pHYs: pixels per unit across and down; unit 1 is the metre, 0 says only the aspect.
struct PhysicalPixels {
    std::uint32_t x, y;
    std::uint8_t unit;
};
std::optional<PhysicalPixels> physicalPixels(const PixelShape& shape);

} // namespace host
