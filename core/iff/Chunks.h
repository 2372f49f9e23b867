// Chunk readers for the header walk. Each reads and checks its own chunk through the window,
// records what it found in the description, and leaves the read position after the chunk.
#pragma once

#include <cstdint>

#include "base/Result.h"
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
inline Result skipChunk(InputWindow& window, const Chunk& chunk) {
    if (!window.skipTo(chunk.dataStart + storedLength(chunk.size, chunk.alignment)))
        return {IDP_ERR_READ, "the chunk at offset %d reaches the end of the file",
                std::int32_t(chunk.dataStart - 8)};
    return kOk;
}

// Makes the chunk's first `count` bytes valid at the read position; IDP_ERR_READ when the file
// or the host cannot give them.
inline Result ensureChunkBytes(InputWindow& window, const Chunk& chunk, std::uint32_t count) {
    if (!window.ensureAvailable(count))
        return {IDP_ERR_READ, "the file ends inside the chunk at offset %d",
                std::int32_t(chunk.dataStart - 8)};
    return kOk;
}

// The same for a chunk that must hold them: IDP_ERR_BAD_DATA, with `tooShort` ("BMHD holds %d
// bytes, fewer than %d") given the chunk's size and `count`, for one that holds fewer.
inline Result readChunkStart(InputWindow& window, const Chunk& chunk, std::uint32_t count,
                             const char* tooShort) {
    if (chunk.size < count)
        return {IDP_ERR_BAD_DATA, tooShort, std::int32_t(chunk.size), std::int32_t(count)};
    return ensureChunkBytes(window, chunk, count);
}

using ChunkReader = Result (*)(InputWindow& window, PictureCommon& header, const Chunk& chunk);
