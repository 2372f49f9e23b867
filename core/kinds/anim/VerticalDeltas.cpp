// Ops 5, 7 and 8: each plane's columns coded top to bottom, one after another.
#include <cstring>

#include "kinds/anim/DeltaOps.h"

namespace {

constexpr std::uint32_t kTableBytes = 64; // sixteen pointers

// One column of a plane, written down from row 0; rows past the bottom are dropped.
class Column {
  public:
    Column(const FrameBitmap& frame, std::int32_t plane, std::uint32_t byteOffset)
        : top_(frame.planeRow(plane, 0) + byteOffset), stride_(std::size_t(frame.rowStride)),
          height_(std::uint64_t(frame.height)) {}

    void skip(std::uint64_t rows) { row_ += rows; }
    // `width` bytes at the current row, then one row down.
    void put(const std::uint8_t* item, std::uint32_t width) {
        if (row_ < height_)
            std::memcpy(top_ + std::size_t(row_) * stride_, item, width);
        ++row_;
    }
    // The same item `count` times: only the rows inside the plane are visited.
    void repeat(const std::uint8_t* item, std::uint32_t width, std::uint64_t count) {
        const std::uint64_t inside = row_ < height_ ? height_ - row_ : 0;
        const std::uint64_t written = count < inside ? count : inside;
        for (std::uint64_t i = 0; i < written; ++i)
            put(item, width);
        row_ += count - written;
    }

  private:
    std::uint8_t* top_;
    std::size_t stride_;
    std::uint64_t height_;
    std::uint64_t row_ = 0;
};

// Op 5's grammar over one plane with each value the next item of a data list (op 7), `width`
// bytes wide except in a last half column.
void splitColumnsOf(const FrameBitmap& frame, std::int32_t plane, DeltaReader ops, DeltaReader data,
                    std::uint32_t width) {
    const std::uint32_t columns = (std::uint32_t(frame.planeRowBytes) + width - 1) / width;
    for (std::uint32_t c = 0; c < columns; ++c) {
        const std::uint32_t offset = c * width;
        const std::uint32_t room = std::uint32_t(frame.planeRowBytes) - offset;
        const std::uint32_t written = room < width ? room : width; // long op 7: the upper word
        Column column(frame, plane, offset);
        std::uint32_t count = 0;
        if (!ops.u8(count))
            return;
        for (std::uint32_t i = 0; i < count; ++i) {
            std::uint32_t op = 0;
            if (!ops.u8(op))
                return;
            if (op == 0) {
                std::uint32_t run = 0;
                if (!ops.u8(run))
                    return;
                const std::uint8_t* item = data.take(width);
                if (item == nullptr)
                    return;
                column.repeat(item, written, run);
            } else if (op < 0x80) {
                column.skip(op);
            } else {
                for (std::uint32_t k = 0; k < (op & 0x7F); ++k) {
                    const std::uint8_t* item = data.take(width);
                    if (item == nullptr)
                        return;
                    column.put(item, written);
                }
            }
        }
    }
}

// Op 5's columns of one plane, read straight from the span: each op checks that its bytes lie
// before the end, and writes only the rows inside the plane.
template <bool exclusiveOr>
void byteColumns(const FrameBitmap& frame, std::int32_t plane, DeltaSpan delta, std::uint32_t at) {
    const std::uint8_t* in = delta.bytes + at;
    const std::uint8_t* const end = delta.bytes + delta.size;
    const auto stride = std::size_t(frame.rowStride);
    const auto height = std::uint32_t(frame.height);
    std::uint8_t* const top = frame.planeRow(plane, 0);
    const auto put = [](std::uint8_t* target, std::uint8_t value) {
        *target = exclusiveOr ? std::uint8_t(*target ^ value) : value;
    };
    for (std::int32_t c = 0; c < frame.planeRowBytes; ++c) {
        if (in == end)
            return;
        std::uint32_t ops = *in++;
        std::uint8_t* const column = top + c;
        std::uint32_t row = 0; // at most 255 ops of 255 rows past the top
        for (; ops > 0; --ops) {
            if (in == end)
                return;
            const std::uint32_t op = *in++;
            if (op >= 0x80) { // literal bytes, one a row
                const std::uint32_t count = op & 0x7F;
                const auto left = std::uint32_t(end - in);
                const std::uint32_t taken = count < left ? count : left;
                for (std::uint32_t i = 0; i < taken && row + i < height; ++i)
                    put(column + std::size_t(row + i) * stride, in[i]);
                in += taken;
                row += taken;
                if (taken < count)
                    return;
            } else if (op > 0) {
                row += op;
            } else {
                if (end - in < 2)
                    return;
                const std::uint32_t count = in[0];
                const std::uint8_t value = in[1];
                in += 2;
                for (std::uint32_t i = 0; i < count && row + i < height; ++i)
                    put(column + std::size_t(row + i) * stride, value);
                row += count;
            }
        }
    }
}

// Op 8's fields in a column: the count and op widths, the SAME count's width, each item's width
// and the op's UNIQ bit.
struct InlineFields {
    std::uint32_t op;
    std::uint32_t sameCount;
    std::uint32_t item;
    std::uint32_t uniqueBit;
};

bool inlineColumn(Column& column, DeltaReader& in, const InlineFields& fields,
                  std::uint32_t written) {
    std::uint32_t count = 0;
    if (!in.field(fields.op, count))
        return false;
    // Every op takes at least one field, so the data's end bounds the loop.
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t op = 0;
        if (!in.field(fields.op, op))
            return false;
        if (op == 0) {
            std::uint32_t run = 0;
            if (!in.field(fields.sameCount, run))
                return false;
            const std::uint8_t* item = in.take(fields.item);
            if (item == nullptr)
                return false;
            column.repeat(item, written, run);
        } else if ((op & fields.uniqueBit) != 0) {
            const std::uint64_t items = op & (fields.uniqueBit - 1);
            if (items * fields.item > in.left())
                return false;
            for (std::uint64_t k = 0; k < items; ++k)
                column.put(in.take(fields.item), written);
        } else {
            column.skip(op);
        }
    }
    return true;
}

} // namespace

std::uint32_t deltaPointer(DeltaSpan span, std::uint32_t slot, std::uint32_t tableBytes,
                           std::uint32_t scale) {
    std::uint32_t pointer = 0;
    if (std::uint64_t(slot) * 4 + 4 > span.size || !DeltaReader(span, slot * 4).u32(pointer))
        return 0;
    const std::uint64_t place = std::uint64_t(pointer) * scale;
    if (pointer == 0 || place < tableBytes || place >= span.size)
        return 0;
    return std::uint32_t(place);
}

void applyByteVerticalDelta(const FrameBitmap& frame, DeltaSpan delta, bool exclusiveOr) {
    for (std::int32_t p = 0; p < frame.planes && p < 16; ++p) {
        const std::uint32_t at = deltaPointer(delta, std::uint32_t(p), kTableBytes);
        if (at != 0 && exclusiveOr)
            byteColumns<true>(frame, p, delta, at);
        else if (at != 0)
            byteColumns<false>(frame, p, delta, at);
    }
}

void applySplitVerticalDelta(const FrameBitmap& frame, DeltaSpan delta, bool longItems) {
    if (delta.size <= kTableBytes)
        return;
    for (std::int32_t p = 0; p < frame.planes && p < 8; ++p) {
        const std::uint32_t ops = deltaPointer(delta, std::uint32_t(p), kTableBytes);
        const std::uint32_t data = deltaPointer(delta, std::uint32_t(p) + 8, kTableBytes);
        if (ops == 0 || data == 0)
            continue;
        splitColumnsOf(frame, p, DeltaReader(delta, ops), DeltaReader(delta, data),
                       longItems ? 4 : 2);
    }
}

void applyInlineVerticalDelta(const FrameBitmap& frame, DeltaSpan delta, bool longItems) {
    const std::uint32_t width = longItems ? 4 : 2;
    const InlineFields whole{width, width, width, longItems ? 0x80000000u : 0x8000u};
    // A long delta's last half column keeps long ops but word counts and items.
    const InlineFields half{4, 2, 2, 0x8000u};
    const std::uint32_t rowBytes = std::uint32_t(frame.planeRowBytes);
    for (std::int32_t p = 0; p < frame.planes && p < 8; ++p) {
        const std::uint32_t at = deltaPointer(delta, std::uint32_t(p), kTableBytes);
        if (at == 0)
            continue;
        DeltaReader in(delta, at);
        for (std::uint32_t offset = 0; offset < rowBytes; offset += width) {
            const bool isHalf = rowBytes - offset < width;
            Column column(frame, p, offset);
            if (!inlineColumn(column, in, isHalf ? half : whole, isHalf ? 2 : width))
                break;
        }
    }
}
