// The lasso's fill against a plain reference fill (a queue over every pixel), on pictures whose
// runs overflow the fill's bounded stack, and the forms the result takes: the enclosed colour
// moved to a spare palette entry, the page widened to 8 bits for one, or alpha when none is spare.
#include <gtest/gtest.h>

#include <deque>
#include <random>

#include "iffconvert/Lasso.h"

namespace {

host::Page pageOf(std::int32_t width, std::int32_t height, std::uint32_t bits,
                  std::uint32_t colours, const std::vector<std::uint32_t>& indices) {
    std::vector<std::uint8_t> table(4 * std::size_t(colours));
    for (std::size_t i = 0; i < table.size(); ++i)
        table[i] = std::uint8_t(i * 37 + 11);
    host::Page page;
    page.allocate(width, height, bits, colours, table.data());
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x)
            host::Page::setIndex(page.row(y), x, bits, indices[std::size_t(y * width + x)]);
    page.rowsDecoded = height;
    return page;
}

// Whether each pixel is transparent, by a queue from every border pixel of the colour.
std::vector<bool> referenceFill(const std::vector<std::uint32_t>& v, std::int32_t w, std::int32_t h,
                                std::uint32_t colour) {
    std::vector<bool> reached(v.size());
    std::deque<std::int32_t> queue;
    const auto reach = [&](std::int32_t x, std::int32_t y) {
        const std::int32_t at = y * w + x;
        if (x >= 0 && y >= 0 && x < w && y < h && !reached[std::size_t(at)] &&
            v[std::size_t(at)] == colour) {
            reached[std::size_t(at)] = true;
            queue.push_back(at);
        }
    };
    for (std::int32_t x = 0; x < w; ++x)
        reach(x, 0), reach(x, h - 1);
    for (std::int32_t y = 0; y < h; ++y)
        reach(0, y), reach(w - 1, y);
    while (!queue.empty()) {
        const std::int32_t at = queue.front();
        queue.pop_front();
        reach(at % w - 1, at / w), reach(at % w + 1, at / w);
        reach(at % w, at / w - 1), reach(at % w, at / w + 1);
    }
    return reached;
}

// Transparency as the PNG shows it: alpha 0, or the index tRNS names.
std::vector<bool> shown(const convert::Lassoed& l) {
    std::vector<bool> out;
    for (std::int32_t y = 0; y < l.page.height(); ++y)
        for (std::int32_t x = 0; x < l.page.width(); ++x)
            out.push_back(l.transparent ? host::Page::indexAt(l.page.row(y), x,
                                                              l.page.bitCount()) == *l.transparent
                                        : l.page.alphaRow(y)[x] == 0);
    return out;
}

// The colour each pixel shows, blue, green, red.
std::vector<std::uint32_t> colours(const host::Page& page) {
    std::vector<std::uint32_t> out;
    for (std::int32_t y = 0; y < page.height(); ++y)
        for (std::int32_t x = 0; x < page.width(); ++x) {
            const std::uint8_t* c =
                page.colour(host::Page::indexAt(page.row(y), x, page.bitCount()));
            out.push_back(std::uint32_t(c[0]) | std::uint32_t(c[1]) << 8 |
                          std::uint32_t(c[2]) << 16);
        }
    return out;
}

// Rows of colour 3 joined near the right edge, each with a tooth below it at every second
// pixel: a fill that follows the joins first leaves every tooth waiting.
std::vector<std::uint32_t> comb(std::int32_t width, std::int32_t height) {
    std::vector<std::uint32_t> v(std::size_t(width * height), 4);
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x) {
            const bool tooth = y % 4 == 1 && x % 2 == 0 && x >= 2 && x <= width - 4;
            const bool row = y % 4 == 0 && x >= 1 && x <= width - 2;
            if ((y == 0 || row || tooth || x == width - 2) && x != width - 1)
                v[std::size_t(y * width + x)] = 3;
        }
    v[std::size_t(6 * width + 7)] = 3; // and one pixel of the colour enclosed
    return v;
}

TEST(Lasso, ReachesWhatAFillFromTheBorderReachesAndKeepsEveryColour) {
    const struct {
        std::int32_t width, height;
        double density; // of the transparent colour
        std::uint32_t bits, colours;
    } cases[] = {
        {5, 3, 0.0, 4, 5},     // only the pocket below
        {97, 61, 0.55, 8, 16}, // around the percolation threshold: long winding runs
        {1500, 400, 0.6, 8, 200},
        {640, 480, 0.62, 4, 16}, // a full 16-colour palette: widened to 8 bits
        {333, 257, 0.58, 8, 256},
        {200, 200, -1, 8, 8}, // leaves more runs waiting than the fill's stack holds
    };
    std::mt19937 random(7);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        std::vector<std::uint32_t> v(std::size_t(c.width * c.height));
        std::uniform_real_distribution<double> unit(0, 1);
        for (std::uint32_t& index : v)
            index = unit(random) < c.density ? 3 : 4 + std::uint32_t(random() % (c.colours - 4));
        if (c.density == 0.0)
            v[std::size_t(2 * c.width + 2)] = 3; // (2, 2): on the bottom edge only
        if (c.density < 0)
            v = comb(c.width, c.height);
        const host::Page page = pageOf(c.width, c.height, c.bits, c.colours, v);
        const std::optional<convert::Lassoed> l = convert::withLasso(page, 3);
        ASSERT_TRUE(l);
        EXPECT_EQ(shown(*l), referenceFill(v, c.width, c.height, 3));
        EXPECT_EQ(colours(l->page), colours(page));
        EXPECT_FALSE(l->page.hasAlpha() && l->transparent);
    }
}

TEST(Lasso, TakesTheFormThePaletteLeavesRoomFor) {
    // A ring of colour 0 around colour 1, which is enclosed; colour 1 also on the border.
    const std::vector<std::uint32_t> ring = {1, 0, 0, 0, 1, //
                                             1, 0, 1, 0, 1, //
                                             1, 0, 0, 0, 1};
    const struct {
        std::uint32_t bits, colours;
        bool fillEveryIndex; // every index of the depth in use, so that none is spare
        std::uint32_t bitsAfter;
        bool alpha;
    } cases[] = {
        {1, 2, true, 4, false},
        {4, 4, false, 4, false},
        {4, 16, true, 8, false},
        {8, 256, true, 8, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.colours);
        const std::int32_t width = c.fillEveryIndex ? 5 + std::int32_t(1u << c.bits) : 5;
        std::vector<std::uint32_t> v;
        for (std::int32_t y = 0; y < 3; ++y) {
            v.insert(v.end(), ring.begin() + 5 * y, ring.begin() + 5 * y + 5);
            for (std::int32_t x = 5; x < width; ++x)
                v.push_back(std::uint32_t(x - 5));
        }
        const host::Page page = pageOf(width, 3, c.bits, c.colours, v);
        const std::optional<convert::Lassoed> l = convert::withLasso(page, 1);
        ASSERT_TRUE(l);
        EXPECT_EQ(l->page.bitCount(), c.bitsAfter);
        EXPECT_EQ(l->page.hasAlpha(), c.alpha);
        EXPECT_EQ(l->transparent.has_value(), !c.alpha);
        EXPECT_EQ(shown(*l), referenceFill(v, width, 3, 1));
        EXPECT_EQ(colours(l->page), colours(page));
    }
}

TEST(Lasso, LeavesTrueColourAlone) {
    host::Page page;
    page.allocate(4, 2, 24, 0, nullptr);
    EXPECT_FALSE(convert::withLasso(page, 0));
}

} // namespace
