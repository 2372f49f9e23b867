// What the header walk found: a description of the picture, not decode state. The host's
// answers and the decode plan are both computed from it.
#pragma once

#include <cstdint>

#include "quorvane/Records.h"

enum class GroupType : std::int32_t { Ilbm, Pbm, Cimg, Rgbn, Rgb8, Deep, Tvpp, Acbm, Rgfx, Imag };

enum class HamMode : std::int32_t { None = 0, Ham6 = 1, Ham8 = 2, Ham5 = 3, Ham7 = 4 };

// A chunk's data in the file: where it starts and how many bytes its size field gives.
struct ChunkPlace {
    std::uint32_t offset = 0;
    std::uint32_t size = 0;
    bool found = false;
};

// One element of a DEEP pixel as DPEL lists it: what it holds and how many bits it takes.
struct DeepElement {
    std::uint16_t type = 0; // 1 red, 2 green, 3 blue, 4 alpha, 17 premultiplied alpha, ...
    std::uint16_t depth = 0;
};

// What the chunks of a DEEP or TVPaint picture say beyond the size DGBL and DLOC give.
struct DeepHeader {
    std::int32_t compression = 0; // as DGBL gives it: 0 none, 1 run-length, 5 TVDC
    static constexpr std::uint32_t kMaxElements = 8;
    bool elementsFound = false;     // a DPEL chunk that fits its size was read
    std::uint32_t elementCount = 0; // as DPEL says; only the first kMaxElements are kept
    DeepElement elements[kMaxElements];
    bool located = false; // a DLOC chunk gave the size of the pixel data, overriding DGBL's
    std::int32_t locatedWidth = 0, locatedHeight = 0;
    bool deltasFound = false;      // a TVDC chunk of at least 32 bytes was read
    std::uint16_t deltas[16] = {}; // the TVDC table: 0 starts a repeat, others add their low byte
};

// What a TBHD says about a tiled (Maya) picture beyond its size.
struct TileHeader {
    bool described = false;              // a TBHD chunk described the picture
    std::int32_t compression = 0;        // 0 raw tiles, 1 run-length
    std::uint32_t width = 0, height = 0; // as the TBHD gives them
    std::uint32_t flags = 0;             // 0x1 RGB, 0x2 alpha, 0x4 Z buffer
    std::int32_t sampleBytes = 1;        // bytes of one channel sample: 1 or 2
    std::uint32_t count = 0;             // RGBA tiles, modulo 65536 as some writers store it
};

// Chunks that give some rows a palette of their own, in the order a picture uses them when it
// holds several.
enum class LinePaletteKind : std::int32_t { None, Pchg, Rast, Sham, Ctbl, Beam };
constexpr int kLinePaletteKinds = 6;

// What decoding needs of a PCHG chunk's 20-byte header.
struct PchgHeader {
    bool huffman = false;     // compression 1
    bool wideRecords = false; // 32-bit records (8 bits a component), not 12-bit ones
    std::int32_t startLine = 0;
    std::int32_t lineCount = 0;
};

// The per-line palette chunks met before the pixel data (the first of each kind) and the one
// the rows use; with one, an indexed picture is described as 24-bit colour.
struct LinePalettes {
    ChunkPlace found[kLinePaletteKinds];
    PchgHeader pchg;
    LinePaletteKind used = LinePaletteKind::None;
    // A RAST may follow the pixel data: the rows look for it once those bytes have arrived.
    bool lateRast = false;
    const ChunkPlace& chunk() const { return found[int(used)]; }
};

// FORM RGFX: what its RGHD says about the stored pixels.
struct RgfxHeader {
    bool described = false;        // an RGHD was read
    std::uint32_t bitmapType = 0;  // the pixel type, without the two alpha flags
    std::uint32_t compression = 0; // 0 none, 1 XPK, 2 zlib
    std::uint32_t alphaFlags = 0;  // bitmapType's top bits: 1 HasAlpha, 2 HasInvAlpha
};

// FORM IMAG (CD-i): its IHDR and the per-row start values of a delta-YUV picture.
struct CdiHeader {
    bool described = false; // an IHDR was read
    std::int32_t model = 0; // 3 DYUV, 4 CLUT8, 5 CLUT7, 6 CLUT4, 8 RL7, ...
    std::int32_t depth = 0; // bits per stored pixel
    std::int32_t lineSize = 0;
    std::int32_t dyuvKind = 0; // 0: one start value for all rows, 1: one per row (YUVS)
    std::uint8_t startY = 0, startU = 0, startV = 0;
    ChunkPlace yuvs; // found before the pixel data; a decode may still find it after them
};

// The display mode word of a CAMG chunk, and the modes the decoder reads from it.
struct ViewMode {
    ViewMode() = default;
    explicit ViewMode(std::uint32_t camg)
        : word(camg), lace((camg & 0x4) != 0), halfBrite((camg & 0x80) != 0),
          ham((camg & 0x800) != 0) {}
    std::uint32_t word = 0;
    bool lace = false;      // interlaced: two rows share a line's palette
    bool halfBrite = false; // Extra-Half-Brite
    bool ham = false;       // hold-and-modify
};

// How the planes of a bitplane picture hold colour where they are neither an index of up to 8
// bits nor 24/32 planes of 8-bit or 48/64 of 16-bit true colour.
enum class WidePlanes : std::int32_t {
    None,
    Direct, // red, green, blue of componentBits each, every component lowest plane first
    Mapped, // 9 to 16 planes: an index into a colour map of up to 65536 entries
    Grey,   // 9 to 16 planes without a colour map: a grey level
};

// A CMYK chunk's entries in the host's buffer: cyan, magenta, yellow and black ink, a byte each.
struct CmykMap {
    const std::uint8_t* data = nullptr;
    std::uint32_t count = 0;
};

// What a bitmap header (BMHD) and CAMG say of a bitplane or chunky picture.
struct BitmapHeader {
    std::int32_t planes = 0;      // the plane count, the mask plane not included
    std::int32_t masking = 0;     // 0 none, 1 mask plane, 2 transparent colour, 3 lasso
    std::int32_t compression = 0; // 0 none, 1 ByteRun1, 2 vertical runs (VDAT), 4 run records
    std::int32_t transparentColour = 0;
    std::int32_t maskPlane = 0;  // 1 when a mask plane follows the colour planes
    std::int32_t bodyPlanes = 0; // stored planes: colour planes plus the mask plane
    // Bitplane true colour: bits of each of red, green, blue (and alpha, never shown): 8 for 24
    // and 32 planes, 16 for 48 and 64; 0 for every other plane count.
    std::int32_t channelBits = 0;
    bool dcolFound = false;        // a DCOL chunk gave the bits of red, green and blue
    std::int32_t dcolBits[3] = {}; // as DCOL gives them
    WidePlanes wide = WidePlanes::None;
    std::int32_t componentBits[3] = {}; // Direct: bits of red, green and blue, 1 to 16 each
    ViewMode viewMode;
    bool modeFound = false; // a CAMG chunk gave the mode word
    HamMode ham = HamMode::None;
    // A CMYK colour map, used when there is no CMAP: its entries converted to RGB triples,
    // which the description's colour map then points at.
    CmykMap cmyk;
    std::uint8_t cmykColours[3 * 256] = {};
};

// The description: what every picture has, then what each family's chunks said.
struct PictureHeader {
    GroupType type = GroupType::Ilbm;
    PageInfo info{};                       // as IDP_GetPageInfo answers it
    std::int32_t xAspect = 0, yAspect = 0; // pixel shape; 0 when unknown

    // The colour map, in the host's buffer (or, converted from CMYK, in the bitmap record):
    // cmapCount of its entries, at most 256, serve every table and register; pictures of 9 to 16
    // planes index all cmapTotal of them.
    std::int32_t cmapCount = 0;
    std::int32_t cmapTotal = 0;
    const std::uint8_t* cmapData = nullptr;
    std::int32_t cmapFirst = 0; // the colour-table entry of the colour map's first triple

    ChunkPlace pixelData;              // the BODY (ABIT, DBOD, RBOD, IDAT), or the tile group
    std::uint32_t pixelDataOffset = 0; // where the first stored row starts
    bool pixelGroup = false;      // the pixel data is a nested group, its first child at the offset
    bool pixelDelta = false;      // an animation's first frame as a delta from a blank picture
    std::uint32_t groupStart = 0; // where the picture's group header lies
    std::uint64_t groupEnd = 0;   // where the picture's group ends, as its size field says
    // Where the chunks being read lie from: a PROP's data, then the group's own. A reader that
    // keeps the first chunk of a kind lets a chunk of a later scope replace one from before it.
    std::uint32_t chunksFrom = 0;
    std::uint32_t fileSize = 0; // the whole file, known before all of it has arrived

    BitmapHeader bitmap; // BMHD and CAMG
    LinePalettes linePalettes;
    TileHeader tiles; // Maya
    DeepHeader deep;  // DEEP and TVPaint; their pixel data is the first DBOD
    RgfxHeader rgfx;
    CdiHeader cdi;
};
