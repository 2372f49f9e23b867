// Ops 1 to 4: items placed by offsets along a plane (2 and 3), offset and count lists over data
// lists (4), and an XOR body over a rectangle (1). Positions are bytes of the plane taken as one
// array of its rows, so that an item never lands outside its plane.
#include "kinds/anim/DeltaOps.h"

namespace {

// Plane `plane` as RB * height bytes, written item by item.
class LinearPlane {
  public:
    LinearPlane(const FrameBitmap& frame, std::int32_t plane)
        : frame_(frame), plane_(plane),
          bytes_(std::uint64_t(frame.planeRowBytes) * std::uint64_t(frame.height)) {}

    bool holds(std::uint64_t byte, std::uint32_t width) const {
        return byte <= bytes_ && width <= bytes_ - byte;
    }
    // `width` bytes from `byte` on, stored or XORed; false (nothing written) past the plane.
    bool put(std::uint64_t byte, const std::uint8_t* item, std::uint32_t width,
             bool exclusiveOr = false) const {
        if (!holds(byte, width))
            return false;
        const auto rowBytes = std::uint64_t(frame_.planeRowBytes);
        for (std::uint32_t i = 0; i < width; ++i) {
            const std::uint64_t at = byte + i;
            std::uint8_t* row = frame_.planeRow(plane_, std::int32_t(at / rowBytes));
            std::uint8_t& target = row[at % rowBytes];
            target = exclusiveOr ? std::uint8_t(target ^ item[i]) : item[i];
        }
        return true;
    }

  private:
    const FrameBitmap& frame_;
    std::int32_t plane_;
    std::uint64_t bytes_;
};

void horizontalPlane(const LinearPlane& plane, DeltaReader in, std::uint32_t itemBytes) {
    std::uint64_t position = 0; // in items
    for (;;) {
        std::uint32_t offset = 0;
        if (!in.u16(offset) || offset == 0xFFFF)
            return;
        if (offset < 0x8000) {
            position += offset;
            const std::uint8_t* item = in.take(itemBytes);
            if (item == nullptr || !plane.put(position * itemBytes, item, itemBytes))
                return;
            continue;
        }
        position += 0xFFFE - offset; // -(offset + 2) of the signed offset
        std::uint32_t count = 0;
        if (!in.u16(count))
            return;
        for (std::uint32_t i = 0; i < count; ++i) {
            ++position;
            const std::uint8_t* item = in.take(itemBytes);
            if (item == nullptr || !plane.put(position * itemBytes, item, itemBytes))
                return;
        }
    }
}

std::int64_t signedField(std::uint32_t value, std::uint32_t width) {
    return width == 4 ? std::int64_t(std::int32_t(value)) : std::int64_t(std::int16_t(value));
}

// One plane of op 4: each (offset, count) pair of the list writes count items from the data
// list, or one item -count times, stepping a row down (or an item right) after each.
void generalPlane(const FrameBitmap& frame, std::int32_t p, DeltaReader offsets, DeltaReader items,
                  const GeneralDeltaForm& form) {
    const LinearPlane plane(frame, p);
    const std::uint32_t width = form.longItems ? 4 : 2;
    const std::uint32_t field = form.longOffsets ? 4 : 2;
    const std::uint32_t end = form.longOffsets ? 0xFFFFFFFFu : 0xFFFFu;
    const std::uint64_t step = form.vertical ? std::uint64_t(frame.planeRowBytes) : width;
    for (;;) {
        std::uint32_t offset = 0, rawCount = 0;
        if (!offsets.field(field, offset) || offset == end || !offsets.field(field, rawCount))
            return;
        std::uint64_t byte = std::uint64_t(offset) * width;
        const std::int64_t count = signedField(rawCount, field);
        if (count < 0 && !form.runLength)
            return;
        if (count < 0) {
            const std::uint8_t* item = items.take(width);
            if (item == nullptr)
                return;
            for (std::int64_t i = 0; i < -count && plane.put(byte, item, width, form.exclusiveOr);
                 ++i)
                byte += step;
            continue;
        }
        if (std::uint64_t(count) * width > items.left())
            return;
        for (std::int64_t i = 0; i < count; ++i, byte += step)
            plane.put(byte, items.take(width), width, form.exclusiveOr);
    }
}

// ByteRun1 bytes one at a time: literals and repeats, the no-op -128 passed over.
class RunBytes {
  public:
    explicit RunBytes(DeltaSpan span) : in_(span, 0) {}
    bool next(std::uint8_t& byte) {
        while (left_ == 0) {
            std::uint32_t control = 0;
            if (!in_.u8(control))
                return false;
            if (control == 0x80)
                continue;
            repeat_ = control > 0x80;
            left_ = repeat_ ? 257 - control : control + 1;
            if (repeat_ && !in_.u8(value_))
                return false;
        }
        --left_;
        if (repeat_) {
            byte = std::uint8_t(value_);
            return true;
        }
        std::uint32_t literal = 0;
        if (!in_.u8(literal))
            return false;
        byte = std::uint8_t(literal);
        return true;
    }

  private:
    DeltaReader in_;
    std::uint32_t left_ = 0;
    std::uint32_t value_ = 0;
    bool repeat_ = false;
};

// Eight pixels from `x` on, row `y` of plane `p`, XORed with the bits of `byte`; those outside
// the frame are dropped.
void xorPixels(const FrameBitmap& frame, std::int32_t p, std::int64_t x, std::int64_t y,
               std::uint8_t byte) {
    if (byte == 0 || y < 0 || y >= frame.height || p >= frame.planes)
        return;
    std::uint8_t* row = frame.planeRow(p, std::int32_t(y));
    for (int k = 0; k < 8; ++k) {
        const std::int64_t pixel = x + k;
        if ((byte & (0x80 >> k)) != 0 && pixel >= 0 && pixel < frame.width)
            row[pixel >> 3] = std::uint8_t(row[pixel >> 3] ^ (0x80 >> (pixel & 7)));
    }
}

} // namespace

void applyHorizontalDelta(const FrameBitmap& frame, DeltaSpan delta, std::uint32_t itemBytes) {
    for (std::int32_t p = 0; p < frame.planes && p < 8; ++p)
        if (const std::uint32_t at = deltaPointer(delta, std::uint32_t(p), 32))
            horizontalPlane(LinearPlane(frame, p), DeltaReader(delta, at), itemBytes);
}

GeneralDeltaForm generalDeltaForm(std::uint32_t bits) {
    GeneralDeltaForm form;
    form.longItems = (bits & 0x01) != 0;
    form.exclusiveOr = (bits & 0x02) != 0;
    form.sharedList = (bits & 0x04) != 0;
    form.runLength = (bits & 0x08) != 0;
    form.vertical = (bits & 0x10) != 0;
    form.longOffsets = (bits & 0x20) != 0;
    return form;
}

void applyGeneralDelta(const FrameBitmap& frame, DeltaSpan delta, const GeneralDeltaForm& form) {
    // The pointers count 16-bit words, as the sample routine reads them.
    for (std::int32_t p = 0; p < frame.planes && p < 8; ++p) {
        const std::uint32_t data = deltaPointer(delta, std::uint32_t(p), 64, 2);
        const std::uint32_t list =
            deltaPointer(delta, form.sharedList ? 8 : std::uint32_t(p) + 8, 64, 2);
        if (data != 0 && list != 0)
            generalPlane(frame, p, DeltaReader(delta, list), DeltaReader(delta, data), form);
    }
}

void applyXorBody(const FrameBitmap& frame, DeltaSpan body, const DeltaRectangle& rectangle) {
    std::int32_t present[8];
    std::int32_t planes = 0;
    for (std::int32_t p = 0; p < 8; ++p)
        if ((rectangle.planeMask & (1u << p)) != 0)
            present[planes++] = p;
    const std::int64_t rowBytes = (std::int64_t(rectangle.width) + 15) / 16 * 2;
    RunBytes in(body);
    // Every byte comes from the body, so its end bounds the loops.
    for (std::int64_t r = 0; r < rectangle.height; ++r)
        for (std::int32_t q = 0; q < planes; ++q)
            for (std::int64_t j = 0; j < rowBytes; ++j) {
                std::uint8_t byte = 0;
                if (!in.next(byte))
                    return;
                xorPixels(frame, present[q], rectangle.x + 8 * j, rectangle.y + r, byte);
            }
}
