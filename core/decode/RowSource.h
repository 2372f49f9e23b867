// A row source turns one way of storing pixels into DIB rows, top row first. Page output drives
// it without knowing the kind; each kind lives in a file of its own under kinds/.
#pragma once

#include <cstdint>

#include "decode/DecodePlan.h"
#include "iff/InputWindow.h"

class RowSource {
  public:
    virtual ~RowSource() = default;
    // Allocates the source's buffers and readies it for row 0; the read position stands on the
    // first stored byte. Answers IDP_OK or IDP_ERR_FAIL.
    virtual Result start() = 0;
    // Writes output row `row` (rows come in order from 0) at `destination`: plan.pixelRowBytes
    // bytes of pixels, in room for plan.rowBufferSize. Answers IDP_OK, IDP_ERR_READ or
    // IDP_ERR_BAD_DATA (or IDP_ERR_FAIL when a source that sizes its buffers from the pixel data
    // cannot get them). After a failure the handle asks for no row of this source again: a new
    // decode makes a new source.
    virtual Result produceRow(std::int32_t row, std::uint8_t* destination) = 0;
    // Writes the alpha of the row produceRow last gave, plan.output.width bytes (0 transparent to
    // 255 opaque), from what the source still holds of that row: it asks the host for nothing
    // and leaves the next row as it would be. Asked only after a row succeeded, of a source
    // whose plan has alpha. Answers IDP_OK, or IDP_ERR_UNSUPPORTED for a source without alpha.
    virtual Result rowAlpha(std::uint8_t* alpha) {
        static_cast<void>(alpha);
        return {IDP_ERR_UNSUPPORTED, "the picture has no alpha"};
    }
};

// A row source's buffer of `bytes` bytes that memory cannot hold.
inline Result noMemoryFor(std::int32_t bytes) {
    return {IDP_ERR_FAIL, "no memory for a buffer of %d bytes", bytes};
}

// One way of storing pixels: which described pictures use it, their plan, and their row source.
struct PixelKind {
    bool (*matches)(const PictureHeader& header);
    // The kind's checks and sizes; answers a failure code for a picture it cannot decode.
    Result (*plan)(const PictureHeader& header, DecodePlan& plan);
    // A row source over the window for a planned picture, or null when memory runs out.
    RowSource* (*create)(InputWindow& window, const PictureHeader& header, const DecodePlan& plan);
};
