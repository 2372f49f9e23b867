/*
 * Lets the shared BMHD reader run with the run-record coding noted, and describes the page by its
 * decoded pixels.
 */
#include "kinds/rgbn/RunRecordChunks.h"

#include "kinds/bitplanes/BitmapChunks.h"

Result readRunRecordBmhd(InputWindow& window, PictureHeader& header, const Chunk& chunk) {
    // Must precede readBmhd, which receives it through the header.
    header.bitmap.familyCompression = kRunRecords;
    return readBmhd(window, header, chunk);
}

Result describeRunRecords(PictureHeader& header) {
    PageInfo& info = header.info;
    info.colorKind = IDP_COLOR_RGB;
    // RGBN's 4-bit components are multiplied by 17 when decoded: 15 gives 255.
    info.bitsPerSample = 8;
    info.samplesPerPixel = 3;
    return kOk;
}

namespace {

constexpr ChunkHandler kHandlers[] = {{"BMHD", familyReader<readRunRecordBmhd>, true}};

} // namespace

extern const ChunkHandlers kRunRecordChunks{kHandlers, sizeof kHandlers / sizeof kHandlers[0]};
