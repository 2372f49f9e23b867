// Ops 'J', 'l', 'd' and 'e', which no published document describes; they follow the layout the
// open decoders agree on. J, d and e address rows of (width + 7) / 8 bytes.
#include "kinds/anim/DeltaOps.h"

namespace {

// A byte of plane `p` at (row, column), stored or XORed; dropped outside the plane's rows and
// its padded row.
void putByte(const FrameBitmap& frame, std::int32_t p, std::int64_t row, std::int64_t column,
             std::uint8_t value, bool exclusiveOr) {
    if (row < 0 || row >= frame.height || column < 0 || column >= frame.planeRowBytes)
        return;
    std::uint8_t& target = frame.planeRow(p, std::int32_t(row))[column];
    target = exclusiveOr ? std::uint8_t(target ^ value) : value;
}

struct Place {
    std::int64_t row;
    std::int64_t column;
};

// J's offsets: rows of WB bytes, or below 320 pixels rows of 40 bytes with the picture centred.
Place wallPlace(const FrameBitmap& frame, std::uint32_t offset) {
    if (frame.width < 320)
        return {offset / 40, std::int64_t(offset % 40) - (320 - frame.width) / 8 / 2};
    const auto rowBytes = std::uint32_t(frame.rowBytes());
    return {offset / rowBytes, offset % rowBytes};
}

// One block of walls (one byte a plane a row) or piles (`bytes` a plane a row); false ends the
// delta.
bool wallPileBlock(const FrameBitmap& frame, DeltaReader& in, bool pile) {
    std::uint32_t flag = 0, rows = 0, bytes = 1, groups = 0;
    if (!in.u16(flag) || !in.u16(rows) || (pile && !in.u16(bytes)) || !in.u16(groups))
        return false;
    const std::uint64_t groupBytes = std::uint64_t(rows) * bytes * std::uint32_t(frame.planes);
    if (groupBytes == 0)
        return false;
    const std::uint64_t stored = groupBytes + (groupBytes & 1);
    for (std::uint32_t g = 0; g < groups; ++g) {
        std::uint32_t offset = 0;
        if (!in.u16(offset) || stored > in.left())
            return false;
        const std::uint8_t* data = in.take(std::uint32_t(stored));
        const Place place = wallPlace(frame, offset);
        for (std::uint32_t r = 0; r < rows; ++r)
            for (std::int32_t p = 0; p < frame.planes; ++p)
                for (std::uint32_t b = 0; b < bytes; ++b)
                    putByte(frame, p, place.row + r, place.column + b, *data++, flag == 1);
    }
    return true;
}

} // namespace

void applyWallPileDelta(const FrameBitmap& frame, DeltaSpan delta) {
    DeltaReader in(delta, 0);
    for (;;) {
        std::uint32_t type = 0;
        if (!in.u16(type) || (type != 1 && type != 2) || !wallPileBlock(frame, in, type == 2))
            return;
    }
}

void applyVideoDelta(const FrameBitmap& frame, DeltaSpan delta) {
    if (delta.size <= 64)
        return;
    applyGeneralDelta(frame, delta, GeneralDeltaForm{});
}

void applyOffsetRunDelta(const FrameBitmap& frame, DeltaSpan delta, bool longItems) {
    const std::uint32_t width = longItems ? 4 : 2;
    const std::int32_t planes = frame.planes < 8 ? frame.planes : 8;
    const auto rowBytes = std::uint32_t(frame.rowBytes());
    if (rowBytes == 0)
        return; // a frame without columns
    for (std::int32_t p = 0; p < planes; ++p) {
        const std::uint32_t at = deltaPointer(delta, std::uint32_t(p), 4 * std::uint32_t(planes));
        if (at == 0)
            continue;
        DeltaReader in(delta, at);
        std::uint32_t entries = 0;
        if (!in.field(width, entries))
            continue;
        // Every entry takes at least six bytes, so the data's end bounds the loop.
        for (std::uint32_t e = 0; e < entries; ++e) {
            std::uint32_t rawOp = 0, offset = 0;
            if (!in.field(width, rawOp) || !in.u32(offset))
                break;
            const std::int64_t op =
                longItems ? std::int64_t(std::int32_t(rawOp)) : std::int64_t(std::int16_t(rawOp));
            const std::int64_t row = offset / rowBytes;
            const std::int64_t column = offset % rowBytes;
            // A repeat visits only the rows inside the plane; literals are all read.
            const std::int64_t rowsLeft = row < frame.height ? frame.height - row : 0;
            const std::int64_t count = op >= 0 ? (op < rowsLeft ? op : rowsLeft) : -op;
            const std::uint8_t* item = op >= 0 ? in.take(width) : nullptr;
            if (op >= 0 && item == nullptr)
                break;
            if (op < 0 && std::uint64_t(count) * width > in.left())
                break;
            for (std::int64_t i = 0; i < count; ++i) {
                const std::uint8_t* value = op >= 0 ? item : in.take(width);
                if (row + i >= frame.height)
                    continue;
                for (std::uint32_t b = 0; b < width; ++b)
                    putByte(frame, p, row + i, column + b, value[b], false);
            }
        }
    }
}
