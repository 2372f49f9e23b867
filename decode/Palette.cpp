/*
 * Fills the bitmap's colour table and the table of HAM base colours from the picture's colour map.
 * buildPalette falls back to a grey ramp for indexed pictures without a map; otherwise it copies
 * the map, blackens the entries around it and, for Extra-Half-Brite, adds a darker copy. The two
 * outputs order their bytes differently: blue first in the table, red highest in the HAM words.
 */
#include "decode/Palette.h"

namespace {

constexpr std::uint32_t kExtraHalfBrite = 0x80;

void writeGreyRamp(std::int32_t count, std::uint8_t* entries) {
    for (int i = 0; i < count; ++i) {
        // Spreads the ramp evenly from black to white: four entries give 0, 85, 170 and 255. A
        // single entry is black, which also avoids dividing by zero.
        const auto grey = std::uint8_t(count > 1 ? i * 255 / (count - 1) : 0);
        std::uint8_t* entry = entries + 4 * i;
        entry[0] = entry[1] = entry[2] = grey;
        entry[3] = 0;
    }
}

// Clears the half-open range from `from` up to `to`; nothing happens when it is empty or reversed.
void clearEntries(std::uint8_t* entries, std::int32_t from, std::int32_t to) {
    for (std::int32_t i = from; i < to; ++i)
        entries[4 * i] = entries[4 * i + 1] = entries[4 * i + 2] = entries[4 * i + 3] = 0;
}

} // namespace

IdpResult buildPalette(const PictureHeader& header, const DecodePlan& plan, std::uint8_t* entries) {
    const std::int32_t cmapCount = header.cmapCount;
    if (cmapCount == 0 || header.cmapData == nullptr) {
        if (plan.output.samplesPerPixel != 1 || header.ham != HamMode::None)
            return IDP_ERR_FAIL;
        writeGreyRamp(plan.paletteCount, entries);
        return plan.paletteCount > 0 ? IDP_OK : IDP_ERR_FAIL;
    }
    // A colour map may start at a later entry (a CD-i PLTE; the header's readers keep it within
    // 256 entries): the entries before it, and those the plan counts after it, are black.
    const std::int32_t first = header.cmapFirst;
    clearEntries(entries, 0, first);
    for (int i = 0; i < cmapCount; ++i) {
        const std::uint8_t* rgb = header.cmapData + 3 * i;
        std::uint8_t* entry = entries + 4 * (first + i);
        entry[0] = rgb[2];
        entry[1] = rgb[1];
        entry[2] = rgb[0];
        entry[3] = 0;
    }
    // Must come before the half-brite step, whose entries can lie in this range and would
    // otherwise be wiped.
    clearEntries(entries, first + cmapCount, plan.paletteCount);
    // With 32 colours, entry 5 at 200 gives entry 37 at 100. The limit of 128 keeps the doubled
    // table within 256 entries.
    if ((header.viewMode & kExtraHalfBrite) != 0 && cmapCount <= 128) {
        for (int i = 0; i < cmapCount; ++i) {
            const std::uint8_t* full = entries + 4 * i;
            std::uint8_t* half = entries + 4 * (cmapCount + i);
            half[0] = std::uint8_t(full[0] >> 1);
            half[1] = std::uint8_t(full[1] >> 1);
            half[2] = std::uint8_t(full[2] >> 1);
            half[3] = 0;
        }
    }
    return IDP_OK;
}

void loadHamColours(const PictureHeader& header, std::uint32_t (&colours)[64]) {
    for (int i = 0; i < 64; ++i) {
        colours[i] = 0;
        // Guards the read of the map, so an empty one is never touched; colours beyond the 64th
        // are ignored.
        if (i < header.cmapCount) {
            const std::uint8_t* rgb = header.cmapData + 3 * i;
            colours[i] = (std::uint32_t(rgb[0]) << 16) | (std::uint32_t(rgb[1]) << 8) | rgb[2];
        }
    }
}
