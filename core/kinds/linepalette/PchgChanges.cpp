/*
 * Replays a chunk's palette changes onto a caller's 256 colours as the rows advance. PchgPayload
 * serves the bytes after the header one at a time, plain or Huffman-decoded, and PchgChanges keeps
 * two such streams over the same bytes: one walks the line mask, the other the records behind it.
 * start must come first, and the chunk's bytes must stay in place afterwards, since the streams
 * only point into them. applyThrough then moves both streams forward only, so rows must be asked
 * for in ascending order with the same colour array, which accumulates the changes.
 */
#include "kinds/linepalette/PchgChanges.h"

#include "decode/Palette.h"
#include "iff/ByteOrder.h"

namespace {

constexpr std::uint32_t kHeaderBytes = 20;
constexpr std::uint32_t kHuffmanHeaderBytes = 8; // tree size, then payload size

} // namespace

void PchgPayload::startPlain(const std::uint8_t* bytes, std::uint32_t size) {
    *this = PchgPayload{};
    bytes_ = bytes;
    size_ = size;
}

void PchgPayload::startHuffman(const std::uint8_t* tree, std::uint32_t treeWords,
                               const std::uint8_t* code, std::uint32_t codeBytes,
                               std::uint32_t size) {
    *this = PchgPayload{};
    bytes_ = code;
    size_ = size;
    tree_ = tree;
    treeWords_ = treeWords;
    // Widened before multiplying, because a bit count can exceed 32 bits.
    codeBits_ = std::uint64_t(codeBytes) * 8;
}

// A node's word is its 1-child: a byte value, or how many bytes back the child node lies. Its
// 0-child is the word before it: a byte value with 0x100 set, or else the child node itself.
bool PchgPayload::decode(std::uint8_t& value) {
    // The root is the last word, so the tree needs at least one; start refuses a tree under 2
    // bytes. With the words 0x0141, 0x0042, a 1 bit yields 0x42 and a 0 bit steps back to yield
    // 0x41.
    std::uint32_t node = treeWords_ - 1;
    while (nextBit_ < codeBits_) {
        const bool one = ((bytes_[nextBit_ >> 3] << (nextBit_ & 7)) & 0x80) != 0;
        ++nextBit_;
        if (one) {
            const int word = std::int16_t(readBe16(tree_ + 2 * std::size_t(node)));
            if (word >= 0) {
                value = std::uint8_t(word);
                return true;
            }
            // The distance is a negative count of bytes, halved into words: -6 goes back 3 nodes.
            // A step larger than node would land before the tree.
            const auto back = std::uint32_t(-(word / 2));
            if (back > node)
                return false;
            node -= back;
        } else {
            if (node == 0)
                return false;
            --node;
            const int word = std::int16_t(readBe16(tree_ + 2 * std::size_t(node)));
            if (word >= 0 && (word & 0x100) != 0) {
                value = std::uint8_t(word);
                return true;
            }
        }
    }
    return false;
}

bool PchgPayload::next(std::uint8_t& value) {
    // For a plain payload this also bounds bytes_; for a code it ends the stream at the declared
    // size, whatever bits remain.
    if (produced_ >= size_)
        return false;
    if (tree_ != nullptr) {
        if (!decode(value))
            return false;
    } else {
        value = bytes_[produced_];
    }
    ++produced_;
    return true;
}

bool PchgPayload::read(std::uint8_t* out, std::uint32_t count) {
    for (std::uint32_t i = 0; i < count; ++i)
        if (!next(out[i]))
            return false;
    return true;
}

bool PchgPayload::skip(std::uint32_t count) {
    if (tree_ == nullptr) {
        // Subtracting cannot wrap, as produced_ never passes size_, whereas adding count to
        // produced_ could.
        if (count > size_ - produced_)
            return false;
        produced_ += count;
        return true;
    }
    std::uint8_t skipped;
    // Codes vary in length, so the bits of skipped bytes can only be found by decoding them.
    for (std::uint32_t i = 0; i < count; ++i)
        if (!next(skipped))
            return false;
    return true;
}

Result PchgChanges::start(const std::uint8_t* chunk, std::uint32_t size, const PchgHeader& header) {
    header_ = header;
    linesDone_ = 0;
    maskByte_ = 0;
    if (size < kHeaderBytes)
        return {IDP_ERR_BAD_DATA, "PCHG holds %d bytes, fewer than %d", std::int32_t(size),
                std::int32_t(kHeaderBytes)};
    const std::uint8_t* payload = chunk + kHeaderBytes;
    const std::uint32_t payloadBytes = size - kHeaderBytes;
    if (!header.huffman) {
        mask_.startPlain(payload, payloadBytes);
    } else {
        if (payloadBytes < kHuffmanHeaderBytes)
            return {IDP_ERR_BAD_DATA, "PCHG's Huffman header is cut short"};
        const std::uint32_t treeBytes = readBe32(payload);
        const std::uint32_t room = payloadBytes - kHuffmanHeaderBytes;
        // Keeps the root lookup and the subtraction for the code's length below from wrapping.
        if (treeBytes < 2 || treeBytes > room)
            return {IDP_ERR_BAD_DATA, "PCHG's Huffman tree of %d bytes does not fit the chunk",
                    std::int32_t(treeBytes)};
        const std::uint8_t* tree = payload + kHuffmanHeaderBytes;
        mask_.startHuffman(tree, treeBytes / 2, tree + treeBytes, room - treeBytes,
                           readBe32(payload + 4));
    }
    // The records follow the whole mask: one bit a line, in 32-bit words.
    records_ = mask_;
    // Rounded up to whole words: 33 lines take 8 bytes, though applyThrough reads only the first
    // 5.
    const auto maskBytes = (std::uint32_t(header.lineCount) + 31) / 32 * 4;
    // Only the copy moves past the mask; mask_ stays at its start, with its own read position and
    // bit position.
    if (!records_.skip(maskBytes))
        return {IDP_ERR_BAD_DATA, "PCHG's line mask for %d lines does not fit the chunk",
                std::int32_t(header.lineCount)};
    return kOk;
}

Result PchgChanges::applyThrough(std::int32_t row, std::uint32_t (&colours)[256]) {
    while (linesDone_ < header_.lineCount && header_.startLine + linesDone_ <= row) {
        // Taken before linesDone_ advances; a new mask byte is fetched every eighth line, and its
        // top bit is the earliest line.
        const int bit = linesDone_ % 8;
        if (bit == 0 && !mask_.read(&maskByte_, 1))
            return Result::inRow(IDP_ERR_BAD_DATA, "PCHG's line mask ends at row %d of %d");
        ++linesDone_;
        if (((maskByte_ << bit) & 0x80) != 0 && !applyRecord(colours))
            return Result::inRow(IDP_ERR_BAD_DATA, "PCHG's changes end at row %d of %d");
    }
    return kOk;
}

// 12-bit records: the counts of changes to registers 0-15 and 16-31, then a word each, the
// register in the top four bits. 32-bit records: a count, then register, alpha, red, blue,
// green for each. Registers past the 256 kept are passed over.
bool PchgChanges::applyRecord(std::uint32_t (&colours)[256]) {
    std::uint8_t counts[2];
    if (!records_.read(counts, 2))
        return false;
    if (!header_.wideRecords) {
        const unsigned changes = counts[0] + counts[1];
        for (unsigned i = 0; i < changes; ++i) {
            std::uint8_t change[2];
            if (!records_.read(change, 2))
                return false;
            const unsigned word = readBe16(change);
            // With counts of 1 and 2, the top digit 3 means register 3 in the first word and 19 in
            // the next two. The highest result is 31, so no range check is needed.
            const unsigned reg = (word >> 12) + (i < counts[0] ? 0u : 16u);
            colours[reg] = fourBitColour(word);
        }
        return true;
    }
    // The same two bytes form a single 16-bit count here.
    const unsigned changes = readBe16(counts);
    for (unsigned i = 0; i < changes; ++i) {
        std::uint8_t change[6];
        if (!records_.read(change, 6))
            return false;
        const unsigned reg = readBe16(change);
        // All six bytes are consumed before this test, so a skipped register leaves the stream
        // aligned. Bytes 00 05 FF 10 30 20 set register 5 to 0x102030, dropping the alpha FF.
        if (reg < 256)
            colours[reg] =
                std::uint32_t(change[3]) << 16 | std::uint32_t(change[5]) << 8 | change[4];
    }
    return true;
}
