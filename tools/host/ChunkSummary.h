// The host's own reading of an IFF file, independent of the plug-in: the group, every chunk in
// order (nested groups followed by their contents), the bitmap and tile headers, the colour map
// size and display mode when present, and the first thing found wrong with the layout. Generic:
// it knows no picture kind, so new kinds need nothing here. Every length and offset is checked
// against the bytes present.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace host {

struct ChunkEntry {
    std::string id;       // four characters, '?' for a byte that is not printable
    std::string type;     // a group's type ("TBMP" for FOR4 TBMP), empty for other chunks
    std::uint64_t offset; // of the chunk header in the file
    std::uint32_t size;   // as the header gives it
    int depth;            // 0 for the chunks of the outermost group
};

// BMHD, 20 bytes.
struct BitmapHeader {
    std::uint16_t width, height;
    std::int16_t x, y;
    std::uint8_t planes, masking, compression, flags;
    std::uint16_t transparentColour;
    std::uint8_t xAspect, yAspect;
    std::int16_t pageWidth, pageHeight;
};

// TBHD of Maya pictures, 24 or 32 bytes.
struct TileHeader {
    std::uint32_t width, height;
    std::uint16_t aspectNumerator, aspectDenominator;
    std::uint32_t flags;
    std::uint16_t bytesPerChannel, tiles;
    std::uint32_t compression;
};

struct IffSummary {
    std::uint64_t fileSize = 0;
    bool iff = false;      // begins with an IFF group
    std::string looksLike; // for other files, the kind their first bytes suggest, or empty
    std::string group;     // "FORM", "FOR4", "LIST", "CAT " ...
    std::string type;      // the group's type, "ILBM", "PBM " ...
    std::uint32_t declaredSize = 0;
    std::uint64_t trailingBytes = 0; // after the end the group header declares
    std::vector<ChunkEntry> chunks;
    bool chunksCapped = false;        // more chunks than kMaxChunks; the rest are not listed
    std::optional<BitmapHeader> bmhd; // the first of each, in file order
    std::optional<TileHeader> tbhd;
    std::optional<std::uint32_t> camg;
    std::optional<std::uint32_t> cmapColours; // whole triples in the CMAP chunk
    std::string
        problem; // the first inconsistency, in words ("the file ends inside the BODY chunk, ...")

    // The group type without its padding spaces: "PBM".
    std::string kind() const;
};

constexpr std::size_t kMaxChunks = 100000;

IffSummary summarize(const std::uint8_t* data, std::size_t size);

// Names of BMHD fields, for people: "ByteRun1", "mask plane", "HAM", ...
std::string compressionName(std::uint8_t compression);
std::string maskingName(std::uint8_t masking);
std::string tileCompressionName(std::uint32_t compression);
// The display-mode flags of a CAMG word that matter for a picture, in order ("HAM", "EHB").
std::vector<std::string> displayModes(std::uint32_t camg);

} // namespace host
