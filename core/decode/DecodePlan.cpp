/*
 * Tests a plan against the file's length and works out the page's sizes. The sums are done in 64
 * bits, and planPage narrows them only once its limits hold, so a refused plan keeps its earlier
 * sizes.
 */
#include "decode/DecodePlan.h"

Result checkInputHolds(const PictureCommon& header, const DecodePlan& plan) {
    const std::int64_t held = std::int64_t(header.fileSize) - std::int64_t(header.pixelDataOffset);
    if (plan.leastInputBytes > held)
        return {IDP_ERR_READ, "the file is too short for its %d rows: %d bytes of pixel data",
                plan.output.height, std::int32_t(held)};
    return kOk;
}

Result planPage(DecodePlan& plan, std::int64_t rowRoom) {
    const PageInfo& output = plan.output;
    const std::int64_t width = output.width;
    // Rounds the row's bits up to whole 32-bit words: 10 pixels of 24 bits are 240 bits, giving 8
    // words or 32 bytes.
    const std::int64_t dibRow =
        (std::int64_t(output.bitsPerSample) * width * output.samplesPerPixel + 31) / 32 * 4;
    // Room beyond the stride enlarges the block, not the spacing of its rows.
    const std::int64_t room = rowRoom > dibRow ? rowRoom : dibRow;
    const std::int64_t block = room * output.height + 4 * std::int64_t(plan.paletteCount) + 40;
    if (dibRow > kLargestSize || block > kLargestSize || 3 * width > kLargestSize)
        return {IDP_ERR_BAD_DATA, "a picture %d pixels wide and %d high is too large", output.width,
                output.height};
    plan.stride = std::int32_t(dibRow);
    plan.rowBufferSize = std::int32_t(room);
    plan.blockBytes = std::int32_t(block);
    plan.pixelRowBytes = output.bitsPerSample == 1 ? std::int32_t(bitplaneRowBytes(width))
                                                   : std::int32_t(width * output.samplesPerPixel);
    return kOk;
}
