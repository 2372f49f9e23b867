// The pixel data of one chunk, read in order through the window and never past the chunk's
// end. Data that runs out inside the file is bad data; a file that ends, or a host that stops
// loading, is a read error.
#pragma once

#include <cstdint>

#include "base/Result.h"
#include "iff/InputWindow.h"
#include "iff/PictureCommon.h"

class ChunkStream {
  public:
    ChunkStream(InputWindow& window, const ChunkPlace& chunk)
        : window_(window), end_(std::uint64_t(chunk.offset) + chunk.size) {}

    // Makes `count` bytes at the read position valid, asking the host only for what is missing.
    Result need(std::uint32_t count) {
        if (std::uint64_t(window_.readOffset()) + count > end_)
            return Result::inRow(IDP_ERR_BAD_DATA,
                                 "the pixel data runs past the end of its chunk at row %d of %d");
        if (!window_.ensureAvailable(count))
            return Result::inRow(IDP_ERR_READ, "the pixel data ends at row %d of %d");
        return kOk;
    }
    const std::uint8_t* data() const { return window_.atReadPos(); }
    // Steps over `count` bytes that `need` has just made valid, or that `ready` counts.
    void take(std::uint32_t count) { window_.advance(count); }

    // Bytes from the read position on that the host has already declared valid and that lie
    // inside the chunk: they may be read at `data()` without asking.
    std::uint32_t ready() const {
        std::uint64_t valid = window_.grantedEnd();
        if (end_ < valid)
            valid = end_;
        const std::uint64_t at = window_.readOffset();
        return valid > at ? std::uint32_t(valid - at) : 0;
    }

  private:
    InputWindow& window_;
    std::uint64_t end_;
};
