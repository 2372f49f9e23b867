// A picture's colour ranges (CRNG, CCRT, DRNG) as the host reads them from the file, and the
// palette they make at any moment: each range a ring of cells whose colours step round at the
// range's own rate, computed from the time alone so that nothing drifts.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/ChunkSummary.h"

namespace host {

enum class RangeChunk { Crng, Ccrt, Drng };

// One cell of a range's ring: the register whose colour starts there (or DRNG's fixed colour),
// and the register that shows whichever colour reaches it.
struct RangeCell {
    std::int16_t source = -1; // -1: no register starts here
    bool fixed = false;       // DRNG's DColor: `rgb` starts here
    std::uint8_t rgb[3] = {};
    std::int16_t target = -1; // -1: no register shows this cell
};

struct ColourRange {
    RangeChunk chunk = RangeChunk::Crng;
    bool active = false;   // CRNG's and DRNG's flag, CCRT's non-zero direction
    bool reverse = false;  // colours move down the registers instead of up
    std::int32_t rate = 0; // CRNG's and DRNG's field (16384 is 60 steps a second); 0 for CCRT
    // Steps a second as a fraction; 0 when the range never steps.
    std::uint64_t stepsNumerator = 0;
    std::uint64_t stepsDenominator = 1;
    std::uint8_t low = 0; // the first and last cell: registers for CRNG and CCRT
    std::uint8_t high = 0;
    std::vector<RangeCell> cells; // high - low + 1 of them

    double stepsPerSecond() const;
};

// Every range of the picture's chunks (of an animation, its first frame's), in file order, and
// whether a CRNG among them makes CCRT's copies of the same ranges idle.
struct ColourRanges {
    std::vector<ColourRange> ranges;
    bool hasCrng = false;
};

ColourRanges readColourRanges(const std::uint8_t* data, std::size_t size,
                              const IffSummary& summary);

// "CRNG 20–31, 18.75 steps/s, forward", and ", inactive" for a range that does not cycle.
std::string describeRange(const ColourRange& range, bool cycles);

// The palette of a picture whose ranges cycle: the master palette as blue, green, red, 0
// quads (the page's colour table) and the ranges that move it.
class ColourCycle {
  public:
    // `halfBrite`: 32 registers, entries 32–63 the halves of the first 32 as the display makes
    // them.
    ColourCycle(const ColourRanges& ranges, const std::uint8_t* palette, std::uint32_t colours,
                bool halfBrite);

    // A new master palette of the same size (an animation's frame with a palette change).
    void setPalette(const std::uint8_t* palette);
    // Whether any range cycles over this palette (active, stepping, two cells or more).
    bool cycles() const { return !live_.empty(); }
    bool cycles(const ColourRange& range) const;
    std::uint32_t colours() const { return colours_; }
    const std::uint8_t* masterPalette() const { return master_.data(); }
    // The palette `ms` milliseconds after cycling began, colours() quads into `out`.
    void paletteAt(std::uint64_t ms, std::uint8_t* out) const;
    // The first millisecond after `ms` at which a range steps; kNever when none does.
    std::uint64_t nextChange(std::uint64_t ms) const;

    static constexpr std::uint64_t kNever = ~std::uint64_t(0);
    // The palette stands still from this moment (about 35 years) on, so that no product wraps.
    static constexpr std::uint64_t kLongest = std::uint64_t(1) << 40;

  private:
    void rotate(const ColourRange& range, std::uint64_t ms, std::uint8_t* palette) const;

    std::vector<ColourRange> live_;
    std::array<std::uint8_t, 1024> master_ = {};
    std::uint32_t colours_ = 0;
    std::uint32_t registers_ = 0; // that ranges may move: 32 for Extra-Half-Brite
    bool hasCrng_ = false;
};

} // namespace host
