/*
 * Reads colour ranges out of a picture's chunks and works out the palette they produce at a given
 * time. readColourRanges picks the first picture's chunks from the summary and turns each usable
 * range chunk into a ring of cells with a step rate held as a fraction. ColourCycle keeps the
 * ranges that can move its palette. paletteAt starts again from the master palette on every call,
 * so times may be asked for in any order, and nextChange relies on the same step count.
 */
#include "common/ColourCycling.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace host {

namespace {

// The least each reader needs; addRange checks these sizes before a reader touches the bytes.
constexpr std::size_t kCrngBytes = 8;
constexpr std::size_t kCcrtBytes = 14;
constexpr std::size_t kDrngBytes = 8;
// A paint program writes this rate into ranges it does not mean to cycle.
constexpr std::int32_t kPlaceholderRate = 36;
constexpr std::uint64_t kMicroseconds = 1000000;

std::uint16_t be16(const std::uint8_t* p) { return std::uint16_t(p[0] << 8 | p[1]); }
std::int32_t bes16(const std::uint8_t* p) { return std::int16_t(be16(p)); }
// The bytes are shifted as unsigned so a high first byte is well defined, and the 64-bit result
// leaves room for readCcrt's multiplication by a million.
std::int64_t bes32(const std::uint8_t* p) {
    return std::int32_t(std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 |
                        std::uint32_t(p[2]) << 8 | p[3]);
}

// Cells low..high, each register starting in its own cell and showing it.
void registerRing(ColourRange& range) {
    // Callers have already raised high to at least low, so there are 1 to 256 cells: 20 to 31
    // gives 12.
    range.cells.assign(std::size_t(range.high - range.low) + 1, {});
    for (std::size_t c = 0; c < range.cells.size(); ++c)
        range.cells[c].source = range.cells[c].target = std::int16_t(range.low + c);
}

// The CRNG and DRNG rate: 16384 is 60 steps a second.
void setRate(ColourRange& range, std::int32_t rate) {
    range.rate = rate;
    // A rate of 5120 gives 307200 / 16384, or 18.75 steps a second. Zero and negative rates give
    // 0, which cycles() rejects, so nextChange never divides by it.
    range.stepsNumerator = rate > 0 ? std::uint64_t(rate) * 60 : 0;
    range.stepsDenominator = 16384;
}

ColourRange readCrng(const std::uint8_t* p) {
    ColourRange range;
    range.chunk = RangeChunk::Crng;
    setRate(range, bes16(p + 2));
    range.active = (be16(p + 4) & 1) != 0 && range.rate != kPlaceholderRate;
    range.reverse = (be16(p + 4) & 2) != 0;
    range.low = p[6];
    // A high below low shrinks the range to one cell, which cycles() then refuses.
    range.high = std::max(p[6], p[7]);
    registerRing(range);
    return range;
}

// Direction 1 moves colours down the registers and -1 up, as the paint program that reads
// these files has it.
ColourRange readCcrt(const std::uint8_t* p) {
    ColourRange range;
    range.chunk = RangeChunk::Ccrt;
    const std::int32_t direction = bes16(p);
    range.active = direction != 0;
    range.reverse = direction > 0;
    range.low = p[2];
    range.high = std::max(p[2], p[3]);
    const std::int64_t seconds = bes32(p + 4);
    const std::int64_t microseconds = bes32(p + 8);
    const std::int64_t interval = seconds * std::int64_t(kMicroseconds) + microseconds;
    // An interval of 0 s and 50000 µs gives 1000000 / 50000, or 20 steps a second. A negative part
    // or a zero interval leaves the default 0 / 1, which never steps.
    if (seconds >= 0 && microseconds >= 0 && interval > 0) {
        range.stepsNumerator = kMicroseconds;
        range.stepsDenominator = std::uint64_t(interval);
    }
    registerRing(range);
    return range;
}

// DRange, then `ntrue` DColor and `nregs` DIndex entries, each kept only when its cell lies in
// the range.
bool readDrng(const std::uint8_t* p, std::size_t size, ColourRange& range) {
    const std::size_t colours = p[6];
    const std::size_t registers = p[7];
    // Checked once for both tables, so the loops need no bounds test: 2 colours and 3 registers
    // need 8 + 8 + 6 = 22 bytes.
    if (kDrngBytes + 4 * colours + 2 * registers > size)
        return false;
    range.chunk = RangeChunk::Drng;
    range.low = p[0];
    range.high = std::max(p[0], p[1]);
    setRate(range, bes16(p + 2));
    range.active = (be16(p + 4) & 1) != 0;
    // Cells that no entry names stay empty but still count as positions, so colours take a step to
    // pass through them.
    range.cells.assign(std::size_t(range.high - range.low) + 1, {});
    const std::uint8_t* entry = p + kDrngBytes;
    for (std::size_t i = 0; i < colours; ++i, entry += 4) {
        if (entry[0] < range.low || entry[0] > range.high)
            continue;
        RangeCell& cell = range.cells[std::size_t(entry[0] - range.low)];
        cell.fixed = true;
        std::memcpy(cell.rgb, entry + 1, 3);
    }
    for (std::size_t i = 0; i < registers; ++i, entry += 2) {
        if (entry[0] < range.low || entry[0] > range.high)
            continue;
        RangeCell& cell = range.cells[std::size_t(entry[0] - range.low)];
        // If a DColor names the same cell, its fixed colour still starts there, and this register
        // only shows what arrives. A later entry for the same cell replaces an earlier one.
        cell.source = cell.target = entry[1];
    }
    return true;
}

// The first picture's own chunks: the outermost FORM's, or those of the first FORM inside an
// animation or a list.
std::vector<const ChunkEntry*> pictureChunks(const IffSummary& summary) {
    // The pointers lead into summary.chunks, so the summary must outlive them.
    std::vector<const ChunkEntry*> chunks;
    int depth = 0;
    std::size_t from = 0;
    const bool picture =
        summary.group == "FORM" && summary.type != "ANIM" && summary.type != "ANBR";
    if (!picture) {
        while (from < summary.chunks.size() &&
               !(summary.chunks[from].id == "FORM" && summary.chunks[from].type != "ANIM"))
            ++from;
        if (from == summary.chunks.size())
            return chunks;
        // A FORM's contents lie one level below its own header. The loop below ends at the first
        // shallower chunk, which is where that FORM ends, and skips deeper ones.
        depth = summary.chunks[from++].depth + 1;
    }
    for (std::size_t i = from; i < summary.chunks.size() && summary.chunks[i].depth >= depth; ++i)
        if (summary.chunks[i].depth == depth)
            chunks.push_back(&summary.chunks[i]);
    return chunks;
}

void addRange(ColourRanges& found, const ChunkEntry& chunk, const std::uint8_t* p,
              std::size_t size) {
    ColourRange range;
    if (chunk.id == "CRNG" && size >= kCrngBytes) {
        found.ranges.push_back(readCrng(p));
        // Set even when this CRNG is inactive, so its mere presence idles the CCRT ranges.
        found.hasCrng = true;
    } else if (chunk.id == "CCRT" && size >= kCcrtBytes) {
        found.ranges.push_back(readCcrt(p));
    } else if (chunk.id == "DRNG" && size >= kDrngBytes && readDrng(p, size, range)) {
        found.ranges.push_back(std::move(range));
    }
}

std::uint64_t stepsAt(const ColourRange& range, std::uint64_t ms) {
    // Whole steps, rounded down: at 18.75 steps a second, 100 ms gives 1. The product cannot wrap
    // while ms is at most kLongest.
    return ms * range.stepsNumerator / (range.stepsDenominator * 1000);
}

} // namespace

double ColourRange::stepsPerSecond() const {
    return double(stepsNumerator) / double(stepsDenominator);
}

ColourRanges readColourRanges(const std::uint8_t* data, std::size_t size,
                              const IffSummary& summary) {
    ColourRanges found;
    for (const ChunkEntry* chunk : pictureChunks(summary)) {
        // The offset is compared first so that the subtraction cannot wrap; 8 is the chunk header.
        if (chunk->offset > size || size - chunk->offset < 8)
            continue;
        const std::size_t at = std::size_t(chunk->offset) + 8;
        // A chunk cut off by the end of the data is passed with the bytes present, and addRange
        // drops it if they are too few.
        addRange(found, *chunk, data + at, std::min<std::size_t>(chunk->size, size - at));
    }
    return found;
}

std::string describeRange(const ColourRange& range, bool cycles) {
    // Indexed by RangeChunk, so the order must match the enum.
    static const char* const kNames[] = {"CRNG", "CCRT", "DRNG"};
    char text[96];
    std::snprintf(text, sizeof text, "%s %u\u2013%u, %.4g steps/s, %s%s", kNames[int(range.chunk)],
                  unsigned(range.low), unsigned(range.high), range.stepsPerSecond(),
                  range.reverse ? "reverse" : "forward", cycles ? "" : ", inactive");
    return text;
}

ColourCycle::ColourCycle(const ColourRanges& ranges, const std::uint8_t* palette,
                         std::uint32_t colours, bool halfBrite)
    : colours_(std::min<std::uint32_t>(colours, 256)), hasCrng_(ranges.hasCrng) {
    // Must be set before the loop below, because cycles() tests against it.
    registers_ = halfBrite && colours_ == 64 ? 32 : colours_;
    if (palette != nullptr)
        std::memcpy(master_.data(), palette, 4 * std::size_t(colours_));
    for (const ColourRange& range : ranges.ranges)
        if (cycles(range))
            live_.push_back(range);
}

void ColourCycle::setPalette(const std::uint8_t* palette) {
    // Reads colours() quads, so null is not accepted here. live_ stays valid because cycles()
    // depends on the register count, not on the colours.
    std::memcpy(master_.data(), palette, 4 * std::size_t(colours_));
}

bool ColourCycle::cycles(const ColourRange& range) const {
    if (!range.active || range.stepsNumerator == 0 || (range.chunk == RangeChunk::Ccrt && hasCrng_))
        return false;
    std::size_t starts = 0;
    bool shown = false;
    for (const RangeCell& cell : range.cells) {
        if (cell.fixed || (cell.source >= 0 && std::uint32_t(cell.source) < registers_))
            ++starts;
        if (cell.target >= 0 && std::uint32_t(cell.target) < registers_)
            shown = true;
    }
    // A CRNG or CCRT reaching past the palette is idle as a whole, as on the Amiga.
    const bool inside = range.chunk == RangeChunk::Drng || range.high < registers_;
    // With fewer than two starting colours there is nothing to exchange, and without a shown
    // register no entry would change.
    return inside && shown && starts >= 2;
}

void ColourCycle::rotate(const ColourRange& range, std::uint64_t ms, std::uint8_t* palette) const {
    const std::size_t n = range.cells.size();
    // Reduced below n so that c + n - steps cannot go below zero.
    const std::size_t steps = std::size_t(stepsAt(range, ms) % n);
    std::array<std::uint8_t, 4 * 256> before;
    // Sources are read from this copy, since the loop overwrites registers that later cells still
    // need. Where ranges overlap, a later range moves what the earlier ones left.
    std::memcpy(before.data(), palette, 4 * std::size_t(colours_));
    for (std::size_t c = 0; c < n; ++c) {
        const RangeCell& shows = range.cells[c];
        if (shows.target < 0 || std::uint32_t(shows.target) >= registers_)
            continue;
        // Forward, the colour in cell c came from `steps` cells below it.
        const std::size_t from = range.reverse ? (c + steps) % n : (c + n - steps) % n;
        // With 12 cells from register 20 and 2 steps forward, cell 0 takes from cell 10, so
        // register 20 shows register 30's colour. An empty starting cell leaves the entry as it
        // was.
        const RangeCell& starts = range.cells[from];
        std::uint8_t* entry = palette + 4 * std::size_t(shows.target);
        if (starts.fixed) {
            // rgb is stored red first, the palette blue first.
            entry[0] = starts.rgb[2];
            entry[1] = starts.rgb[1];
            entry[2] = starts.rgb[0];
        } else if (starts.source >= 0 && std::uint32_t(starts.source) < registers_) {
            std::memcpy(entry, before.data() + 4 * std::size_t(starts.source), 4);
        }
    }
}

void ColourCycle::paletteAt(std::uint64_t ms, std::uint8_t* out) const {
    ms = std::min(ms, kLongest);
    std::memcpy(out, master_.data(), 4 * std::size_t(colours_));
    for (const ColourRange& range : live_)
        rotate(range, ms, out);
    // Done after the rotation so the halves follow the moving colours: entry 40 is half of entry
    // 8. Without half-brite the two counts are equal and nothing runs.
    for (std::uint32_t i = registers_; i < colours_; ++i)
        for (int c = 0; c < 3; ++c)
            out[4 * i + std::uint32_t(c)] =
                std::uint8_t(out[4 * (i - registers_) + std::uint32_t(c)] >> 1);
}

std::uint64_t ColourCycle::nextChange(std::uint64_t ms) const {
    if (ms >= kLongest)
        return kNever;
    std::uint64_t next = kNever;
    for (const ColourRange& range : live_) {
        // The first millisecond whose step count exceeds this one's: within 2^62 for any rate.
        const std::uint64_t scaled = (stepsAt(range, ms) + 1) * range.stepsDenominator * 1000;
        // Rounded up to a whole millisecond: at 18.75 steps a second from 0, 16384000 / 307200 is
        // 53.3, so the first step shows at 54.
        next = std::min(next, (scaled + range.stepsNumerator - 1) / range.stepsNumerator);
    }
    return live_.empty() ? kNever : std::min(next, kLongest);
}

} // namespace host
