#include "iffconvert/Lasso.h"

#include <vector>

#include "common/Results.h"

namespace convert {

std::optional<host::Page> withLasso(const host::Page& decoded, std::uint32_t transparent) {
    if (!decoded.indexed() || decoded.width() <= 0 || decoded.height() <= 0)
        return std::nullopt;
    // The plug-in keys every pixel of the colour, as for a transparent colour; the fill keeps
    // only those it reaches from the border.
    host::Page page = decoded;
    page.allocateAlpha(host::kAlphaStraight);
    const std::int32_t width = page.width();
    const std::int32_t height = page.height();
    // Marks a pixel of the transparent colour that is not yet marked, and queues it.
    std::vector<std::size_t> pending;
    const auto reach = [&](std::int32_t x, std::int32_t y) {
        std::uint8_t& alpha = page.alphaRow(y)[x];
        if (alpha != 0 && host::Page::indexAt(page.row(y), x, page.bitCount()) == transparent) {
            alpha = 0;
            pending.push_back(std::size_t(y) * std::size_t(width) + std::size_t(x));
        }
    };
    // The border around the picture touches every edge pixel.
    for (std::int32_t x = 0; x < width; ++x) {
        reach(x, 0);
        reach(x, height - 1);
    }
    for (std::int32_t y = 0; y < height; ++y) {
        reach(0, y);
        reach(width - 1, y);
    }
    while (!pending.empty()) {
        const std::size_t at = pending.back();
        pending.pop_back();
        const auto x = std::int32_t(at % std::size_t(width));
        const auto y = std::int32_t(at / std::size_t(width));
        if (x > 0)
            reach(x - 1, y);
        if (x + 1 < width)
            reach(x + 1, y);
        if (y > 0)
            reach(x, y - 1);
        if (y + 1 < height)
            reach(x, y + 1);
    }
    return page;
}

} // namespace convert
