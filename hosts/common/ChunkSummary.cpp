#include "common/ChunkSummary.h"
#include "common/Text.h"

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

// FVER's text without the "$VER: " that starts it, taken off the bytes before they are trimmed.
std::string versionText(const std::uint8_t* p, std::uint64_t size) {
    static const char kVersionPrefix[] = "$VER: ";
    const std::uint64_t prefix = size >= 6 && std::memcmp(p, kVersionPrefix, 6) == 0 ? 6 : 0;
    return chunkText(p + prefix, size - prefix);
}

void readMetadata(Metadata& m, const std::string& id, const std::uint8_t* p, std::uint64_t size) {
    static const char kExifHeader[] = "Exif\0";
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
        m.software = versionText(p, size);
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
            if (inner != 0 && present >= 4 && depth < kMaxDepth)
                walk(dataStart + 4, dataStart + present, dataStart + present, inner, depth + 1);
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
};

// The chunks of the picture's group whose fields the summary reports. As in the plug-in, a later
// header replaces an earlier one, so that the group's own chunks replace its PROPs' defaults;
// headers count up to the pixel data, what the picture says of itself anywhere in its group.
struct PictureReader {
    IffSummary& out;
    bool headers = true;

    void note(std::string problem) {
        if (out.problem.empty())
            out.problem = std::move(problem);
    }

    void read(const ChunkEntry& chunk, const std::uint8_t* p, std::uint64_t present) {
        using Reader =
            void (PictureReader::*)(const ChunkEntry&, const std::uint8_t*, std::uint64_t);
        // The plug-in's own headers count before the pixel data only, as it reads them; the
        // resolution, which only the hosts read, wherever it stands in the group.
        static const struct {
            const char* id;
            Reader reader;
            bool header;
        } kReaders[] = {
            {"BMHD", &PictureReader::bitmapHeader, true},
            {"TBHD", &PictureReader::tileHeader, true},
            {"CAMG", &PictureReader::displayMode, true},
            {"CMAP", &PictureReader::colourMap, true},
            {"DGBL", &PictureReader::deepGlobals, true},
            {"DPEL", &PictureReader::deepElements, true},
            {"RGHD", &PictureReader::rgfxHeader, true},
            {"IHDR", &PictureReader::cdiHeader, true},
            {"IPAR", &PictureReader::cdiParameters, true},
            {"DPI ", &PictureReader::resolution, false},
            {"XBMI", &PictureReader::extendedBitmap, false},
        };
        for (const auto& r : kReaders)
            if (chunk.id == r.id) {
                if (headers || !r.header)
                    (this->*r.reader)(chunk, p, present);
                return;
            }
        if (isLinePalette(chunk.id) && out.linePalettes.empty())
            out.linePalettes = chunk.id;
        // Metadata only from whole chunks: a cut one says something else.
        if (present == chunk.size)
            readMetadata(out.metadata, chunk.id, p, chunk.size);
    }

    void bitmapHeader(const ChunkEntry& chunk, const std::uint8_t* p, std::uint64_t present) {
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
        if (chunk.size < 24)
            note("the TBHD chunk has " + std::to_string(chunk.size) + " bytes, not 24");
        if (present < 24)
            return;
        out.tbhd = TileHeader{be32(p),      be32(p + 4),  be16(p + 8),  be16(p + 10),
                              be32(p + 12), be16(p + 16), be16(p + 18), be32(p + 20)};
    }

    void displayMode(const ChunkEntry&, const std::uint8_t* p, std::uint64_t present) {
        if (present >= 4)
            out.camg = be32(p);
    }

    void colourMap(const ChunkEntry&, const std::uint8_t*, std::uint64_t present) {
        out.cmapColours = std::uint32_t(present / 3);
    }

    void deepGlobals(const ChunkEntry&, const std::uint8_t* p, std::uint64_t present) {
        if (present < 8)
            return;
        DeepHeader& deep = out.deep ? *out.deep : out.deep.emplace();
        deep.compression = be16(p + 4);
        deep.aspect = {p[6], p[7]};
    }

    // A count, then a type and a bit depth of 16 bits each per element.
    void deepElements(const ChunkEntry&, const std::uint8_t* p, std::uint64_t present) {
        DeepHeader& deep = out.deep ? *out.deep : out.deep.emplace();
        if (present < 4)
            return;
        const std::uint32_t count = be32(p);
        if (count == 0 || (present - 4) / 4 < count)
            return;
        deep.elements = count;
        deep.bits = 0;
        for (std::uint32_t i = 0; i < count; ++i)
            deep.bits += be16(p + 4 + 4 * std::uint64_t(i) + 2);
    }

    void rgfxHeader(const ChunkEntry&, const std::uint8_t* p, std::uint64_t present) {
        if (present >= 52)
            out.rgfx = RgfxHeader{be32(p + 24),
                                  be32(p + 28),
                                  be32(p + 36),
                                  {be32(p + 40), be32(p + 44)},
                                  be32(p + 48)};
    }

    void cdiHeader(const ChunkEntry&, const std::uint8_t* p, std::uint64_t present) {
        if (present < 10)
            return;
        CdiHeader& cdi = out.cdi ? *out.cdi : out.cdi.emplace();
        cdi.model = be16(p + 6);
        cdi.depth = be16(p + 8);
    }

    void cdiParameters(const ChunkEntry&, const std::uint8_t* p, std::uint64_t present) {
        CdiHeader& cdi = out.cdi ? *out.cdi : out.cdi.emplace();
        if (present >= 8)
            cdi.aspect = Ratio{be16(p + 4), be16(p + 6)};
    }

    // An unusable DPI chunk still counts, so that XBMI does not stand in for it.
    void resolution(const ChunkEntry&, const std::uint8_t* p, std::uint64_t present) {
        out.dpiChunk = true;
        out.dpi.reset();
        if (present >= 4 && be16(p) != 0 && be16(p + 2) != 0)
            out.dpi = Ratio{be16(p), be16(p + 2)};
    }

    void extendedBitmap(const ChunkEntry&, const std::uint8_t* p, std::uint64_t present) {
        if (present >= 6 && be16(p + 2) != 0 && be16(p + 4) != 0)
            out.xbmiDpi = Ratio{be16(p + 2), be16(p + 4)};
    }

    static bool isLinePalette(const std::string& id) {
        return id == "PCHG" || id == "SHAM" || id == "CTBL" || id == "BEAM" || id == "RAST";
    }
};

// The group types the plug-in reads, the chunk their pixel data is in, and the padding of
// their chunks.
struct PictureType {
    char id[5];
    char pixelChunk[5];
    unsigned alignment;
};
constexpr PictureType kPictureTypes[] = {
    {"ILBM", "BODY", 2}, {"PBM ", "BODY", 2}, {"CIMG", "BODY", 4}, {"RGBN", "BODY", 2},
    {"RGB8", "BODY", 2}, {"DEEP", "DBOD", 2}, {"TVPP", "DBOD", 2}, {"ACBM", "ABIT", 2},
    {"RGFX", "RBOD", 2}, {"IMAG", "IDAT", 2},
};
constexpr std::size_t kTypeCount = std::size(kPictureTypes);
// An animation is read as its first frame.
constexpr char kFrameGroup[] = "ANIM";
constexpr char kFrameType[] = "ILBM";
// As deep as the plug-in looks into CATs, LISTs and animations.
constexpr int kGroupDepth = 8;

const PictureType* pictureTypeOf(const std::uint8_t* id) {
    for (const PictureType& t : kPictureTypes)
        if (std::memcmp(id, t.id, 4) == 0)
            return &t;
    return nullptr;
}

// Four printable characters, the first no space.
bool isIdentifier(const std::uint8_t* id) {
    if (id[0] == ' ')
        return false;
    return std::all_of(id, id + 4, [](std::uint8_t c) { return c >= 0x20 && c <= 0x7E; });
}

// Bytes of a file: from `begin` up to `end`.
struct Span {
    std::uint64_t begin = 0;
    std::uint64_t end = 0;
};

// The group the plug-in decodes: where its chunks are, and the PROPs of its type around it.
struct PicturePlace {
    const PictureType* type = nullptr;
    std::uint64_t start = 0; // of the group header
    Span chunks;             // after the group's type, up to its declared end
    Span props[kGroupDepth]; // their chunks, outermost first
    int propCount = 0;
};

// A CAT, LIST or animation being looked into, with a LIST's PROPs by group type.
struct Level {
    std::uint64_t end = 0;
    bool list = false;
    bool frames = false;
    std::optional<Span> props[kTypeCount];
};

bool isGroup(const std::uint8_t* id, const char* name) { return std::memcmp(id, name, 4) == 0; }

// A PROP directly inside a LIST, of a readable type and lying inside the LIST, gives that type's
// defaults; a later one replaces it.
void recordProp(Level& list, const std::uint8_t* prop, std::uint64_t start, std::uint32_t size) {
    const PictureType* type = pictureTypeOf(prop + 8);
    if (type == nullptr || size < 4 || start + 8 + size > list.end)
        return;
    list.props[std::size_t(type - kPictureTypes)] = Span{start + 12, start + 8 + size};
}

// The first FORM of a readable type, looked for as the plug-in does: depth-first through CATs,
// LISTs and animations (whose frames alone count), every other member skipped whole, the search
// ending at a member header that is no identifier.
std::optional<PicturePlace> findPicture(const std::uint8_t* data, std::uint64_t size) {
    Level levels[kGroupDepth];
    int depth = 0;
    std::uint64_t pos = 0;
    for (;;) {
        if (pos > size || size - pos < 12)
            return std::nullopt;
        const std::uint8_t* group = data + pos;
        const std::uint32_t length = be32(group + 4);
        const std::uint64_t end = pos + 8 + std::uint64_t(length);
        Level* inside = depth > 0 ? &levels[depth - 1] : nullptr;
        if (inside != nullptr && !isIdentifier(group))
            return std::nullopt;
        const bool form = isGroup(group, "FORM") || isGroup(group, "FOR4");
        const PictureType* type = form ? pictureTypeOf(group + 8) : nullptr;
        if (type != nullptr && inside != nullptr && inside->frames &&
            !isGroup(group + 8, kFrameType))
            type = nullptr;
        if (type != nullptr) {
            PicturePlace place{type, pos, Span{pos + 12, end}, {}, 0};
            for (int d = 0; d < depth; ++d)
                if (const auto& prop = levels[d].props[std::size_t(type - kPictureTypes)])
                    place.props[place.propCount++] = *prop;
            return place;
        }
        const bool frames = form && isGroup(group + 8, kFrameGroup);
        const bool list = isGroup(group, "LIST");
        if ((frames || list || isGroup(group, "CAT ")) && depth < kGroupDepth) {
            levels[depth] = Level{};
            levels[depth].end = end;
            levels[depth].list = list;
            levels[depth].frames = frames;
            ++depth;
            pos += 12;
        } else {
            if (inside != nullptr && inside->list && isGroup(group, "PROP"))
                recordProp(*inside, group, pos, length);
            if (depth == 0)
                return std::nullopt;
            pos += 8 + (std::uint64_t(length) + 1) / 2 * 2;
        }
        while (depth > 0 && pos >= levels[depth - 1].end)
            --depth;
        if (depth == 0)
            return std::nullopt;
    }
}

// The chunks from `span.begin`, each handed to `reader` with the bytes of it present. A PROP ends
// at a chunk that does not fit inside it; a picture's chunks are followed to the file's end up
// to its pixel data, as the plug-in does, and after it to the group's declared end.
void readPictureChunks(const std::uint8_t* data, std::uint64_t size, Span span,
                       const PictureType& type, bool prop, PictureReader& reader) {
    std::uint64_t pos = span.begin;
    std::uint64_t limit = prop ? std::min(span.end, size) : size;
    while (pos <= limit && limit - pos >= 8) {
        const std::uint8_t* header = data + pos;
        const ChunkEntry entry{printable(header), {}, pos, be32(header + 4), 0};
        const std::uint64_t dataStart = pos + 8;
        if (prop && entry.size > span.end - dataStart)
            return;
        const std::uint64_t present = std::min<std::uint64_t>(entry.size, size - dataStart);
        const bool pixels =
            std::memcmp(header, type.pixelChunk, 4) == 0 ||
            (isGroup(header, "FOR4") && present >= 4 && isGroup(data + dataStart, "TBMP"));
        if (pixels && reader.headers) {
            reader.headers = false;
            limit = std::min(span.end, size);
        } else if (groupAlignment(header) == 0) {
            reader.read(entry, data + dataStart, present);
        }
        pos = dataStart +
              (std::uint64_t(entry.size) + type.alignment - 1) / type.alignment * type.alignment;
    }
}

// The header fields and what the picture says of itself, from the group the plug-in decodes
// with its PROPs' defaults; from the outermost FORM when the plug-in reads none.
void readPicture(const std::uint8_t* data, std::uint64_t size, IffSummary& out) {
    PictureReader reader{out};
    const std::optional<PicturePlace> place = findPicture(data, size);
    if (!place) {
        const PictureType other{"", "BODY", groupAlignment(data)};
        if (isGroup(data, "FORM") || isGroup(data, "FOR4"))
            readPictureChunks(data, size, Span{12, 8 + std::uint64_t(out.declaredSize)}, other,
                              false, reader);
        return;
    }
    out.pictureType = printable(data + place->start + 8);
    for (int i = 0; i < place->propCount; ++i) {
        reader.headers = true;
        readPictureChunks(data, size, place->props[i], *place->type, true, reader);
    }
    reader.headers = true;
    readPictureChunks(data, size, place->chunks, *place->type, false, reader);
}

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
    readPicture(data, size, out);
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
