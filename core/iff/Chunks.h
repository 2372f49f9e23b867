// Chunk readers for the header walk. Each reads and checks its own chunk through the window,
// records what it found in the description, and leaves the read position after the chunk.
#pragma once

#include <cstdint>

#include "quorvane/ResultCodes.h"
#include "iff/InputWindow.h"
#include "iff/PictureCommon.h"

struct Chunk {
    std::uint32_t size;          // from the chunk header; the pad bytes not included
    std::uint32_t dataStart;     // file offset of the first data byte
    std::uint32_t alignment = 2; // data is padded to a multiple of this: 2, or 4 in Maya files
};

// A chunk's data plus the pad bytes that make it a multiple of `alignment` (2 or 4).
inline std::uint64_t storedLength(std::uint32_t size, std::uint32_t alignment = 2) {
    return (std::uint64_t(size) + alignment - 1) / alignment * alignment;
}

// Moves the read position after the chunk and its padding; IDP_ERR_READ past the file's end.
inline IdpResult skipChunk(InputWindow& window, const Chunk& chunk) {
    return window.skipTo(chunk.dataStart + storedLength(chunk.size, chunk.alignment))
               ? IDP_OK
               : IDP_ERR_READ;
}

using ChunkReader = IdpResult (*)(InputWindow& window, PictureCommon& header, const Chunk& chunk);
