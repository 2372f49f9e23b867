// Chunk readers for the header walk. Each reads and checks its own chunk through the window,
// records what it found in the description, and leaves the read position after the chunk.
#pragma once

#include <cstdint>

#include "iff/InputWindow.h"
#include "iff/PictureHeader.h"
#include "plugin/ResultCodes.h"

struct Chunk {
    std::uint32_t size;      // from the chunk header; the pad byte of an odd size not included
    std::uint32_t dataStart; // file offset of the first data byte
};

// A chunk's data plus the pad byte that follows an odd size.
inline std::uint64_t storedLength(std::uint32_t size) { return std::uint64_t(size) + (size & 1u); }

// Moves the read position after the chunk (and its pad byte); IDP_ERR_READ past the file's end.
inline IdpResult skipChunk(InputWindow& window, const Chunk& chunk) {
    return window.skipTo(chunk.dataStart + storedLength(chunk.size)) ? IDP_OK : IDP_ERR_READ;
}

using ChunkReader = IdpResult (*)(InputWindow& window, PictureHeader& header, const Chunk& chunk);
