/*
 * Turns the Description of a picture file into a report, as labelled text lines through infoText
 * or as one JSON object through addJson. Both draw on the chunk summary and on the plug-in's
 * answer, and they share the helpers for size, channels, alpha and metadata, so the two forms
 * agree on those. Both stop early when the file was not read, and after a few fields when it is
 * not IFF. The chunk list is flat, with a depth in each entry; two recursive functions rebuild the
 * nesting from it with an index passed along by reference.
 */
#include "tools/iffconvert/Describe.h"

#include <cstdio>

#include "tools/host/PictureKind.h"
#include "tools/host/PixelShape.h"
#include "tools/host/Results.h"

namespace convert {

namespace {

// Pads to eight digits, so 0x800 becomes "0x00000800"; with the prefix and the terminator that
// takes 11 of the 16 bytes.
std::string hex32(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", value);
    return text;
}

// The separator goes in front of a word once out holds text, so "HAM" and "EHB" with a space
// between give "HAM EHB", and an empty list gives an empty string.
std::string joined(const std::vector<std::string>& words, const char* between) {
    std::string out;
    for (const std::string& w : words)
        out += (out.empty() ? "" : between) + w;
    return out;
}

// Width and height: the plug-in's when it opened the picture, else the header chunk's.
bool pictureSize(const Description& d, std::int64_t& width, std::int64_t& height) {
    // The headers are consulted just when the plug-in did not open the picture, BMHD before TBHD.
    // With none of the three, both outputs keep the caller's values and the result is false.
    if (d.opened) {
        width = d.facts.width;
        height = d.facts.height;
    } else if (d.summary.bmhd) {
        width = d.summary.bmhd->width;
        height = d.summary.bmhd->height;
    } else if (d.summary.tbhd) {
        width = d.summary.tbhd->width;
        height = d.summary.tbhd->height;
    } else {
        return false;
    }
    return true;
}

std::string chunkName(const host::ChunkEntry& c) {
    return c.type.empty() ? c.id : c.id + " " + c.type;
}

// "BMHD 20, CMAP 96, BODY 9000"; a group's contents in brackets after it, and a run of chunks
// of one identifier as "RGBA x16 (total bytes)".
std::string chunkList(const std::vector<host::ChunkEntry>& chunks, std::size_t& i, int depth) {
    std::string out;
    // The index is shared with the nested calls: a nested call consumes the deeper entries and
    // stops at the first entry of another depth, where this level carries on or ends in its turn.
    while (i < chunks.size() && chunks[i].depth == depth) {
        const host::ChunkEntry& first = chunks[i];
        std::size_t count = 0;
        // Sizes are 32-bit values from the chunk headers, so the sum of a run needs the wider
        // type.
        std::uint64_t bytes = 0;
        std::string inside;
        // Adds up neighbours with the same identifier: two RGBA chunks of 100 and 50 bytes become
        // "RGBA x2 (150)". A group, or a chunk with contents, ends the run at once, since merging
        // would lose its type or its bracketed list.
        do {
            bytes += chunks[i].size;
            ++count;
            ++i;
            if (i < chunks.size() && chunks[i].depth > depth)
                inside = " [" + chunkList(chunks, i, depth + 1) + "]";
        } while (inside.empty() && first.type.empty() && i < chunks.size() &&
                 chunks[i].depth == depth && chunks[i].id == first.id && chunks[i].type.empty());
        out += out.empty() ? "" : ", ";
        out += chunkName(first);
        out += count > 1 ? " x" + std::to_string(count) + " (" + std::to_string(bytes) + ")"
                         : " " + std::to_string(bytes);
        out += inside;
    }
    return out;
}

// A labelled line; the lines of a text of several under one another.
void line(std::string& out, const char* label, const std::string& text) {
    char head[32];
    // Two spaces and a label padded to 13 make 15 columns, the same 15 that indent the
    // continuation lines below; the two must change together.
    std::snprintf(head, sizeof head, "  %-13s", label);
    out += head;
    for (const char c : text)
        out += c == '\n' ? std::string("\n") + std::string(15, ' ') : std::string(1, c);
    out += "\n";
}

std::string alphaName(std::int32_t kind) {
    return kind == host::kAlphaStraight        ? "straight"
           : kind == host::kAlphaPremultiplied ? "premultiplied"
                                               : "none";
}

// Channels the plug-in delivers: one for indexed pictures, three for RGB, one more for alpha.
int channels(const Description& d) {
    // Colour kind 4 is the indexed one: with alpha it comes to 2 channels, while the other kinds
    // come to 4.
    const int colour = d.facts.colourKind == 4 ? 1 : 3;
    return colour + (d.alphaKind != host::kAlphaNone ? 1 : 0);
}

std::string plugInText(const Description& d) {
    if (!d.opened)
        return "does not open it (" + host::resultName(d.answer) + ")";
    const host::Facts& f = d.facts;
    const std::string alpha =
        d.alphaKind == host::kAlphaNone ? "no alpha" : alphaName(d.alphaKind) + " alpha";
    return host::colourKindName(f.colourKind) + ", " + std::to_string(f.bitsPerSample) +
           " bits per sample, " + std::to_string(channels(d)) + " channel" +
           (channels(d) == 1 ? "" : "s") + ", " + alpha + ", " + std::to_string(f.pages) + " page" +
           (f.pages == 1 ? "" : "s");
}

std::string shapeText(const host::PixelShape& shape) {
    // Returns before the aspect is printed, so an assumed ratio is not shown as though the file
    // had stated it.
    if (!shape.known)
        return "unknown (square assumed)";
    std::string text = std::to_string(shape.aspect.x) + ":" + std::to_string(shape.aspect.y);
    if (shape.dpi)
        text +=
            " (" + std::to_string(shape.dpi->x) + " x " + std::to_string(shape.dpi->y) + " dpi)";
    return text;
}

// The metadata as labelled lines: ("title", text) ...
std::vector<std::pair<const char*, std::string>> metadataFields(const host::Metadata& m) {
    std::vector<std::pair<const char*, std::string>> fields;
    // Pointers spare a copy of each text for the table; the texts that are not empty are copied
    // into the result. The order here is the order of the lines and of the JSON members, and the
    // labels double as JSON keys.
    const std::pair<const char*, const std::string*> texts[] = {
        {"title", &m.title},         {"author", &m.author},
        {"copyright", &m.copyright}, {"description", &m.description},
        {"comment", &m.comment},     {"date", &m.date},
        {"software", &m.software}};
    for (const auto& [label, value] : texts)
        if (!value->empty())
            fields.emplace_back(label, *value);
    // Exif, XMP and ICC data are given by length instead of content; the profile's name follows
    // its length when there is one.
    if (!m.exif.empty())
        fields.emplace_back("exif", std::to_string(m.exif.size()) + " bytes");
    if (!m.xmp.empty())
        fields.emplace_back("xmp", std::to_string(m.xmp.size()) + " bytes");
    if (!m.icc.empty())
        fields.emplace_back("icc profile", std::to_string(m.icc.size()) + " bytes" +
                                               (m.iccName.empty() ? "" : ", " + m.iccName));
    return fields;
}

void bitmapLines(std::string& out, const host::BitmapHeader& b,
                 const std::optional<std::uint32_t>& colours) {
    line(out, "planes", std::to_string(b.planes));
    if (colours)
        line(out, "colours", std::to_string(*colours) + " in the colour map");
    std::string masking = host::maskingName(b.masking);
    // The transparent colour appears here for masking codes 2 and 3, while bitmapJson writes it
    // whatever the code.
    if (b.masking == 2 || b.masking == 3)
        masking += ", colour " + std::to_string(b.transparentColour);
    line(out, "masking", masking);
}

void tileLines(std::string& out, const host::TileHeader& t) {
    // A bytesPerChannel field of 0 is reported as one byte and any other value as two; tileJson
    // follows the same rule.
    line(out, "tiles",
         std::to_string(t.tiles) + ", " + std::to_string(t.bytesPerChannel == 0 ? 1 : 2) +
             "-byte channels, flags " + hex32(t.flags));
}

} // namespace

std::string infoText(const Description& d) {
    std::string out = d.file + "\n";
    if (!d.read)
        return out;
    const host::IffSummary& s = d.summary;
    std::int64_t width = 0, height = 0;
    // Comes before the IFF test, so a file that is not IFF still gets its size if the plug-in
    // opened it.
    if (pictureSize(d, width, height))
        line(out, "size", std::to_string(width) + " x " + std::to_string(height) + " pixels");
    if (!s.iff) {
        line(out, "kind", "not IFF" + (s.looksLike.empty() ? "" : ": " + s.looksLike));
        line(out, "file", std::to_string(s.fileSize) + " bytes");
        return out;
    }
    line(out, "kind",
         host::kindName(s) + " (" + s.group + " " + s.type + ", " + std::to_string(s.fileSize) +
             " bytes)");
    // A depth of 0, like an empty compression text below, means there is nothing to report and
    // drops the line; addJson writes null in these cases.
    if (const std::uint32_t depth = host::storedDepth(s); depth != 0)
        line(out, "depth", std::to_string(depth) + " bits a pixel as stored");
    if (const std::string compression = host::compressionText(s); !compression.empty())
        line(out, "compression", compression);
    line(out, "pixel shape", shapeText(host::pixelShape(s)));
    // bitmapLines prints the colour map size itself, so the second branch serves a CMAP without a
    // BMHD and the line is not printed twice.
    if (s.bmhd)
        bitmapLines(out, *s.bmhd, s.cmapColours);
    else if (s.cmapColours)
        line(out, "colours", std::to_string(*s.cmapColours) + " in the colour map");
    if (s.tbhd)
        tileLines(out, *s.tbhd);
    // The raw word is printed even when displayModes names no flag in it; the brackets are then
    // left out.
    if (s.camg) {
        const std::string modes = joined(host::displayModes(*s.camg), " ");
        line(out, "display", "CAMG " + hex32(*s.camg) + (modes.empty() ? "" : " (" + modes + ")"));
    }
    line(out, "plug-in", plugInText(d));
    for (const auto& [label, value] : metadataFields(s.metadata))
        line(out, label, value);
    std::size_t i = 0;
    line(out, "chunks", chunkList(s.chunks, i, 0) + (s.chunksCapped ? ", ..." : ""));
    if (s.trailingBytes != 0)
        line(out, "after",
             std::to_string(s.trailingBytes) + " bytes past the end of the " + s.group + " group");
    if (!s.problem.empty())
        line(out, "damage", s.problem);
    return out;
}

namespace {

// The key is written in either case, so a reader of the JSON finds the member and meets null where
// there is no value.
void optionalNumber(Json& json, const char* key, bool present, std::int64_t value) {
    json.key(key);
    if (present)
        json.number(value);
    else
        json.null();
}

// Walks the same flat list as chunkList but gives each chunk its own object, without merging runs.
// With depths 0, 1, 1, 0 and a group first, the nested call takes entries 1 and 2 and returns with
// i at 3, which becomes the next element of the outer array.
void chunksJson(Json& json, const std::vector<host::ChunkEntry>& chunks, std::size_t& i,
                int depth) {
    json.beginArray();
    while (i < chunks.size() && chunks[i].depth == depth) {
        const host::ChunkEntry& c = chunks[i++];
        json.beginObject().key("id").string(c.id);
        if (!c.type.empty())
            json.key("type").string(c.type);
        json.key("offset").number(std::int64_t(c.offset)).key("size").number(c.size);
        // Decided by the type and not by the next entry's depth, so a group without contents still
        // gets an empty array.
        if (!c.type.empty()) {
            json.key("chunks");
            chunksJson(json, chunks, i, depth + 1);
        }
        json.endObject();
    }
    json.endArray();
}

// Adds members to the object the caller has open, so it must be called between beginObject and
// endObject. Masking is given both as a name and as the raw code.
void bitmapJson(Json& json, const host::BitmapHeader& b) {
    json.key("planes").number(b.planes);
    json.key("compressionCode").number(b.compression);
    json.key("masking").string(host::maskingName(b.masking));
    json.key("maskingCode").number(b.masking);
    json.key("transparentColour").number(b.transparentColour);
    json.key("aspect").beginObject().key("x").number(b.xAspect).key("y").number(b.yAspect);
    json.endObject();
    json.key("pageSize").beginObject().key("width").number(b.pageWidth);
    json.key("height").number(b.pageHeight).endObject();
}

void tileJson(Json& json, const host::TileHeader& t) {
    json.key("compressionCode").number(t.compression);
    json.key("tiles").number(t.tiles).key("tileFlags").number(t.flags);
    json.key("bytesPerChannel").number(t.bytesPerChannel == 0 ? 1 : 2);
    json.key("aspect").beginObject().key("x").number(t.aspectNumerator);
    json.key("y").number(t.aspectDenominator).endObject();
}

} // namespace

void addJson(Json& json, const Description& d) {
    const host::IffSummary& s = d.summary;
    json.beginObject().key("file").string(d.file);
    // Success is judged by the failure text alone; d.read decides separately how much of the
    // object follows.
    json.key("ok").boolean(d.failure.empty());
    json.key("error");
    if (d.failure.empty())
        json.null();
    else
        json.string(d.failure);
    // The early returns close the object first, so the caller's document stays balanced and
    // further values can follow.
    if (!d.read)
        return void(json.endObject());
    json.key("fileBytes").number(std::int64_t(s.fileSize));
    std::int64_t width = 0, height = 0;
    const bool sized = pictureSize(d, width, height);
    optionalNumber(json, "width", sized, width);
    optionalNumber(json, "height", sized, height);
    json.key("iff").boolean(s.iff);
    if (!s.iff)
        return void(json.endObject());
    json.key("group").string(s.group).key("kind").string(s.kind());
    json.key("kindName").string(host::kindName(s));
    optionalNumber(json, "depth", host::storedDepth(s) != 0, host::storedDepth(s));
    json.key("compression");
    if (const std::string compression = host::compressionText(s); compression.empty())
        json.null();
    else
        json.string(compression);
    const host::PixelShape shape = host::pixelShape(s);
    // The ratio is written even when the shape is unknown, so a reader has to look at "known"
    // before relying on x and y.
    json.key("pixelShape").beginObject().key("known").boolean(shape.known);
    json.key("x").number(shape.aspect.x).key("y").number(shape.aspect.y);
    json.key("dpi");
    if (shape.dpi)
        json.beginObject().key("x").number(shape.dpi->x).key("y").number(shape.dpi->y).endObject();
    else
        json.null();
    json.endObject();
    json.key("metadata").beginObject();
    for (const auto& [label, value] : metadataFields(s.metadata))
        json.key(label).string(value);
    json.endObject();
    json.key("declaredBytes").number(s.declaredSize);
    if (s.bmhd)
        bitmapJson(json, *s.bmhd);
    if (s.tbhd)
        tileJson(json, *s.tbhd);
    optionalNumber(json, "colours", s.cmapColours.has_value(), s.cmapColours.value_or(0));
    optionalNumber(json, "camg", s.camg.has_value(), s.camg.value_or(0));
    json.key("displayModes").beginArray();
    // A missing CAMG is looked up as 0, a word with no flags set; the null under "camg" tells the
    // two cases apart.
    for (const std::string& mode : host::displayModes(s.camg.value_or(0)))
        json.string(mode);
    json.endArray();
    json.key("plugIn");
    // The member takes one of two forms: the facts of an opened picture, or a lone "answer" naming
    // the result that kept it closed.
    if (d.opened) {
        json.beginObject().key("colourKind").string(host::colourKindName(d.facts.colourKind));
        json.key("bitsPerSample").number(d.facts.bitsPerSample);
        json.key("samplesPerPixel").number(d.facts.samplesPerPixel);
        json.key("channels").number(channels(d));
        json.key("alpha").string(alphaName(d.alphaKind));
        json.key("pages").number(d.facts.pages).endObject();
    } else {
        json.beginObject().key("answer").string(host::resultName(d.answer)).endObject();
    }
    // The walk starts at the first entry and at depth 0, that of the outermost group's chunks.
    std::size_t i = 0;
    json.key("chunks");
    chunksJson(json, s.chunks, i, 0);
    json.key("chunksCapped").boolean(s.chunksCapped);
    json.key("trailingBytes").number(std::int64_t(s.trailingBytes));
    json.key("damage");
    if (s.problem.empty())
        json.null();
    else
        json.string(s.problem);
    json.endObject();
}

} // namespace convert
