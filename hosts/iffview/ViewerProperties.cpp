/*
 * Builds the properties of the picture on show as text, a label and a value to a line.
 * propertiesText gathers them from the viewer's summary, facts and shape, and the helpers append
 * to the same narrow string, which is widened once at the end. Some properties a picture lacks are
 * left out, while a missing pixel shape or alpha is stated.
 */
#include <cstdio>

#include "common/PictureKind.h"
#include "common/Results.h"
#include "common/Text.h"
#include "common/Win32Text.h"
#include "iffview/ViewerParts.h"

namespace viewer {

namespace {

// "Label        text", the lines of a longer text under one another.
void line(std::string& out, const char* label, const std::string& text) {
    // Pads the label to 14 columns, so "File" is followed by ten spaces. The indent of
    // continuation lines below must stay the same width, and labels shorter than 14, or the
    // columns no longer line up.
    char head[32];
    std::snprintf(head, sizeof head, "%-14s", label);
    out += head;
    for (const char c : host::shownText(text))
        out += c == '\n' ? "\n" + std::string(14, ' ') : std::string(1, c);
    out += "\n";
}

std::string shapeText(const host::PixelShape& shape) {
    if (!shape.known)
        return "not given: shown square";
    std::string text = std::to_string(shape.aspect.x) + ":" + std::to_string(shape.aspect.y);
    if (shape.dpi)
        text +=
            " (" + std::to_string(shape.dpi->x) + " x " + std::to_string(shape.dpi->y) + " dpi)";
    return text;
}

void metadataLines(std::string& out, const host::Metadata& m) {
    // Pointers into m, used only within this call. The order here is the order of the lines, and
    // empty texts get none.
    const std::pair<const char*, const std::string*> texts[] = {
        {"Title", &m.title},         {"Author", &m.author},
        {"Copyright", &m.copyright}, {"Description", &m.description},
        {"Comment", &m.comment},     {"Date", &m.date},
        {"Software", &m.software}};
    for (const auto& [label, text] : texts)
        if (!text->empty())
            line(out, label, *text);
    // EXIF, XMP and ICC data are given by their size, not their content; a profile's name follows
    // when there is one.
    if (!m.exif.empty())
        line(out, "EXIF", std::to_string(m.exif.size()) + " bytes");
    if (!m.xmp.empty())
        line(out, "XMP", std::to_string(m.xmp.size()) + " bytes");
    if (!m.icc.empty())
        line(out, "ICC profile",
             std::to_string(m.icc.size()) + " bytes" + (m.iccName.empty() ? "" : ", " + m.iccName));
}

} // namespace

std::wstring propertiesText(const Viewer& v) {
    const host::IffSummary& s = v.summary;
    std::string out;
    line(out, "File", host::narrow(v.fileName) + ", " + std::to_string(s.fileSize) + " bytes");
    line(out, "Size",
         std::to_string(v.facts.width) + " x " + std::to_string(v.facts.height) + " pixels");
    line(out, "Kind", host::kindName(s) + " (" + s.group + " " + s.type + ")");
    // A depth of 0 drops the whole line, compression included.
    if (const std::uint32_t depth = host::storedDepth(s); depth != 0)
        line(out, "Stored",
             std::to_string(depth) + " bits a pixel, " +
                 (host::compressionText(s).empty() ? "compression not given"
                                                   : host::compressionText(s)));
    line(out, "Pixel shape", shapeText(v.shape) + (v.squarePixels ? ", shown square" : ""));
    // Masking of 0, or no bmhd at all, gives no line.
    if (s.bmhd && s.bmhd->masking != 0)
        line(out, "Masking", host::maskingName(s.bmhd->masking));
    line(out, "Delivered",
         host::colourKindName(v.facts.colourKind) + ", " + std::to_string(v.facts.bitsPerSample) +
             " bits per sample");
    // Any kind other than the two named reads as "none".
    line(out, "Alpha",
         v.alphaKind == IDP_ALPHA_STRAIGHT        ? "straight"
         : v.alphaKind == IDP_ALPHA_PREMULTIPLIED ? "premultiplied"
                                                    : "none");
    metadataLines(out, s.metadata);
    return host::widen(out);
}

} // namespace viewer
