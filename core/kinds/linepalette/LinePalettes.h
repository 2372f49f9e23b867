// What the chunks that give some rows a palette of their own say, and which of them the rows use.
#pragma once

#include <cstdint>

#include "iff/PictureCommon.h"

// The chunks, in the order a picture uses them when it holds several.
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
