#include "kinds/bitplanes/ColourTable.h"

namespace {

// As the Amiga shows it, whatever the colour map holds from entry 32 on. Maps of 32 entries or
// fewer keep the halves appended after them.
bool halvesOfTheFirst32(const PictureHeader& header) {
    return showsHalfBrite(header) && header.cmapCount > 32;
}

// The colour map with its Extra-Half-Brite half; answers the entries written.
int loadColourTable(const PictureHeader& header, std::uint32_t (&colours)[256]) {
    const std::int32_t entries = colourMapEntries(header);
    if (halvesOfTheFirst32(header)) {
        loadColourMap(header, 32, colours);
        for (int i = 0; i < 32; ++i)
            colours[32 + i] = halfBright(colours[i]);
        return entries;
    }
    const int count = header.cmapCount;
    loadColourMap(header, count, colours);
    for (int i = count; i < entries; ++i)
        colours[i] = halfBright(colours[i - count]);
    return entries;
}

} // namespace

bool showsHalfBrite(const PictureHeader& header) {
    return header.bitmap.viewMode.halfBrite && header.bitmap.planes == 6 &&
           header.bitmap.ham == HamMode::None;
}

std::int32_t colourMapEntries(const PictureHeader& header) {
    const std::int32_t count = header.cmapCount;
    if (!header.bitmap.viewMode.halfBrite)
        return count;
    if (halvesOfTheFirst32(header))
        return 64;
    return count <= 128 ? 2 * count : count;
}

Result buildPalette(const PictureHeader& header, const DecodePlan& plan, std::uint8_t* entries) {
    if (header.cmapCount == 0 || header.cmapData == nullptr) {
        if (plan.output.samplesPerPixel != 1 || header.bitmap.ham != HamMode::None)
            return {IDP_ERR_FAIL, "the picture has no colour map"};
        for (int i = 0; i < plan.paletteCount; ++i) {
            std::uint8_t* entry = entries + 4 * i;
            entry[0] = entry[1] = entry[2] = greyLevel(i, plan.paletteCount);
            entry[3] = 0;
        }
        if (plan.paletteCount == 0)
            return {IDP_ERR_FAIL, "the picture has no colour table"};
        return kOk;
    }
    std::uint32_t colours[256];
    const int count = loadColourTable(header, colours);
    // A colour map may start at a later entry (a CD-i PLTE; the header's readers keep it within
    // 256 entries): the entries before it, and those the plan counts after it, are black.
    const std::int32_t first = header.cmapFirst;
    clearEntries(entries, 0, first);
    for (int i = 0; i < count; ++i) {
        std::uint8_t* entry = entries + 4 * (first + i);
        entry[0] = std::uint8_t(colours[i]);
        entry[1] = std::uint8_t(colours[i] >> 8);
        entry[2] = std::uint8_t(colours[i] >> 16);
        entry[3] = 0;
    }
    clearEntries(entries, first + count, plan.paletteCount);
    return kOk;
}

void loadStartColours(const PictureHeader& header, std::uint32_t (&colours)[256]) {
    for (std::uint32_t& colour : colours)
        colour = 0;
    const bool hasMap = header.cmapCount > 0 && header.cmapData != nullptr;
    if (header.bitmap.ham != HamMode::None) {
        if (hasMap)
            loadColourMap(header, header.cmapCount, colours);
    } else if (hasMap) {
        loadColourTable(header, colours);
    } else {
        const int count = 1 << (header.bitmap.planes < 8 ? header.bitmap.planes : 8);
        for (int i = 0; i < count; ++i)
            colours[i] = std::uint32_t(greyLevel(i, count)) * 0x010101u;
    }
}
