// The PNG chunks iffconvert writes besides the pixels: pHYs, text (tEXt, or iTXt for text
// Latin-1 cannot hold), the XMP packet, eXIf and iCCP.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/ChunkSummary.h"
#include "common/PixelShape.h"

namespace convert {

struct PngChunk {
    std::string type; // four letters
    std::vector<std::uint8_t> data;
};

// The chunks for a picture's shape and what it says about itself, in the order they go.
std::vector<PngChunk> describingChunks(const std::optional<host::PhysicalPixels>& pixels,
                                       const host::Metadata& metadata);

} // namespace convert
