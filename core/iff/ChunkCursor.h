// The child chunks of a group, or of a chunk that holds chunks, one after another: each child's
// header made valid through the window and the place of the next child worked out, padding
// included, in arithmetic that cannot wrap.
#pragma once

#include <cstdint>

#include "base/Result.h"
#include "iff/ByteOrder.h"
#include "iff/Chunks.h"
#include "iff/InputWindow.h"

struct ChildChunk {
    const std::uint8_t* header; // the eight header bytes: id, then the size
    std::uint64_t offset;       // of the header in the file
    std::uint32_t size;         // of the data, the padding not included
    std::uint64_t dataStart;
    bool is(const char (&id)[5]) const { return isId(header, id); }
};

class ChunkCursor {
  public:
    // Children from `first` up to `end`, their data padded to a multiple of `alignment`.
    ChunkCursor(InputWindow& window, std::uint64_t first, std::uint64_t end,
                std::uint32_t alignment = 2)
        : window_(window), at_(first), end_(end), alignment_(alignment) {}

    // Whether a whole child header lies before the end.
    bool headerFits() const { return at_ <= end_ && end_ - at_ >= 8; }
    std::uint64_t offset() const { return at_; }

    // Makes the next child's header valid and reads it, moving on past the child and its
    // padding; false when the window cannot make the header valid.
    bool next(ChildChunk& child) {
        const std::uint8_t* header = window_.grant(at_, 8);
        if (header == nullptr)
            return false;
        child = {header, at_, readBe32(header + 4), at_ + 8};
        at_ = child.dataStart + storedLength(child.size, alignment_);
        return true;
    }

    // Whether the child's data lies inside the end.
    bool holds(const ChildChunk& child) const {
        return child.dataStart <= end_ && child.size <= end_ - child.dataStart;
    }

    // The child as the chunk readers take it, the read position on its first data byte.
    Chunk chunkOf(const ChildChunk& child) const {
        return {child.size, std::uint32_t(child.dataStart), alignment_};
    }

  private:
    InputWindow& window_;
    std::uint64_t at_;
    std::uint64_t end_;
    std::uint32_t alignment_;
};
