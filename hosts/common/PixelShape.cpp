#include "common/PixelShape.h"

#include <cmath>
#include <numeric>

namespace host {

namespace {

std::optional<Ratio> reduced(Ratio r) {
    if (r.x == 0 || r.y == 0)
        return std::nullopt;
    const std::uint32_t common = std::gcd(r.x, r.y);
    r = {r.x / common, r.y / common};
    if (r.x > kMostStretch * std::uint64_t(r.y))
        return Ratio{kMostStretch, 1};
    if (r.y > kMostStretch * std::uint64_t(r.x))
        return Ratio{1, kMostStretch};
    return r;
}

// The aspect field of the picture's own header, in the order the kinds are tried.
std::optional<Ratio> headerAspect(const IffSummary& s) {
    if (s.bmhd)
        return Ratio{s.bmhd->xAspect, s.bmhd->yAspect};
    if (s.deep)
        return s.deep->aspect;
    if (s.rgfx)
        return s.rgfx->aspect;
    if (s.cdi && s.cdi->aspect)
        return s.cdi->aspect;
    return std::nullopt;
}

} // namespace

PixelShape pixelShape(const IffSummary& s) {
    PixelShape shape;
    shape.dpi = s.dpiChunk ? s.dpi : s.xbmiDpi;
    // A pixel is 1/dpiX wide and 1/dpiY high.
    const std::optional<Ratio> aspect = shape.dpi ? reduced({shape.dpi->y, shape.dpi->x})
                                                  : reduced(headerAspect(s).value_or(Ratio{}));
    if (aspect) {
        shape.aspect = *aspect;
        shape.known = true;
    }
    return shape;
}

std::optional<PhysicalPixels> physicalPixels(const PixelShape& shape) {
    if (shape.dpi)
        return PhysicalPixels{std::uint32_t(std::lround(shape.dpi->x / 0.0254)),
                              std::uint32_t(std::lround(shape.dpi->y / 0.0254)), 1};
    if (!shape.known)
        return std::nullopt;
    // Pixels per unit: a wider pixel means fewer across.
    return PhysicalPixels{shape.aspect.y, shape.aspect.x, 0};
}

} // namespace host
