/*
 * Finds the pixel kind that accepts a header and lets it plan the decode, and holds the size
 * arithmetic the kinds share. A kind for bitmap pictures checks the header, plans output and
 * palette, and then sizes the page. That order matters, since planPage reads the output and
 * palette count already in the plan. Sizes are worked out in 64 bits and narrowed only after the
 * check against kLargestSize.
 */
#include "decode/DecodePlan.h"

#include "decode/Palette.h"
#include "decode/RowSource.h"

// The kinds, tried in order; the first whose `matches` accepts the header plans the decode.
extern const PixelKind kPlanarRows;
extern const PixelKind kChunkyRows;
extern const PixelKind kRunLengthRgb;
extern const PixelKind kDeepPixels;
extern const PixelKind kMayaTiles;
extern const PixelKind kContiguousPlanes;
extern const PixelKind kVerticalRuns;
extern const PixelKind kRgfxPixels;
extern const PixelKind kCdiImage;

namespace {

const PixelKind* const kKinds[] = {&kPlanarRows, &kChunkyRows,       &kRunLengthRgb, &kDeepPixels,
                                   &kMayaTiles,  &kContiguousPlanes, &kVerticalRuns, &kRgfxPixels,
                                   &kCdiImage};

constexpr std::uint32_t kHam = 0x800;

} // namespace

IdpResult planDecode(const PictureHeader& header, DecodePlan& plan) {
    for (const PixelKind* kind : kKinds) {
        if (!kind->matches(header))
            continue;
        // Planned in a local, so the caller's plan stays as it was when the kind refuses.
        DecodePlan planned;
        planned.kind = kind;
        const IdpResult answer = kind->plan(header, planned);
        if (answer == IDP_OK)
            plan = planned;
        // The first match is final: its refusal is the answer, and no later kind is tried.
        return answer;
    }
    return IDP_ERR_UNSUPPORTED;
}

const PixelKind* pixelKindAt(std::size_t index) {
    return index < sizeof kKinds / sizeof kKinds[0] ? kKinds[index] : nullptr;
}

IdpResult checkInputHolds(const PictureHeader& header, const DecodePlan& plan) {
    // Signed, so that pixel data said to start past the file's end gives a negative count, which
    // fails even when leastInputBytes is 0.
    const std::int64_t held = std::int64_t(header.fileSize) - std::int64_t(header.pixelDataOffset);
    return plan.leastInputBytes > held ? IDP_ERR_READ : IDP_OK;
}

IdpResult checkBitmapHeader(const PictureHeader& header) {
    if (header.info.width < 0 || header.info.height < 0)
        return IDP_ERR_BAD_DATA;
    if (header.bodyPlanes - header.maskPlane <= 0)
        return IDP_ERR_BAD_DATA;
    return IDP_OK;
}

void planBitmapOutput(const PictureHeader& header, bool chunky, DecodePlan& plan) {
    const PageInfo& info = header.info;
    PageInfo& output = plan.output;
    output = info;
    // A 1-plane picture keeps 1 bit per pixel unless it is chunky, whose rows hold a byte per
    // pixel; everything else gets 8-bit samples.
    if (info.bitsPerSample > 1 || chunky)
        output.bitsPerSample = 8;
    // The count starts from the colour map, and the cases below override it, so their order
    // matters; the grey ramp comes last because it must replace a count of 0.
    plan.paletteCount = colourMapEntries(header);
    if ((header.viewMode & kHam) != 0) {
        output.bitsPerSample = 8;
        plan.paletteCount = 0;
    }
    // Rows with palettes of their own are 24-bit colour, with no table.
    if (header.linePalettes.used != LinePaletteKind::None)
        plan.paletteCount = 0;
    output.samplesPerPixel = (info.colorKind & 6) != 0 ? 1 : 3;
    // An indexed picture without a colour map gets a grey ramp: without a table a DIB reader
    // would take the pixel rows for colours.
    if (output.samplesPerPixel == 1 && header.ham == HamMode::None && header.cmapCount == 0)
        plan.paletteCount = 1 << (info.bitsPerSample < 8 ? info.bitsPerSample : 8);
}

IdpResult planPage(DecodePlan& plan, std::int64_t rowRoom) {
    const PageInfo& output = plan.output;
    const std::int64_t width = output.width;
    // Rounds the row's bits up to whole 4-byte words: 5 pixels of 24 bits are 120 bits, so 16
    // bytes.
    const std::int64_t dibRow =
        (std::int64_t(output.bitsPerSample) * width * output.samplesPerPixel + 31) / 32 * 4;
    // Every row in the block gets the larger room, not just the stride: 32 planes of 17 pixels
    // take 128 bytes, while their 24-bit DIB row takes 52.
    const std::int64_t room = rowRoom > dibRow ? rowRoom : dibRow;
    const std::int64_t block = room * output.height + 4 * std::int64_t(plan.paletteCount) + 40;
    if (dibRow > kLargestSize || block > kLargestSize || 3 * width > kLargestSize)
        return IDP_ERR_BAD_DATA;
    plan.stride = std::int32_t(dibRow);
    plan.rowBufferSize = std::int32_t(room);
    plan.blockBytes = std::int32_t(block);
    // Unlike the stride, this leaves out the DIB padding: 5 pixels of 24 bits give 15 bytes
    // against a stride of 16. A 1-bit row is rounded to 16 bits to match a stored plane row.
    plan.pixelRowBytes = output.bitsPerSample == 1 ? std::int32_t((width + 15) / 16 * 2)
                                                   : std::int32_t(width * output.samplesPerPixel);
    return IDP_OK;
}

IdpResult planStoredRows(const PictureHeader& header, std::int64_t storedRowBytes,
                         DecodePlan& plan) {
    // Plane rows are padded to 16 bits, so 17 pixels take 4 bytes.
    const std::int64_t plane = (std::int64_t(header.info.width) + 15) / 16 * 2;
    const std::int64_t body = std::int64_t(header.bodyPlanes) * plane;
    if (body > kLargestSize || storedRowBytes > kLargestSize)
        return IDP_ERR_BAD_DATA;
    // Passing `body` as the row room lets each row's buffer hold all its planes, the mask
    // included, even where the DIB row is shorter.
    const IdpResult paged = planPage(plan, body);
    if (paged != IDP_OK)
        return paged;
    plan.planeRowBytes = std::int32_t(plane);
    plan.bodyRowBytes = std::int32_t(body);
    plan.storedRowBytes = std::int32_t(storedRowBytes);
    plan.workBufferSize = plan.bodyRowBytes;
    return IDP_OK;
}
