// The PNG chunks iffconvert adds to what the platform's encoder writes: tRNS, pHYs, text
// (tEXt, or iTXt for text Latin-1 cannot hold), the XMP packet, eXIf and iCCP. Both encoders'
// files get them the same way: their own ancillary chunks are dropped and these put in place.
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

// `file` with the encoder's ancillary chunks replaced by `chunks` and by tRNS when
// `transparency` is not empty; false, with the reason, when `file` is not a PNG file.
bool withChunks(std::vector<std::uint8_t>& file, const std::vector<PngChunk>& chunks,
                const std::vector<std::uint8_t>& transparency, std::string& problem);

} // namespace convert
