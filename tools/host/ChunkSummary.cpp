/*
 * Lists the chunks of an IFF file held in memory and picks out the header fields worth reporting,
 * without decoding pixels. summarize checks the opening group and gives a Walker a reference to
 * the summary; walk records each chunk, then calls itself for a group or read for any other chunk.
 * Damage does not discard what was found, and the first problem noted is the one kept. Data that
 * opens with no group is matched against other formats' signatures instead. The functions at the
 * end turn header numbers into words.
 */
#include "tools/host/ChunkSummary.h"

#include <algorithm>
#include <cstring>

namespace host {

namespace {

// Bounds the recursion of walk, so deep nesting cannot exhaust the stack; a group at this depth is
// listed but not entered.
constexpr int kMaxDepth = 16;

// Reads four bytes, which the caller must have checked are there. The casts come before the
// shifts, so a high first byte cannot land in a sign bit.
std::uint32_t be32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}
std::uint16_t be16(const std::uint8_t* p) { return std::uint16_t(p[0] << 8 | p[1]); }

// Gives four characters whatever the bytes are, trailing spaces included, so the result is fit for
// messages and comparisons.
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

// Names the format the first bytes belong to, or gives an empty string when none matches.
std::string looksLike(const std::uint8_t* data, std::size_t size) {
    struct Signature {
        const char* bytes;
        std::size_t length;
        const char* kind;
    };
    // Lengths are listed because some signatures contain zero bytes, where a string function would
    // stop.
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
    // The size is tested first, so a very short file is not read past its end.
    for (const Signature& s : kSignatures)
        if (size >= s.length && std::memcmp(data, s.bytes, s.length) == 0)
            return s.kind;
    return {};
}

// Positions are 64 bits wide, so adding a chunk's 32-bit size to one does not wrap round.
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
            // With a declared end of 108 in a file of 120 bytes, a walk that reaches 108 stops and
            // counts 12 trailing bytes.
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
            // The part of the data really there: a size of 1000 with 200 bytes left gives 200. The
            // header test above keeps `dataStart` from passing `end`, so this cannot go below
            // zero.
            const std::uint64_t present = std::min(dataEnd, end) - dataStart;
            const unsigned inner = groupAlignment(header);
            if (inner != 0 && present >= 4)
                entry.type = printable(data + dataStart);
            record(entry);
            if (inner != 0) {
                // The contents start after the four-byte type and are bounded by what is present,
                // with the padding of this group rather than the outer one.
                if (present >= 4 && depth < kMaxDepth)
                    walk(dataStart + 4, dataStart + present, dataStart + present, inner, depth + 1);
            } else {
                read(entry, data + dataStart, present);
            }
            // After the group's contents, so that the innermost cut chunk is the one named.
            if (dataEnd > end)
                note(end == size ? "the file ends inside the " + entry.id + " chunk, " +
                                       std::to_string(present) + " of its " +
                                       std::to_string(entry.size) + " bytes present"
                                 : "the " + entry.id + " chunk runs past the end of its group");
            // Rounds up from the start of the file: 25 becomes 26 with padding 2 and 28 with
            // padding 4. Each step passes at least the header, so the loop ends.
            pos = (dataEnd + align - 1) / align * align;
        }
    }

    // Past the limit entries are dropped but the walk goes on, so a later header is still read.
    void record(const ChunkEntry& entry) {
        if (out.chunks.size() < kMaxChunks)
            out.chunks.push_back(entry);
        else
            out.chunksCapped = true;
    }

    // The chunks whose fields the summary reports; the first of each kind counts.
    void read(const ChunkEntry& chunk, const std::uint8_t* p, std::uint64_t present) {
        if (chunk.id == "BMHD" && !out.bmhd) {
            // The declared size and the bytes present are tested apart: a header of the right size
            // may still be cut short, and walk reports that.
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
        } else if (chunk.id == "TBHD" && !out.tbhd) {
            if (chunk.size < 24)
                note("the TBHD chunk has " + std::to_string(chunk.size) + " bytes, not 24");
            if (present < 24)
                return;
            out.tbhd = TileHeader{be32(p),      be32(p + 4),  be16(p + 8),  be16(p + 10),
                                  be32(p + 12), be16(p + 16), be16(p + 18), be32(p + 20)};
        } else if (chunk.id == "CAMG" && !out.camg && present >= 4) {
            out.camg = be32(p);
        } else if (chunk.id == "CMAP" && !out.cmapColours) {
            // Counts whole three-byte colours: 97 bytes give 32.
            out.cmapColours = std::uint32_t(present / 3);
        }
    }
};

} // namespace

// Drops the padding spaces, so "PBM " becomes "PBM".
std::string IffSummary::kind() const {
    const std::size_t last = type.find_last_not_of(' ');
    return last == std::string::npos ? std::string() : type.substr(0, last + 1);
}

IffSummary summarize(const std::uint8_t* data, std::size_t size) {
    IffSummary out;
    out.fileSize = size;
    // groupAlignment reads four bytes, so the size must be tested first.
    if (size < 4 || groupAlignment(data) == 0) {
        out.looksLike = looksLike(data, size);
        return out;
    }
    out.iff = true;
    out.group = printable(data);
    // Twelve bytes hold the group's id, length and type.
    if (size < 12) {
        out.problem = "the file ends inside the " + out.group + " header";
        return out;
    }
    out.declaredSize = be32(data + 4);
    out.type = printable(data + 8);
    Walker walker{data, size, out};
    // The walk may run to the end of the file; the declared end, counted from byte 8, is passed
    // separately.
    walker.walk(12, size, 8 + std::uint64_t(out.declaredSize), groupAlignment(data), 0);
    return out;
}

std::string compressionName(std::uint8_t compression) {
    switch (compression) {
    case 0:
        return "none";
    case 1:
        return "ByteRun1";
    case 2:
        return "VDAT";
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

// Gives the names in table order, skipping bits it does not list: 0x8004 gives HIRES and LACE.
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
