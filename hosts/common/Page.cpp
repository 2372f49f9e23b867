/*
 * Keeps a picture as one packed DIB in dib_, with the width, height, bit count and colour count
 * held beside it for finding rows and colours. The page is filled either by adopt, which checks
 * and copies a finished block, or by allocate, which writes a header and leaves zeroed rows for
 * the caller to fill. Both rely on the sizes from dibBytes, and the pixel accessors rely on the
 * geometry those two set.
 */
#include "common/Page.h"

#include <cstring>
#include <limits>

namespace host {

namespace {

// Built byte by byte, so neither the block's alignment nor the machine's byte order matters.
std::uint32_t le32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}
void putLe32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = std::uint8_t(v >> (8 * i));
}

bool knownBitCount(std::uint32_t bits) {
    return bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 24 || bits == 32;
}

constexpr std::uint8_t kBlack[4] = {0, 0, 0, 0};

// Rows are padded to whole 32-bit words: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4
// words, 16 bytes. The 64-bit product cannot overflow for the widths and bit counts dibBytes lets
// through.
std::uint64_t wideStride(std::int32_t width, std::uint32_t bits) {
    return (std::uint64_t(width) * bits + 31) / 32 * 4;
}

} // namespace

std::uint32_t Page::strideOf(std::int32_t width, std::uint32_t bits) {
    return std::uint32_t(wideStride(width, bits));
}

// For 320 x 200 at 8 bits with 256 colours: 40 + 1024 + 64000 = 65064 bytes. The limits on the
// first line keep even the largest product within 64 bits, so the size can be compared after it is
// computed.
std::uint64_t Page::dibBytes(std::int32_t width, std::int32_t height, std::uint32_t bits,
                             std::uint32_t colours) {
    if (width < 0 || height < 0 || bits > 32 || colours > 256)
        return 0;
    const std::uint64_t stride = wideStride(width, bits);
    const std::uint64_t bytes =
        kHeaderBytes + 4 * std::uint64_t(colours) + stride * std::uint64_t(height);
    // The stride must fit the 32 bits strideOf returns, and the total must stay within half the
    // address range.
    return stride <= 0xFFFFFFFFu && bytes <= std::numeric_limits<std::size_t>::max() / 2 ? bytes
                                                                                         : 0;
}

std::string Page::checkGeometry(std::int32_t width, std::int32_t height, std::uint32_t bits,
                                std::uint32_t colours) {
    if (width <= 0 || height <= 0)
        return "the picture has no pixels (" + std::to_string(width) + " x " +
               std::to_string(height) + ")";
    if (!knownBitCount(bits))
        return "the plug-in delivered " + std::to_string(bits) + "-bit pixels";
    if (colours > 256)
        return "the plug-in delivered " + std::to_string(colours) + " colours";
    if (dibBytes(width, height, bits, colours) == 0)
        return "the picture is too large to hold in memory";
    return {};
}

// Geometry must have passed checkGeometry: dibBytes gives 0 for sizes it refuses, which would
// leave no room for the header written below.
void Page::allocate(std::int32_t width, std::int32_t height, std::uint32_t bits,
                    std::uint32_t colours, const std::uint8_t* palette) {
    width_ = width;
    height_ = height;
    bits_ = bits;
    colours_ = colours;
    rowsDecoded = 0;
    alphaKind = 0;
    alpha.clear();
    // Header fields not set below stay 0, compression among them, and rows not yet decoded read as
    // zero.
    dib_.assign(std::size_t(dibBytes(width, height, bits, colours)), 0);
    std::uint8_t* h = dib_.data();
    putLe32(h, kHeaderBytes);
    putLe32(h + 4, std::uint32_t(width));
    putLe32(h + 8, std::uint32_t(height));
    // One plane in the low 16 bits, the bit count in the high ones: 8 bits gives 0x00080001.
    putLe32(h + 12, 1 | bits << 16);
    putLe32(h + 32, colours);
    if (palette != nullptr && colours != 0)
        std::memcpy(h + kHeaderBytes, palette, 4 * std::size_t(colours));
}

// Everything is checked before a member changes, so a refused block leaves the page as it was.
std::string Page::adopt(const std::uint8_t* dib, std::uint64_t size) {
    if (size < kHeaderBytes || le32(dib) != kHeaderBytes)
        return "the plug-in delivered a bitmap without its header";
    const auto width = std::int32_t(le32(dib + 4));
    // A top-down DIB stores a negative height, which checkGeometry then refuses.
    const auto height = std::int32_t(le32(dib + 8));
    const std::uint32_t bits = le32(dib + 12) >> 16;
    const std::uint32_t colours = le32(dib + 32);
    const std::uint32_t compression = le32(dib + 16);
    std::string problem = compression != 0 ? "the plug-in delivered a compressed bitmap"
                                           : checkGeometry(width, height, bits, colours);
    if (problem.empty() && dibBytes(width, height, bits, colours) > size)
        problem = "the plug-in delivered a bitmap shorter than its header says";
    if (!problem.empty())
        return problem;
    width_ = width;
    height_ = height;
    bits_ = bits;
    colours_ = colours;
    // Bytes beyond the computed size are dropped.
    dib_.assign(dib, dib + dibBytes(width, height, bits, colours));
    rowsDecoded = height;
    return {};
}

// Needs the page's size to be set already; allocate clears alpha, so it has to come first.
void Page::allocateAlpha(std::int32_t kind) {
    alphaKind = kind;
    alpha.assign(std::size_t(width_) * std::size_t(height_), 0xFF);
}

const std::uint8_t* Page::colour(std::uint32_t index) const {
    return index < colours_ ? dib_.data() + kHeaderBytes + 4 * std::size_t(index) : kBlack;
}

void Page::setColours(const std::uint8_t* entries) {
    if (colours_ != 0)
        std::memcpy(dib_.data() + kHeaderBytes, entries, 4 * std::size_t(colours_));
}

// The leftmost pixel sits in the highest bits. At 4 bits, x = 3 starts at bit 12: byte 1, shift 8
// - 4 - 4 = 0, the low half. `bits` must be 1, 2, 4 or 8, so that no pixel crosses a byte.
std::uint32_t Page::indexAt(const std::uint8_t* row, std::int32_t x, std::uint32_t bits) {
    const std::uint64_t bit = std::uint64_t(x) * bits;
    const std::uint32_t byte = row[bit / 8];
    const std::uint32_t shift = 8 - bits - std::uint32_t(bit % 8);
    return (byte >> shift) & ((1u << bits) - 1);
}

void Page::setIndex(std::uint8_t* row, std::int32_t x, std::uint32_t bits, std::uint32_t index) {
    const std::uint64_t bit = std::uint64_t(x) * bits;
    const std::uint32_t shift = 8 - bits - std::uint32_t(bit % 8);
    // Protects the neighbouring pixels and trims an index too large: at 2 bits, x = 1 has mask
    // 0x30, and index 5 is stored as 1.
    const std::uint32_t mask = ((1u << bits) - 1) << shift;
    row[bit / 8] = std::uint8_t((row[bit / 8] & ~mask) | ((index << shift) & mask));
}

void Page::rowAsBgrx(std::int32_t y, std::uint8_t* out) const {
    const std::uint8_t* in = row(y);
    for (std::int32_t x = 0; x < width_; ++x, out += 4) {
        // An index past the table gives black instead of reading into the pixels.
        const std::uint8_t* bgr = indexed()     ? colour(indexAt(in, x, bits_))
                                  : bits_ == 24 ? in + 3 * std::size_t(x)
                                                : in + 4 * std::size_t(x);
        out[0] = bgr[0];
        out[1] = bgr[1];
        out[2] = bgr[2];
        out[3] = 0;
    }
}

} // namespace host
