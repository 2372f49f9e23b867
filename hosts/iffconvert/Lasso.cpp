#include "iffconvert/Lasso.h"

#include <algorithm>
#include <array>
#include <vector>

#include "quorvane/ResultCodes.h"

namespace convert {

namespace {

// The fill from the border: a bit a pixel for what it reached, and a stack of runs whose rows
// above and below are still to be looked at. The stack is bounded; runs that find it full are
// dropped and found again by a sweep over the marks, so that no picture needs more memory.
class Fill {
  public:
    Fill(const host::Page& page, std::uint32_t colour)
        : page_(page), colour_(colour), width_(page.width()), height_(page.height()),
          reached_((std::size_t(width_) * std::size_t(height_) + 63) / 64),
          capacity_(std::max<std::size_t>(1024, 4 * (std::size_t(width_) + std::size_t(height_)))) {
        stack_.reserve(capacity_);
    }

    void run() {
        for (std::int32_t x = 0; x < width_; ++x) {
            seedAndDrain(x, 0);
            seedAndDrain(x, height_ - 1);
        }
        for (std::int32_t y = 0; y < height_; ++y) {
            seedAndDrain(0, y);
            seedAndDrain(width_ - 1, y);
        }
        while (dropped_) {
            dropped_ = false;
            sweep();
        }
    }

    bool reached(std::int32_t x, std::int32_t y) const {
        const std::size_t at = bit(x, y);
        return (reached_[at / 64] >> (at % 64) & 1) != 0;
    }
    bool ofColour(std::int32_t x, std::int32_t y) const {
        return host::Page::indexAt(page_.row(y), x, page_.bitCount()) == colour_;
    }

  private:
    struct Run {
        std::int32_t y, from, to;
    };

    std::size_t bit(std::int32_t x, std::int32_t y) const {
        return std::size_t(y) * std::size_t(width_) + std::size_t(x);
    }
    void mark(std::int32_t x, std::int32_t y) {
        const std::size_t at = bit(x, y);
        reached_[at / 64] |= std::uint64_t(1) << (at % 64);
    }
    bool open(std::int32_t x, std::int32_t y) const { return !reached(x, y) && ofColour(x, y); }

    // Marks the run of open pixels through (x, y) and queues it.
    void seed(std::int32_t x, std::int32_t y) {
        if (!open(x, y))
            return;
        std::int32_t from = x, to = x;
        while (from > 0 && open(from - 1, y))
            --from;
        while (to + 1 < width_ && open(to + 1, y))
            ++to;
        for (std::int32_t i = from; i <= to; ++i)
            mark(i, y);
        if (stack_.size() < capacity_)
            stack_.push_back({y, from, to});
        else
            dropped_ = true;
    }

    void seedAround(std::int32_t from, std::int32_t to, std::int32_t y) {
        for (std::int32_t x = from; x <= to; ++x) {
            if (y > 0)
                seed(x, y - 1);
            if (y + 1 < height_)
                seed(x, y + 1);
        }
    }

    void drain() {
        while (!stack_.empty()) {
            const Run r = stack_.back();
            stack_.pop_back();
            seedAround(r.from, r.to, r.y);
        }
    }
    void seedAndDrain(std::int32_t x, std::int32_t y) {
        seed(x, y);
        drain();
    }

    // Every reached pixel looks at its neighbours again, for the runs a full stack dropped.
    void sweep() {
        for (std::int32_t y = 0; y < height_; ++y)
            for (std::int32_t x = 0; x < width_; ++x)
                if (reached(x, y)) {
                    seedAround(x, x, y);
                    drain();
                }
    }

    const host::Page& page_;
    std::uint32_t colour_;
    std::int32_t width_, height_;
    std::vector<std::uint64_t> reached_;
    std::size_t capacity_;
    std::vector<Run> stack_;
    bool dropped_ = false;
};

// An index no pixel uses, other than `colour`, below `limit`; `limit` when there is none.
std::uint32_t spareIndex(const host::Page& page, std::uint32_t colour, std::uint32_t limit) {
    std::array<bool, 256> used{};
    for (std::int32_t y = 0; y < page.height(); ++y)
        for (std::int32_t x = 0; x < page.width(); ++x)
            used[host::Page::indexAt(page.row(y), x, page.bitCount())] = true;
    used[colour] = true;
    std::uint32_t spare = 0;
    while (spare < limit && used[spare])
        ++spare;
    return spare;
}

// The page at `bits` a pixel, its colour table grown to `colours` with entry `spare` a copy of
// entry `colour`; the pixels of `colour` that the fill did not reach moved to `spare`.
host::Page reindexed(const host::Page& page, const Fill& fill, std::uint32_t colour,
                     std::uint32_t spare, std::uint32_t bits) {
    const std::uint32_t colours = std::max(page.colours(), spare + 1);
    std::vector<std::uint8_t> table(4 * std::size_t(colours));
    for (std::uint32_t i = 0; i < colours; ++i)
        std::copy_n(page.colour(i == spare ? colour : i), 4, &table[4 * std::size_t(i)]);
    host::Page out;
    out.allocate(page.width(), page.height(), bits, colours, table.data());
    for (std::int32_t y = 0; y < page.height(); ++y)
        for (std::int32_t x = 0; x < page.width(); ++x) {
            const std::uint32_t index = host::Page::indexAt(page.row(y), x, page.bitCount());
            const bool enclosed = index == colour && !fill.reached(x, y);
            host::Page::setIndex(out.row(y), x, bits, enclosed ? spare : index);
        }
    out.rowsDecoded = page.rowsDecoded;
    return out;
}

// No spare entry: the lasso as alpha.
host::Page withAlpha(const host::Page& page, const Fill& fill) {
    host::Page out = page;
    out.allocateAlpha(IDP_ALPHA_STRAIGHT);
    for (std::int32_t y = 0; y < page.height(); ++y)
        for (std::int32_t x = 0; x < page.width(); ++x)
            if (fill.reached(x, y))
                out.alphaRow(y)[x] = 0;
    return out;
}

} // namespace

std::optional<Lassoed> withLasso(const host::Page& page, std::uint32_t transparent) {
    if (!page.indexed() || page.width() <= 0 || page.height() <= 0 ||
        transparent >= (1u << page.bitCount()))
        return std::nullopt;
    Fill fill(page, transparent);
    fill.run();
    bool enclosed = false;
    for (std::int32_t y = 0; y < page.height() && !enclosed; ++y)
        for (std::int32_t x = 0; x < page.width() && !enclosed; ++x)
            enclosed = fill.ofColour(x, y) && !fill.reached(x, y);
    if (!enclosed) {
        Lassoed plain{page, transparent};
        plain.page.alpha.clear();
        plain.page.alphaKind = IDP_ALPHA_NONE;
        return plain;
    }
    std::uint32_t bits = page.bitCount();
    std::uint32_t spare = spareIndex(page, transparent, 1u << bits);
    // A full palette at 1 or 4 bits a pixel makes room at the next depth a DIB has.
    if (spare == 1u << bits && bits < 8) {
        bits = bits == 1 ? 4 : 8;
        spare = spareIndex(page, transparent, 1u << bits);
    }
    if (spare == 256 || !host::Page::checkGeometry(page.width(), page.height(), bits,
                                                   std::max(page.colours(), spare + 1))
                             .empty())
        return Lassoed{withAlpha(page, fill), std::nullopt};
    return Lassoed{reindexed(page, fill, transparent, spare, bits), transparent};
}

} // namespace convert
