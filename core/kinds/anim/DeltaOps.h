// The DLTA operations of ANIM frames, each applied to a frame's planes in place. A delta's bytes
// are a span already granted through the window; every read stays inside it and every write
// inside its plane, so a hostile delta changes at most the frame it was meant for.
#pragma once

#include <cstdint>

// A frame's planes: plane p of row y at bits + y * rowStride + p * planeRowBytes.
struct FrameBitmap {
    std::uint8_t* bits = nullptr;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t planes = 0;        // the planes deltas change, the mask plane not among them
    std::int32_t planeRowBytes = 0; // RB: one plane of one row, padded to 16 pixels
    std::int32_t rowStride = 0;     // all planes of one row, the mask plane included

    std::uint8_t* planeRow(std::int32_t plane, std::int32_t row) const {
        return bits + std::size_t(row) * std::size_t(rowStride) +
               std::size_t(plane) * std::size_t(planeRowBytes);
    }
    // Bytes of a row unpadded, as ops J, d and e address them.
    std::int32_t rowBytes() const { return (width + 7) / 8; }
};

struct DeltaSpan {
    const std::uint8_t* bytes = nullptr;
    std::uint32_t size = 0;
};

// Reads forward through a span; a read that does not fit answers false and takes nothing.
class DeltaReader {
  public:
    DeltaReader(DeltaSpan span, std::uint32_t at)
        : span_(span), at_(at <= span.size ? at : span.size) {}
    std::uint32_t left() const { return span_.size - at_; }
    bool u8(std::uint32_t& v) { return field(1, v); }
    bool u16(std::uint32_t& v) { return field(2, v); }
    bool u32(std::uint32_t& v) { return field(4, v); }
    bool field(std::uint32_t width, std::uint32_t& v) {
        if (left() < width)
            return false;
        v = 0;
        for (std::uint32_t i = 0; i < width; ++i)
            v = (v << 8) | span_.bytes[at_ + i];
        at_ += width;
        return true;
    }
    // The next `count` bytes, or null when fewer remain.
    const std::uint8_t* take(std::uint32_t count) {
        if (left() < count)
            return nullptr;
        const std::uint8_t* at = span_.bytes + at_;
        at_ += count;
        return at;
    }

  private:
    DeltaSpan span_;
    std::uint32_t at_;
};

// The offset slot `slot` of a table of `tableBytes` bytes at the span's start, multiplied by
// `scale` (2 where the table counts words): 0 for "no data" when the slot lies outside the span,
// holds 0, or points into the table or at or past the span's end.
std::uint32_t deltaPointer(DeltaSpan span, std::uint32_t slot, std::uint32_t tableBytes,
                           std::uint32_t scale = 1);

// Ops 5 and 6: byte-wide vertical runs a column; XOR for brushes.
void applyByteVerticalDelta(const FrameBitmap& frame, DeltaSpan delta, bool exclusiveOr);
// Op 7: short or long vertical runs with the op and data lists apart.
void applySplitVerticalDelta(const FrameBitmap& frame, DeltaSpan delta, bool longItems);
// Op 8: short or long vertical runs with their data inline.
void applyInlineVerticalDelta(const FrameBitmap& frame, DeltaSpan delta, bool longItems);
// Ops 2 and 3: long or short items placed by offsets counted along the plane.
void applyHorizontalDelta(const FrameBitmap& frame, DeltaSpan delta, std::uint32_t itemBytes);

// Op 4 (and 'l', its short, vertical, run-length subset): offset/count lists over data lists.
struct GeneralDeltaForm {
    bool longItems = false;   // 32-bit data
    bool exclusiveOr = false; // XOR instead of store
    bool sharedList = false;  // one offset list (slot 8) for every plane
    bool runLength = true;    // a negative count repeats one item
    bool vertical = true;     // the next item goes one row down, not one item right
    bool longOffsets = false; // 32-bit offsets and counts
};
GeneralDeltaForm generalDeltaForm(std::uint32_t bits);
void applyGeneralDelta(const FrameBitmap& frame, DeltaSpan delta, const GeneralDeltaForm& form);

// Op 1: a ByteRun1 body of the planes `planeMask` names, XORed into the rectangle at (x, y).
struct DeltaRectangle {
    std::uint32_t planeMask = 0;
    std::int32_t x = 0, y = 0, width = 0, height = 0;
};
void applyXorBody(const FrameBitmap& frame, DeltaSpan body, const DeltaRectangle& rectangle);

// 'J': walls and piles of bytes at offsets shared by every plane.
void applyWallPileDelta(const FrameBitmap& frame, DeltaSpan delta);
// 'l': op 4's short vertical form with word pointers.
void applyVideoDelta(const FrameBitmap& frame, DeltaSpan delta);
// 'd' (long) and 'e' (short): vertical runs by byte offset.
void applyOffsetRunDelta(const FrameBitmap& frame, DeltaSpan delta, bool longItems);
