// The decoder's window onto the host's buffer: the file as far as the host has declared it valid,
// and the read position. Every read of the file goes through it; it never copies the file.
#pragma once

#include <cstdint>

#include "boundary/Records.h"

enum class SeekOrigin : std::int32_t { FromStart = 0, FromCurrent = 1, FromEnd = 2 };

class InputWindow {
  public:
    explicit InputWindow(const StreamSource& host) : source(host), readPos(host.data) {}

    // Makes `count` bytes at the read position valid, asking the host only for bytes beyond
    // those it has already declared valid.
    bool ensureAvailable(std::uint32_t count) {
        const std::uint64_t end = std::uint64_t(readOffset()) + count;
        return (end <= available && end <= source.fileSize) || requestFromHost(end);
    }

    // Makes bytes [offset, offset + count) of the file valid, wherever the read position is.
    // Answers where they start, or null when they lie outside the file or the host refuses.
    const std::uint8_t* grant(std::uint64_t offset, std::uint64_t count) {
        if (!inFile(offset, count))
            return nullptr;
        const std::uint64_t end = offset + count;
        if (end > available && !requestFromHost(end))
            return nullptr;
        return source.data + offset;
    }

    // Moves the read position within the file, never to or beyond its end.
    bool seek(std::int32_t offset, SeekOrigin origin);
    // Moves the read position to `offset`, which must lie before the file's end; asks nothing.
    bool skipTo(std::uint64_t offset);
    // Puts the read position back on a place already reached, such as the first stored row.
    void rewindTo(std::uint32_t offset) { readPos = source.data + offset; }

    std::uint32_t readOffset() const { return std::uint32_t(readPos - source.data); }
    // Steps over `count` bytes that ensureAvailable has just made valid.
    void advance(std::uint32_t count) { readPos += count; }

    // Whether [offset, offset + count) lies inside the file, in arithmetic that cannot wrap.
    bool inFile(std::uint64_t offset, std::uint64_t count) const {
        return offset <= source.fileSize && count <= source.fileSize - offset;
    }
    // Whether [offset, offset + count) is inside the file and already declared valid.
    bool isGranted(std::uint64_t offset, std::uint64_t count) const {
        return inFile(offset, count) && offset + count <= available;
    }

    StreamSource source;
    const std::uint8_t* readPos;
    std::uint32_t available = 0;

  private:
    bool requestFromHost(std::uint64_t end);
};
