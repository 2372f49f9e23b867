// The host's own reading of an IFF file, independent of the plug-in: the group and every chunk
// in order (nested groups followed by their contents); then, of the picture the plug-in decodes
// (the same group, with the same PROP defaults), the header fields the hosts show or write out
// (bitmap and tile headers, pixel shape and resolution, stored depth and compression), the
// colour map size and display mode and what the file says about itself (text, EXIF, XMP, ICC);
// and the first thing found wrong with the layout. Every length and offset is checked against
// the bytes present, and no bytes make it throw.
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

// Two numbers of a header: an aspect (width : height) or dots per inch (x, y).
struct Ratio {
    std::uint32_t x = 0;
    std::uint32_t y = 0;
};

// DGBL and DPEL of DEEP and TVPP pictures.
struct DeepHeader {
    std::uint16_t compression = 0;
    Ratio aspect;
    std::uint32_t elements = 0; // DPEL's element count, 0 without DPEL
    std::uint32_t bits = 0;     // their bits added up
};

// RGHD of SView5 pictures, 52 bytes.
struct RgfxHeader {
    std::uint32_t depth, pixelBits, compression;
    Ratio aspect;
    std::uint32_t bitmapType;
};

// IHDR (and IPAR's aspect) of CD-i pictures.
struct CdiHeader {
    std::uint16_t model, depth;
    std::optional<Ratio> aspect;
};

// What a picture says about itself, text in UTF-8: NAME, AUTH, "(c) ", ANNO (each joined by a
// line break), TEXT, DATE, FVER or VERS; EXIF without its "Exif\0\0" header; XMP0 or XMP1;
// ICCP and ICCN.
struct Metadata {
    std::string title, author, copyright, description, comment, date, software;
    std::vector<std::uint8_t> exif, xmp, icc;
    std::string iccName;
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
    bool chunksCapped = false; // more chunks than kMaxChunks; the rest are not listed
    // The type of the group the plug-in decodes ("ILBM" for a LIST's first ILBM), empty when
    // the plug-in reads none. The fields below come from that group, its PROPs' defaults
    // replaced by its own chunks, or from the outermost FORM when there is none.
    std::string pictureType;
    std::optional<BitmapHeader> bmhd; // the last of each before the pixel data
    std::optional<TileHeader> tbhd;
    std::optional<std::uint32_t> camg;
    std::optional<std::uint32_t> cmapColours; // whole triples in the CMAP chunk
    std::optional<DeepHeader> deep;
    std::optional<RgfxHeader> rgfx;
    std::optional<CdiHeader> cdi;
    bool dpiChunk = false;    // a DPI chunk, whether or not its values are usable
    std::optional<Ratio> dpi; // from DPI when both values are non-zero
    std::optional<Ratio> xbmiDpi;
    std::string linePalettes; // the first per-line palette chunk: "PCHG", "SHAM", "CTBL" ...
    Metadata metadata;
    std::string
        problem; // the first inconsistency, in words ("the file ends inside the BODY chunk, ...")

    // The group type without its padding spaces: "PBM".
    std::string kind() const;
};

constexpr std::size_t kMaxChunks = 100000;

IffSummary summarize(const std::uint8_t* data, std::size_t size);

// The palette entry BMHD names as transparent (masking 2, and masking 3, the lasso), if any.
// Where a host draws no lasso, its colour is transparent wherever it appears.
std::optional<std::uint32_t> transparentIndex(const IffSummary& summary);
// BMHD masking 3: only what a fill from the border reaches through that colour is transparent.
bool lassoMasking(const IffSummary& summary);

// Names of BMHD fields, for people: "ByteRun1", "mask plane", "HAM", ...
std::string compressionName(std::uint8_t compression);
std::string maskingName(std::uint8_t masking);
std::string tileCompressionName(std::uint32_t compression);
std::string deepCompressionName(std::uint16_t compression);
std::string rgfxCompressionName(std::uint32_t compression);
std::string cdiModelName(std::uint16_t model);
// The display-mode flags of a CAMG word that matter for a picture, in order ("HAM", "EHB").
std::vector<std::string> displayModes(std::uint32_t camg);

} // namespace host
