/*
 * Turns a filled Description into the labelled text block of infoText and the JSON object of
 * describeJson. Both take size, channels and metadata from the same helpers, so the two agree, and
 * both stop early: an unread file gets little more than its name, and a file that is not IFF gets
 * no chunk facts. The chunk list is flat, with a depth for each entry, and two recursive walks,
 * chunkList and chunksJson, rebuild the nesting while sharing one index by reference.
 */
#include "iffconvert/Describe.h"

#include <cstdio>

#include "common/PictureKind.h"
#include "common/PixelShape.h"
#include "common/Results.h"
#include "common/Text.h"

namespace convert {

namespace {

std::string hex32(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", value);
    return text;
}

std::string joined(const std::vector<std::string>& words, const char* between) {
    // The separator goes in once something has been written, so an empty list gives an empty text,
    // which infoText tests for on the display modes.
    std::string out;
    for (const std::string& w : words)
        out += (out.empty() ? "" : between) + w;
    return out;
}

// Width and height: the plug-in's when it opened the picture, else the header chunk's.
bool pictureSize(const Description& d, std::int64_t& width, std::int64_t& height) {
    // The outputs are left alone when false is returned; both callers start them at 0.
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
    // `i` is shared through all levels: a call consumes the entries at its own depth, a deeper
    // call the ones below, and the loop ends at the first entry of another depth, where the caller
    // goes on.
    std::string out;
    while (i < chunks.size() && chunks[i].depth == depth) {
        const host::ChunkEntry& first = chunks[i];
        std::size_t count = 0;
        std::uint64_t bytes = 0;
        std::string inside;
        // A run goes on while plain chunks of the same identifier follow at this depth; two BODY
        // chunks of 100 and 200 bytes become "BODY x2 (300)". A typed group ends its run at once,
        // as does a chunk with contents, so the brackets stand behind the entry they belong to.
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

// A labelled line; the lines of a text of several under one another, control characters escaped.
void line(std::string& out, const char* label, const std::string& text) {
    // Two spaces and 13 columns of label make 15, the indent that a further line of the same text
    // gets.
    char head[32];
    std::snprintf(head, sizeof head, "  %-13s", label);
    out += head;
    for (const char c : host::shownText(text))
        out += c == '\n' ? std::string("\n") + std::string(15, ' ') : std::string(1, c);
    out += "\n";
}

std::string alphaName(std::int32_t kind) {
    return kind == IDP_ALPHA_STRAIGHT        ? "straight"
           : kind == IDP_ALPHA_PREMULTIPLIED ? "premultiplied"
                                             : "none";
}

// Channels the plug-in delivers: one for indexed pictures, three for RGB, one more for alpha.
int channels(const Description& d) {
    // An RGB picture with alpha has 4 channels, an indexed one with alpha 2.
    const int colour = d.facts.colourKind == 4 ? 1 : 3;
    return colour + (d.alphaKind != IDP_ALPHA_NONE ? 1 : 0);
}

std::string plugInText(const Description& d) {
    // Without an opened picture there are no facts to show, so the plug-in's answer stands in
    // their place.
    if (!d.opened)
        return "does not open it (" + host::resultName(d.answer) + ")";
    const host::Facts& f = d.facts;
    const std::string alpha =
        d.alphaKind == IDP_ALPHA_NONE ? "no alpha" : alphaName(d.alphaKind) + " alpha";
    return host::colourKindName(f.colourKind) + ", " + std::to_string(f.bitsPerSample) +
           " bits per sample, " + std::to_string(channels(d)) + " channel" +
           (channels(d) == 1 ? "" : "s") + ", " + alpha + ", " + std::to_string(f.pages) + " page" +
           (f.pages == 1 ? "" : "s");
}

std::string shapeText(const host::PixelShape& shape) {
    // shapeJson gives the aspect numbers in this case too, next to "known" as false.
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
    // The pointers save copying the texts. The labels are also the member names of the JSON's
    // metadata, so a change here alters that output as well, and their order here is the order in
    // both.
    const std::pair<const char*, const std::string*> texts[] = {
        {"title", &m.title},         {"author", &m.author},
        {"copyright", &m.copyright}, {"description", &m.description},
        {"comment", &m.comment},     {"date", &m.date},
        {"software", &m.software}};
    for (const auto& [label, value] : texts)
        if (!value->empty())
            fields.emplace_back(label, *value);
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
    // Just these two masking codes bring the transparent colour into the line; addBitmap writes it
    // whatever the code.
    if (b.masking == 2 || b.masking == 3)
        masking += ", colour " + std::to_string(b.transparentColour);
    line(out, "masking", masking);
}

void tileLines(std::string& out, const host::TileHeader& t) {
    // A stored 0 means one byte per channel and anything else two; addTiles maps it the same way.
    line(out, "tiles",
         std::to_string(t.tiles) + ", " + std::to_string(t.bytesPerChannel == 0 ? 1 : 2) +
             "-byte channels, flags " + hex32(t.flags));
}

// "100 ms each", or each delay in turn.
std::string delaysText(const std::vector<std::int32_t>& delays) {
    // all_of is true of an empty list, so without the first test delays[0] would be read where
    // there is none. {100, 100} gives "100 ms each", {100, 40} gives "100, 40 ms".
    if (!delays.empty() &&
        std::all_of(delays.begin(), delays.end(), [&](std::int32_t ms) { return ms == delays[0]; }))
        return std::to_string(delays[0]) + " ms each";
    std::vector<std::string> each;
    for (const std::int32_t ms : delays)
        each.push_back(std::to_string(ms));
    return joined(each, ", ") + " ms";
}

void frameLines(std::string& out, const Description& d) {
    // A still picture gets neither line. With 12 frames of which the loop shows 10, the first line
    // ends in the note on the repeated two.
    if (d.frames > 1) {
        line(out, "frames",
             std::to_string(d.frames) + (d.loopFrames < d.frames
                                             ? "; a loop shows " + std::to_string(d.loopFrames) +
                                                   ", the last two repeating the first two"
                                             : ", all shown in a loop"));
        line(out, "delays", delaysText(d.delays));
    }
    std::vector<std::string> operations;
    for (const std::uint8_t op : d.anim.operations())
        operations.push_back(host::operationName(op));
    if (d.anim.animation())
        line(out, "operations", joined(operations, ", "));
    std::vector<std::string> ranges;
    // rangeCycles runs alongside the ranges and is indexed unchecked, so it needs an entry for
    // each range.
    for (std::size_t i = 0; i < d.ranges.ranges.size(); ++i)
        ranges.push_back(host::describeRange(d.ranges.ranges[i], d.rangeCycles[i]));
    // Joined by newlines, which line() turns into indented lines under one label.
    if (!ranges.empty())
        line(out, "cycling", joined(ranges, "\n"));
}

} // namespace

std::string infoText(const Description& d) {
    std::string out = host::shownText(d.file) + "\n";
    // The reason for a failure isn't part of this block; describeJson has it as "error".
    if (!d.read)
        return out;
    const host::IffSummary& s = d.summary;
    std::int64_t width = 0, height = 0;
    if (pictureSize(d, width, height))
        line(out, "size", std::to_string(width) + " x " + std::to_string(height) + " pixels");
    // A file that is not IFF has no chunks to tell of, so its block ends here, with what it looks
    // like where that is known.
    if (!s.iff) {
        line(out, "kind", "not IFF" + (s.looksLike.empty() ? "" : ": " + s.looksLike));
        line(out, "file", std::to_string(s.fileSize) + " bytes");
        return out;
    }
    line(out, "kind",
         host::kindName(s) + " (" + s.group + " " + s.type + ", " + std::to_string(s.fileSize) +
             " bytes)");
    // A depth of 0 stands for none known and gives no line; addPicture writes null for it.
    if (const std::uint32_t depth = host::storedDepth(s); depth != 0)
        line(out, "depth", std::to_string(depth) + " bits a pixel as stored");
    if (const std::string compression = host::compressionText(s); !compression.empty())
        line(out, "compression", compression);
    line(out, "pixel shape", shapeText(host::pixelShape(s)));
    if (s.bmhd)
        bitmapLines(out, *s.bmhd, s.cmapColours);
    else if (s.cmapColours)
        line(out, "colours", std::to_string(*s.cmapColours) + " in the colour map");
    if (s.tbhd)
        tileLines(out, *s.tbhd);
    if (s.camg) {
        const std::string modes = joined(host::displayModes(*s.camg), " ");
        line(out, "display", "CAMG " + hex32(*s.camg) + (modes.empty() ? "" : " (" + modes + ")"));
    }
    line(out, "plug-in", plugInText(d));
    frameLines(out, d);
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

using Json = nlohmann::ordered_json;

// A default-made Json is null: the member stays in the object, and readers can tell "not known"
// from 0.
Json optionalNumber(bool present, std::int64_t value) { return present ? Json(value) : Json(); }

Json optionalText(const std::string& text) { return text.empty() ? Json() : Json(text); }

Json chunksJson(const std::vector<host::ChunkEntry>& chunks, std::size_t& i, int depth) {
    // Made an array at once, since a Json without elements would otherwise be written as null
    // instead of [].
    Json list = Json::array();
    while (i < chunks.size() && chunks[i].depth == depth) {
        // The index moves past the group before the recursion, so the inner call starts at the
        // first child. Unlike in chunkList, chunks of one identifier are not folded, and a group
        // without contents still gets an empty list.
        const host::ChunkEntry& c = chunks[i++];
        Json chunk;
        chunk["id"] = c.id;
        if (!c.type.empty())
            chunk["type"] = c.type;
        chunk["offset"] = std::int64_t(c.offset);
        chunk["size"] = c.size;
        if (!c.type.empty())
            chunk["chunks"] = chunksJson(chunks, i, depth + 1);
        list.push_back(std::move(chunk));
    }
    return list;
}

void addBitmap(Json& json, const host::BitmapHeader& b) {
    json["planes"] = b.planes;
    json["compressionCode"] = b.compression;
    json["masking"] = host::maskingName(b.masking);
    json["maskingCode"] = b.masking;
    json["transparentColour"] = b.transparentColour;
    // nlohmann's JSON makes an object of a list whose elements are all pairs starting with a
    // string; other lists become arrays.
    json["aspect"] = {{"x", b.xAspect}, {"y", b.yAspect}};
    json["pageSize"] = {{"width", b.pageWidth}, {"height", b.pageHeight}};
}

// compressionCode and aspect are also keys of addBitmap, so the later of the two calls sets them.
void addTiles(Json& json, const host::TileHeader& t) {
    json["compressionCode"] = t.compression;
    json["tiles"] = t.tiles;
    json["tileFlags"] = t.flags;
    json["bytesPerChannel"] = t.bytesPerChannel == 0 ? 1 : 2;
    json["aspect"] = {{"x", t.aspectNumerator}, {"y", t.aspectDenominator}};
}

Json shapeJson(const host::PixelShape& shape) {
    Json json = {{"known", shape.known}, {"x", shape.aspect.x}, {"y", shape.aspect.y}};
    json["dpi"] = shape.dpi ? Json{{"x", shape.dpi->x}, {"y", shape.dpi->y}} : Json();
    return json;
}

Json plugInJson(const Description& d) {
    // Readers tell the two forms apart by "answer", which is there just when the picture was not
    // opened.
    if (!d.opened)
        return {{"answer", host::resultName(d.answer)}};
    return {{"colourKind", host::colourKindName(d.facts.colourKind)},
            {"bitsPerSample", d.facts.bitsPerSample},
            {"samplesPerPixel", d.facts.samplesPerPixel},
            {"channels", channels(d)},
            {"alpha", alphaName(d.alphaKind)},
            {"pages", d.facts.pages}};
}

// What the chunks say of a picture in an IFF file, after the members every file has.
void addFrames(Json& json, const Description& d) {
    // Indexed by the value of r.chunk, so the names must keep the order of those values.
    static const char* const kChunks[] = {"CRNG", "CCRT", "DRNG"};
    json["frames"] = d.frames;
    json["loopFrames"] = d.loopFrames;
    json["delays"] = d.delays;
    Json operations = Json::array();
    for (const std::uint8_t op : d.anim.operations())
        operations.push_back({{"code", op}, {"name", host::operationName(op)}});
    json["operations"] = std::move(operations);
    Json ranges = Json::array();
    for (std::size_t i = 0; i < d.ranges.ranges.size(); ++i) {
        const host::ColourRange& r = d.ranges.ranges[i];
        ranges.push_back({{"chunk", kChunks[int(r.chunk)]},
                          {"low", r.low},
                          {"high", r.high},
                          {"stepsPerSecond", r.stepsPerSecond()},
                          {"reverse", r.reverse},
                          {"cycles", bool(d.rangeCycles[i])}});
    }
    json["colourRanges"] = std::move(ranges);
}

// The members keep the order of these statements, as Json is the ordered kind, so moving a line
// moves its output.
void addPicture(Json& json, const Description& d) {
    const host::IffSummary& s = d.summary;
    json["group"] = s.group;
    json["kind"] = s.kind();
    json["kindName"] = host::kindName(s);
    json["depth"] = optionalNumber(host::storedDepth(s) != 0, host::storedDepth(s));
    json["compression"] = optionalText(host::compressionText(s));
    json["pixelShape"] = shapeJson(host::pixelShape(s));
    // An object from the start, so a picture without metadata gives {} and not null.
    Json metadata = Json::object();
    for (const auto& [label, value] : metadataFields(s.metadata))
        metadata[label] = value;
    json["metadata"] = std::move(metadata);
    json["declaredBytes"] = s.declaredSize;
    if (s.bmhd)
        addBitmap(json, *s.bmhd);
    if (s.tbhd)
        addTiles(json, *s.tbhd);
    json["colours"] = optionalNumber(s.cmapColours.has_value(), s.cmapColours.value_or(0));
    json["camg"] = optionalNumber(s.camg.has_value(), s.camg.value_or(0));
    // Without a CAMG the modes are those of 0, while "camg" itself is null.
    json["displayModes"] = host::displayModes(s.camg.value_or(0));
    json["plugIn"] = plugInJson(d);
    addFrames(json, d);
    std::size_t i = 0;
    json["chunks"] = chunksJson(s.chunks, i, 0);
    json["chunksCapped"] = s.chunksCapped;
    json["trailingBytes"] = std::int64_t(s.trailingBytes);
    json["damage"] = optionalText(s.problem);
}

} // namespace

nlohmann::ordered_json describeJson(const Description& d) {
    // These three members are all that an unread file gets. "ok" follows from the failure text
    // alone, so whoever fills the Description must set a reason for a picture that was read but
    // not opened.
    Json json = {{"file", d.file}, {"ok", d.failure.empty()}, {"error", optionalText(d.failure)}};
    if (!d.read)
        return json;
    json["fileBytes"] = std::int64_t(d.summary.fileSize);
    std::int64_t width = 0, height = 0;
    const bool sized = pictureSize(d, width, height);
    // null when neither the plug-in nor a header gave a size, since 0 would look like a stated
    // value.
    json["width"] = optionalNumber(sized, width);
    json["height"] = optionalNumber(sized, height);
    json["iff"] = d.summary.iff;
    if (d.summary.iff)
        addPicture(json, d);
    return json;
}

} // namespace convert
