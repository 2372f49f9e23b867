/*
 * Turns a chunk summary into a kind name, a bit depth and a compression text. kindName first
 * settles which type describes the picture, then refines ILBM and ACBM by planes and display mode.
 * The other two functions take the first header present that can answer, in the same order.
 */
#include "common/PictureKind.h"

namespace host {

namespace {

constexpr std::uint32_t kHam = 0x800;
constexpr std::uint32_t kHalfBrite = 0x80;

// ILBM and ACBM by their planes and display mode.
std::string bitmapKind(const IffSummary& s, const std::string& base) {
    // The order of the tests decides the name: line palettes win over HAM, HAM over EHB, and the
    // mode bits over the plane count. With the HAM bit and 8 planes, an ILBM becomes "ILBM HAM8".
    const std::uint32_t planes = s.bmhd ? s.bmhd->planes : 0;
    const std::uint32_t camg = s.camg.value_or(0);
    if (!s.linePalettes.empty())
        return base + " with per-line palettes (" + s.linePalettes + ")";
    if ((camg & kHam) != 0)
        return base + " HAM" + std::to_string(planes);
    if ((camg & kHalfBrite) != 0)
        return base + " EHB";
    if (planes >= 24)
        return base + " true colour";
    return base;
}

// The type of the picture inside a CAT or LIST, else the file's own group type; without spaces.
std::string pictureKind(const IffSummary& s) {
    const bool collection = s.group == "CAT " || s.group == "LIST";
    const std::string& type = collection && !s.pictureType.empty() ? s.pictureType : s.type;
    // Trailing spaces go, so "CAT " becomes "CAT"; a type of nothing but spaces becomes empty.
    const std::size_t last = type.find_last_not_of(' ');
    return last == std::string::npos ? std::string() : type.substr(0, last + 1);
}

} // namespace

std::string kindName(const IffSummary& s) {
    const std::string kind = pictureKind(s);
    // A tbhd header settles the name whatever the group type says.
    if (s.tbhd || kind == "CIMG")
        return "Maya IFF";
    if (kind == "ILBM" || kind == "ACBM")
        return bitmapKind(s, kind);
    if (kind == "IMAG")
        return "CD-i IMAG";
    if (kind == "RGFX")
        return "SView5 RGFX";
    if (kind == "TVPP")
        return "TVPaint (TVPP)";
    if (s.pictureType.empty() && (s.group == "CAT " || s.group == "LIST"))
        return s.group == "CAT " ? "CAT group" : "LIST group";
    return kind;
}

std::uint32_t storedDepth(const IffSummary& s) {
    if (s.bmhd)
        return s.bmhd->planes;
    // A bit count of 0 says nothing, so the later headers get their turn.
    if (s.deep && s.deep->bits != 0)
        return s.deep->bits;
    if (s.rgfx)
        return s.rgfx->pixelBits;
    if (s.cdi)
        return s.cdi->depth;
    // Both low flag bits set means 32 bits, otherwise 24, doubled when bytesPerChannel is not 0:
    // flags 3 with bytesPerChannel 1 gives 64.
    if (s.tbhd)
        return (s.tbhd->flags & 3) == 3 ? 32u * (s.tbhd->bytesPerChannel == 0 ? 1 : 2)
                                        : 24u * (s.tbhd->bytesPerChannel == 0 ? 1 : 2);
    return 0;
}

std::string compressionText(const IffSummary& s) {
    if (s.bmhd)
        return compressionName(s.bmhd->compression);
    if (s.deep)
        return deepCompressionName(s.deep->compression);
    if (s.rgfx)
        return rgfxCompressionName(s.rgfx->compression);
    if (s.cdi)
        return cdiModelName(s.cdi->model);
    if (s.tbhd)
        return tileCompressionName(s.tbhd->compression);
    return {};
}

} // namespace host
