// The decoder's window onto the host's buffer: the file as far as the host has declared it valid,
// and the read position. Every read of the file goes through it; it never copies the file.
#pragma once

#include <cstdint>

#include "quorvane/Records.h"

class InputWindow {
  public:
    explicit InputWindow(const StreamSource& host) : source_(host), readPos_(host.data) {}

    // Makes `count` bytes at the read position valid, asking the host only for bytes beyond
    // those it has already declared valid.
    bool ensureAvailable(std::uint32_t count) {
        const std::uint64_t end = std::uint64_t(readOffset()) + count;
        return (end <= available_ && end <= source_.fileSize) || requestFromHost(end);
    }

    // Makes bytes [offset, offset + count) of the file valid, wherever the read position is.
    // Answers where they start, or null when they lie outside the file or the host refuses.
    const std::uint8_t* grant(std::uint64_t offset, std::uint64_t count) {
        if (!inFile(offset, count))
            return nullptr;
        const std::uint64_t end = offset + count;
        if (end > available_ && !requestFromHost(end))
            return nullptr;
        return source_.data + offset;
    }

    // Moves the read position to `offset`, which must lie before the file's end; asks nothing.
    bool skipTo(std::uint64_t offset);
    // Puts the read position on a place whose bytes have been made valid, such as the first
    // stored row.
    void rewindTo(std::uint32_t offset) { readPos_ = source_.data + offset; }

    // The read position, and the bytes from there on that ensureAvailable has made valid.
    std::uint32_t readOffset() const { return std::uint32_t(readPos_ - source_.data); }
    const std::uint8_t* atReadPos() const { return readPos_; }
    // Steps over `count` bytes that ensureAvailable has just made valid.
    void advance(std::uint32_t count) { readPos_ += count; }

    // Where byte `offset` of the file lies in the host's buffer, valid or not: for a place kept
    // for later, whose bytes are made valid before they are read.
    const std::uint8_t* addressOf(std::uint64_t offset) const { return source_.data + offset; }
    std::uint32_t fileSize() const { return source_.fileSize; }
    // The end of the bytes the host has declared valid, never past the file's end.
    std::uint64_t grantedEnd() const {
        return available_ < source_.fileSize ? available_ : source_.fileSize;
    }

    // Whether [offset, offset + count) lies inside the file, in arithmetic that cannot wrap.
    bool inFile(std::uint64_t offset, std::uint64_t count) const {
        return offset <= source_.fileSize && count <= source_.fileSize - offset;
    }
    // Whether [offset, offset + count) is inside the file and already declared valid.
    bool isGranted(std::uint64_t offset, std::uint64_t count) const {
        return inFile(offset, count) && offset + count <= available_;
    }

  private:
    bool requestFromHost(std::uint64_t end);

    StreamSource source_;
    const std::uint8_t* readPos_;
    std::uint32_t available_ = 0; // written by the host's needBytes
};
