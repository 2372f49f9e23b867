/*
 * Makes the PNG chunks that describe a picture: colour profile, pixel shape, texts, XMP and Exif.
 * describingChunks() goes through the metadata in a fixed order and leaves out what is empty or
 * unfit, so a bad item costs its own chunk and not the whole file. The helpers above it fill in
 * chunk types and data; lengths and checksums are not made here.
 */
#include "iffconvert/PngChunks.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "common/Text.h"
#include "iffconvert/CreationTime.h"

namespace convert {

namespace {

constexpr std::size_t kLongestKeyword = 79;

// Highest byte first, the order PNG uses for its integers.
void putBe32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(std::uint8_t(v >> shift));
}

void append(std::vector<std::uint8_t>& out, const std::string& text) {
    out.insert(out.end(), text.begin(), text.end());
}

// UTF-8 text as Latin-1, or false when it holds a character Latin-1 has not.
bool latin1(const std::string& utf8, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            out += char(c);
        } else if ((c == 0xC2 || c == 0xC3) && i + 1 < utf8.size()) {
            // The lead bytes C2 and C3 cover U+0080 to U+00FF. For é, C3 A9, the low two bits of
            // C3 give 0xC0 and the low six of A9 give 0x29, together 0xE9.
            out += char((c & 0x03) << 6 | (static_cast<unsigned char>(utf8[++i]) & 0x3F));
        } else {
            return false;
        }
    }
    return true;
}

// tEXt holds Latin-1, so text that does not fit goes as UTF-8 in iTXt. That branch uses `text`,
// since `plain` then holds just the part before the first misfit.
PngChunk textChunk(const std::string& keyword, const std::string& text) {
    PngChunk chunk;
    std::string plain;
    if (latin1(text, plain)) {
        chunk.type = "tEXt";
        append(chunk.data, keyword);
        chunk.data.push_back(0);
        append(chunk.data, plain);
        return chunk;
    }
    // Keyword, no compression, no language, no translated keyword.
    chunk.type = "iTXt";
    append(chunk.data, keyword);
    // In order: the end of the keyword, the compression flag, the compression method, the end of
    // the empty language tag and the end of the empty translated keyword.
    chunk.data.insert(chunk.data.end(), {0, 0, 0, 0, 0});
    append(chunk.data, text);
    return chunk;
}

// A profile name as iCCP allows: printable Latin-1, single spaces, none at either end, 1 to 79.
std::string profileName(const std::string& name) {
    std::string plain, out;
    // The failed conversion leaves a partial name behind; clearing it leads to the fallback name
    // at the end.
    if (!latin1(name, plain))
        plain.clear();
    for (const char c : plain) {
        const auto u = static_cast<unsigned char>(c);
        const bool printable = (u >= 0x21 && u <= 0x7E) || u >= 0xA1;
        if (printable)
            out += c;
        else if (!out.empty() && out.back() != ' ')
            out += ' ';
    }
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    out.resize(std::min(out.size(), kLongestKeyword));
    // The cut at 79 can fall just after a space, so the end is trimmed again.
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out.empty() ? "ICC profile" : out;
}

std::optional<PngChunk> profileChunk(const host::Metadata& m) {
    // compressBound gives the largest size the result can have. `packed` goes in as the room
    // available and comes back as the bytes used, which is why the insert below stops at it and
    // not at the end of the buffer.
    uLongf packed = compressBound(uLong(m.icc.size()));
    std::vector<std::uint8_t> deflated(packed);
    if (compress2(deflated.data(), &packed, m.icc.data(), uLong(m.icc.size()), 9) != Z_OK)
        return std::nullopt;
    PngChunk chunk{"iCCP", {}};
    append(chunk.data, profileName(m.iccName));
    // The first zero ends the name, the second is compression method 0, deflate.
    chunk.data.insert(chunk.data.end(), {0, 0});
    chunk.data.insert(chunk.data.end(), deflated.begin(), deflated.begin() + long(packed));
    return chunk;
}

// A TIFF header is eight bytes, starting with the byte order and the number 42 in that order. The
// size is tested first so that memcmp stays within the data.
bool tiffStream(const std::vector<std::uint8_t>& exif) {
    return exif.size() >= 8 &&
           (std::memcmp(exif.data(), "II*\0", 4) == 0 || std::memcmp(exif.data(), "MM\0*", 4) == 0);
}

// The XMP packet up to the NULs that pad it; empty unless it is UTF-8, all iTXt may carry.
std::string xmpPacket(const std::vector<std::uint8_t>& xmp) {
    std::string packet(xmp.begin(), xmp.end());
    // Without a NUL find() gives npos, and min() keeps the full size.
    packet.resize(std::min(packet.size(), packet.find('\0')));
    return host::validUtf8(packet) ? packet : std::string();
}

} // namespace

std::vector<PngChunk> describingChunks(const std::optional<host::PhysicalPixels>& pixels,
                                       const host::Metadata& m) {
    std::vector<PngChunk> chunks;
    // The profile goes first because PNG wants iCCP ahead of the palette and the pixels.
    if (!m.icc.empty())
        if (std::optional<PngChunk> profile = profileChunk(m))
            chunks.push_back(std::move(*profile));
    if (pixels) {
        PngChunk phys{"pHYs", {}};
        putBe32(phys.data, pixels->x);
        putBe32(phys.data, pixels->y);
        phys.data.push_back(pixels->unit);
        chunks.push_back(std::move(phys));
    }
    const std::string created = creationTime(m.date);
    // The table holds pointers, so `created` has to be a named local that outlives the loop.
    const std::pair<const char*, const std::string*> texts[] = {
        {"Title", &m.title},         {"Author", &m.author},       {"Description", &m.description},
        {"Copyright", &m.copyright}, {"Creation Time", &created}, {"Software", &m.software},
        {"Comment", &m.comment},
    };
    for (const auto& [keyword, text] : texts)
        if (!text->empty())
            chunks.push_back(textChunk(keyword, *text));
    // XMP goes in iTXt even when it is plain ASCII, under the keyword by which readers find it.
    if (const std::string packet = xmpPacket(m.xmp); !packet.empty()) {
        PngChunk xmp{"iTXt", {}};
        append(xmp.data, "XML:com.adobe.xmp");
        xmp.data.insert(xmp.data.end(), {0, 0, 0, 0, 0});
        append(xmp.data, packet);
        chunks.push_back(std::move(xmp));
    }
    if (tiffStream(m.exif))
        chunks.push_back({"eXIf", m.exif});
    return chunks;
}

} // namespace convert
