#include "common/ChunkSummary.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace host {

namespace {

constexpr int kMaxDepth = 16;

std::uint32_t be32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}
std::uint16_t be16(const std::uint8_t* p) { return std::uint16_t(p[0] << 8 | p[1]); }

std::string printable(const std::uint8_t* p) {
    std::string text(4, '?');
    for (int i = 0; i < 4; ++i)
        if (p[i] >= 0x20 && p[i] < 0x7F)
            text[std::size_t(i)] = char(p[i]);
    return text;
}

// The padding of the chunks inside a group: 2 for EA IFF-85 groups, 4 for Maya's; 0 when `id`
// names no group.
unsigned groupAlignment(const std::uint8_t* id) {
    static const char* const kEven[] = {"FORM", "LIST", "CAT ", "PROP"};
    static const char* const kFour[] = {"FOR4", "LIS4", "CAT4", "PRO4"};
    for (const char* g : kEven)
        if (std::memcmp(id, g, 4) == 0)
            return 2;
    for (const char* g : kFour)
        if (std::memcmp(id, g, 4) == 0)
            return 4;
    return 0;
}

std::string looksLike(const std::uint8_t* data, std::size_t size) {
    struct Signature {
        const char* bytes;
        std::size_t length;
        const char* kind;
    };
    static const Signature kSignatures[] = {
        {"\x89PNG", 4, "a PNG picture"},
        {"GIF8", 4, "a GIF picture"},
        {"\xFF\xD8\xFF", 3, "a JPEG picture"},
        {"BM", 2, "a BMP picture"},
        {"II*\0", 4, "a TIFF picture"},
        {"MM\0*", 4, "a TIFF picture"},
        {"RIFF", 4, "a RIFF file"},
        {"PP20", 4, "packed with PowerPacker; unpack it first"},
        {"XPKF", 4, "packed with XPK; unpack it first"},
        {"PK\3\4", 4, "a ZIP archive"},
        {"\0\0\3\xF3", 4, "an Amiga program"},
    };
    for (const Signature& s : kSignatures)
        if (size >= s.length && std::memcmp(data, s.bytes, s.length) == 0)
            return s.kind;
    return {};
}

bool validUtf8(const std::string& text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        const std::size_t extra = c < 0x80         ? 0
                                  : (c >> 5) == 6  ? 1
                                  : (c >> 4) == 14 ? 2
                                  : (c >> 3) == 30 ? 3
                                                   : 9;
        if (extra == 9 || (extra == 1 && c < 0xC2) || text.size() - i <= extra)
            return false;
        for (std::size_t k = 1; k <= extra; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                return false;
        i += extra + 1;
    }
    return true;
}

// Text as a person reads it: up to the first NUL, without trailing spaces and line ends, from
// UTF-8 when it is valid UTF-8 and from Latin-1 (the Amiga's characters) when it is not.
std::string chunkText(const std::uint8_t* p, std::uint64_t size) {
    const auto* end = static_cast<const std::uint8_t*>(std::memchr(p, 0, std::size_t(size)));
    std::size_t length = end != nullptr ? std::size_t(end - p) : std::size_t(size);
    while (length > 0 && (p[length - 1] == ' ' || p[length - 1] == '\r' || p[length - 1] == '\n'))
        --length;
    std::string text(reinterpret_cast<const char*>(p), length);
    if (validUtf8(text))
        return text;
    std::string latin;
    for (const unsigned char c : text) {
        if (c < 0x80) {
            latin += char(c);
        } else {
            latin += char(0xC0 | c >> 6);
            latin += char(0x80 | (c & 0x3F));
        }
    }
    return latin;
}

void joinText(std::string& to, const std::string& text) {
    if (!text.empty())
        to += (to.empty() ? "" : "\n") + text;
}

void readMetadata(Metadata& m, const std::string& id, const std::uint8_t* p, std::uint64_t size) {
    static const char kExifHeader[] = "Exif\0";
    static const char kVersionPrefix[] = "$VER: ";
    if (id == "NAME")
        m.title = chunkText(p, size);
    else if (id == "AUTH")
        m.author = chunkText(p, size);
    else if (id == "(c) ")
        m.copyright = chunkText(p, size);
    else if (id == "ANNO")
        joinText(m.description, chunkText(p, size));
    else if (id == "TEXT")
        joinText(m.comment, chunkText(p, size));
    else if (id == "DATE")
        m.date = chunkText(p, size);
    else if (id == "FVER")
        m.software =
            chunkText(p, size).substr(size >= 6 && std::memcmp(p, kVersionPrefix, 6) == 0 ? 6 : 0);
    else if (id == "VERS" && m.software.empty())
        m.software = chunkText(p, size);
    else if (id == "EXIF" && size > 6 && std::memcmp(p, kExifHeader, 6) == 0)
        m.exif.assign(p + 6, p + size);
    else if ((id == "XMP0" || id == "XMP1") && m.xmp.empty())
        m.xmp.assign(p, p + size);
    else if (id == "ICCP")
        m.icc.assign(p, p + size);
    else if (id == "ICCN")
        m.iccName = chunkText(p, size);
}

// "the CMAP chunk", or for an identifier of unprintable bytes, a chunk without a readable name.
std::string chunkNamed(const std::string& id) {
    return id.find('?') == std::string::npos ? "the " + id + " chunk"
                                             : "a chunk whose name is not text (" + id + ")";
}

struct Walker {
    const std::uint8_t* data;
    std::uint64_t size;
    IffSummary& out;

    void note(std::string problem) {
        if (out.problem.empty())
            out.problem = std::move(problem);
    }

    // Chunks from `begin` up to `end`. The outermost group may end before the file does (the
    // bytes after it are counted as trailing), but a chunk that crosses its declared end is
    // followed to the file's end, as a short group length is a common writer's slip.
    void walk(std::uint64_t begin, std::uint64_t end, std::uint64_t declaredEnd, unsigned align,
              int depth) {
        std::uint64_t pos = begin;
        while (pos < end) {
            if (depth == 0 && pos >= declaredEnd) {
                out.trailingBytes = size - pos;
                return;
            }
            if (end - pos < 8) {
                note(end == size ? "the file ends inside a chunk header"
                                 : "a group ends with " + std::to_string(end - pos) +
                                       " bytes that are no chunk");
                return;
            }
            const std::uint8_t* header = data + pos;
            ChunkEntry entry{printable(header), {}, pos, be32(header + 4), depth};
            const std::uint64_t dataStart = pos + 8;
            const std::uint64_t dataEnd = dataStart + entry.size;
            const std::uint64_t present = std::min(dataEnd, end) - dataStart;
            const unsigned inner = groupAlignment(header);
            if (inner != 0 && present >= 4)
                entry.type = printable(data + dataStart);
            record(entry);
            if (inner != 0) {
                if (present >= 4 && depth < kMaxDepth)
                    walk(dataStart + 4, dataStart + present, dataStart + present, inner, depth + 1);
            } else {
                read(entry, data + dataStart, present);
            }
            // After the group's contents, so that the innermost cut chunk is the one named.
            if (dataEnd > end)
                note(end == size ? "the file ends inside " + chunkNamed(entry.id) + ", " +
                                       std::to_string(present) + " of the " +
                                       std::to_string(entry.size) + " bytes it claims present"
                                 : chunkNamed(entry.id) + " runs past the end of its group");
            pos = (dataEnd + align - 1) / align * align;
        }
    }

    void record(const ChunkEntry& entry) {
        if (out.chunks.size() < kMaxChunks)
            out.chunks.push_back(entry);
        else
            out.chunksCapped = true;
    }

    // The chunks whose fields the summary reports: the first of each header counts.
    void read(const ChunkEntry& chunk, const std::uint8_t* p, std::uint64_t present) {
        using Reader = void (Walker::*)(const ChunkEntry&, const std::uint8_t*, std::uint64_t);
        static const struct {
            const char* id;
            Reader reader;
        } kReaders[] = {
            {"BMHD", &Walker::bitmapHeader},   {"TBHD", &Walker::tileHeader},
            {"CAMG", &Walker::displayMode},    {"CMAP", &Walker::colourMap},
            {"DGBL", &Walker::deepGlobals},    {"DPEL", &Walker::deepElements},
            {"RGHD", &Walker::rgfxHeader},     {"IHDR", &Walker::cdiHeader},
            {"IPAR", &Walker::cdiParameters},  {"DPI ", &Walker::resolution},
            {"XBMI", &Walker::extendedBitmap},
        };
        for (const auto& r : kReaders)
            if (chunk.id == r.id)
                return (this->*r.reader)(chunk, p, present);
        if (isLinePalette(chunk.id) && out.linePalettes.empty())
            out.linePalettes = chunk.id;
        // Metadata only from whole chunks: a cut one says something else.
        if (present == chunk.size)
            readMetadata(out.metadata, chunk.id, p, chunk.size);
    }

    void bitmapHeader(const ChunkEntry& chunk, const std::uint8_t* p, std::uint64_t present) {
        if (out.bmhd)
            return;
        if (chunk.size < 20)
            note("the BMHD chunk has " + std::to_string(chunk.size) + " bytes, not 20");
        if (present < 20)
            return;
        out.bmhd = BitmapHeader{be16(p),
                                be16(p + 2),
                                std::int16_t(be16(p + 4)),
                                std::int16_t(be16(p + 6)),
                                p[8],
                                p[9],
                                p[10],
                                p[11],
                                be16(p + 12),
                                p[14],
                                p[15],
                                std::int16_t(be16(p + 16)),
                                std::int16_t(be16(p + 18))};
    }

    void tileHeader(const ChunkEntry& chunk, const std::uint8_t* p, std::uint64_t present) {
        if (out.tbhd)
            return;
        if (chunk.size < 24)
            note("the TBHD chunk has " + std::to_string(chunk.size) + " bytes, not 24");
        if (present < 24)
            return;
        out.tbhd = TileHeader{be32(p),      be32(p + 4),  be16(p + 8),  be16(p + 10),
                              be32(p + 12), be16(p + 16), be16(p + 18), be32(p + 20)};
    }

    void displayMode(const ChunkEntry&, const std::uint8_t* p, std::uint64_t present) {
        if (!out.camg && present >= 4)
            out.camg = be32(p);
    }

    void colourMap(const ChunkEntry&, const std::uint8_t*, std::uint64_t present) {
        if (!out.cmapColours)
            out.cmapColours = std::uint32_t(present / 3);
    }

    void deepGlobals(const ChunkEntry&, const std::uint8_t* p, std::uint64_t present) {
        if (present < 8 || (out.deep && out.deep->aspect.x + out.deep->aspect.y != 0))
            return;
        DeepHeader& deep = out.deep ? *out.deep : out.deep.emplace();
        deep.compression = be16(p + 4);
        deep.aspect = {p[6], p[7]};
    }

    // A count, then a type and a bit depth of 16 bits each per element.
    void deepElements(const ChunkEntry&, const std::uint8_t* p, std::uint64_t present) {
        DeepHeader& deep = out.deep ? *out.deep : out.deep.emplace();
        if (present < 4 || deep.elements != 0)
            return;
        const std::uint32_t count = be32(p);
        if (count == 0 || (present - 4) / 4 < count)
            return;
        deep.elements = count;
        for (std::uint32_t i = 0; i < count; ++i)
            deep.bits += be16(p + 4 + 4 * std::uint64_t(i) + 2);
    }

    void rgfxHeader(const ChunkEntry&, const std::uint8_t* p, std::uint64_t present) {
        if (!out.rgfx && present >= 52)
            out.rgfx = RgfxHeader{be32(p + 24),
                                  be32(p + 28),
                                  be32(p + 36),
                                  {be32(p + 40), be32(p + 44)},
                                  be32(p + 48)};
    }

    void cdiHeader(const ChunkEntry&, const std::uint8_t* p, std::uint64_t present) {
        if (present < 10 || (out.cdi && out.cdi->depth != 0))
            return;
        CdiHeader& cdi = out.cdi ? *out.cdi : out.cdi.emplace();
        cdi.model = be16(p + 6);
        cdi.depth = be16(p + 8);
    }

    void cdiParameters(const ChunkEntry&, const std::uint8_t* p, std::uint64_t present) {
        CdiHeader& cdi = out.cdi ? *out.cdi : out.cdi.emplace();
        if (present >= 8 && !cdi.aspect)
            cdi.aspect = Ratio{be16(p + 4), be16(p + 6)};
    }

    // An unusable DPI chunk still counts, so that XBMI does not stand in for it.
    void resolution(const ChunkEntry&, const std::uint8_t* p, std::uint64_t present) {
        if (out.dpiChunk)
            return;
        out.dpiChunk = true;
        if (present >= 4 && be16(p) != 0 && be16(p + 2) != 0)
            out.dpi = Ratio{be16(p), be16(p + 2)};
    }

    void extendedBitmap(const ChunkEntry&, const std::uint8_t* p, std::uint64_t present) {
        if (!out.xbmiDpi && present >= 6 && be16(p + 2) != 0 && be16(p + 4) != 0)
            out.xbmiDpi = Ratio{be16(p + 2), be16(p + 4)};
    }

    static bool isLinePalette(const std::string& id) {
        return id == "PCHG" || id == "SHAM" || id == "CTBL" || id == "BEAM" || id == "RAST";
    }
};

} // namespace

std::string IffSummary::kind() const {
    const std::size_t last = type.find_last_not_of(' ');
    return last == std::string::npos ? std::string() : type.substr(0, last + 1);
}

IffSummary summarize(const std::uint8_t* data, std::size_t size) {
    IffSummary out;
    out.fileSize = size;
    if (size < 4 || groupAlignment(data) == 0) {
        out.looksLike = looksLike(data, size);
        return out;
    }
    out.iff = true;
    out.group = printable(data);
    if (size < 12) {
        out.problem = "the file ends inside the " + out.group + " header";
        return out;
    }
    out.declaredSize = be32(data + 4);
    out.type = printable(data + 8);
    Walker walker{data, size, out};
    walker.walk(12, size, 8 + std::uint64_t(out.declaredSize), groupAlignment(data), 0);
    return out;
}

std::optional<std::uint32_t> transparentIndex(const IffSummary& summary) {
    if (summary.bmhd && (summary.bmhd->masking == 2 || summary.bmhd->masking == 3))
        return summary.bmhd->transparentColour;
    return std::nullopt;
}

bool lassoMasking(const IffSummary& summary) { return summary.bmhd && summary.bmhd->masking == 3; }

std::string compressionName(std::uint8_t compression) {
    switch (compression) {
    case 0:
        return "none";
    case 1:
        return "ByteRun1";
    case 2:
        return "vertical runs (VDAT)";
    case 4:
        return "RGBN runs";
    default:
        return "unknown (" + std::to_string(compression) + ")";
    }
}

std::string maskingName(std::uint8_t masking) {
    switch (masking) {
    case 0:
        return "none";
    case 1:
        return "mask plane";
    case 2:
        return "transparent colour";
    case 3:
        return "lasso";
    default:
        return "unknown (" + std::to_string(masking) + ")";
    }
}

std::string tileCompressionName(std::uint32_t compression) {
    switch (compression) {
    case 0:
        return "none";
    case 1:
        return "RLE";
    case 2:
        return "QRL";
    case 3:
        return "QR4";
    default:
        return "unknown (" + std::to_string(compression) + ")";
    }
}

std::string deepCompressionName(std::uint16_t compression) {
    static const char* const kNames[] = {"none", "run-length", "Huffman", "dynamic Huffman",
                                         "JPEG", "TVDC"};
    return compression < std::size(kNames) ? kNames[compression]
                                           : "unknown (" + std::to_string(compression) + ")";
}

std::string rgfxCompressionName(std::uint32_t compression) {
    static const char* const kNames[] = {"none", "XPK", "zlib"};
    return compression < std::size(kNames) ? kNames[compression]
                                           : "unknown (" + std::to_string(compression) + ")";
}

std::string cdiModelName(std::uint16_t model) {
    static const char* const kNames[] = {"?",     "RGB888", "RGB555",      "delta-YUV",
                                         "CLUT8", "CLUT7",  "CLUT4",       "CLUT3",
                                         "RL7",   "RL3",    "palette only"};
    return model != 0 && model < std::size(kNames) ? kNames[model]
                                                   : "unknown (" + std::to_string(model) + ")";
}

std::vector<std::string> displayModes(std::uint32_t camg) {
    static const struct {
        std::uint32_t bit;
        const char* name;
    } kModes[] = {{0x800, "HAM"},       {0x80, "EHB"}, {0x8000, "HIRES"},
                  {0x20, "SUPERHIRES"}, {0x4, "LACE"}, {0x400, "DUALPF"}};
    std::vector<std::string> modes;
    for (const auto& m : kModes)
        if ((camg & m.bit) != 0)
            modes.push_back(m.name);
    return modes;
}

} // namespace host
