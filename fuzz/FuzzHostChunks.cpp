// The hosts' own reading of a file, on any bytes: the chunk summary, the pixel shape, the kind's
// name, the --info and --json descriptions and the PNG chunks made from them. Nothing throws or
// aborts; the text a terminal or a window shows has no control characters; iTXt and every text
// taken from the chunks is valid UTF-8, tEXt is Latin-1 without NULs.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/AnimChunks.h"
#include "common/ChunkSummary.h"
#include "common/ColourCycling.h"
#include "common/PictureKind.h"
#include "common/PixelShape.h"
#include "common/Results.h"
#include "common/Text.h"
#include "iffconvert/Describe.h"
#include "iffconvert/PngChunks.h"

namespace {

void check(bool holds, const char* what) {
    if (!holds) {
        std::fprintf(stderr, "host chunks: %s\n", what);
        std::abort();
    }
}

// What a terminal receives: line feeds and tabs, no other control byte.
void checkShown(const std::string& text) {
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        check(u >= 0x20 || u == '\n' || u == '\t', "a control character is shown raw");
        check(u != 0x7F, "DEL is shown raw");
    }
    check(host::validUtf8(text), "shown text is not UTF-8");
    check(text.find("\xC2\x9B") == std::string::npos, "a C1 control is shown raw");
}

void checkMetadata(const host::Metadata& m) {
    for (const std::string* text : {&m.title, &m.author, &m.copyright, &m.description, &m.comment,
                                    &m.date, &m.software, &m.iccName}) {
        check(host::validUtf8(*text), "chunk text is not UTF-8");
        check(text->find('\0') == std::string::npos, "chunk text holds a NUL");
        checkShown(host::shownText(*text));
    }
}

// Keyword, NUL, then Latin-1 text for tEXt; keyword, NUL, two flags, two NUL-ended fields, then
// UTF-8 for iTXt.
void checkPngText(const convert::PngChunk& c) {
    const std::string data(c.data.begin(), c.data.end());
    const std::size_t keywordEnd = data.find('\0');
    if (c.type == "tEXt") {
        check(keywordEnd != std::string::npos && keywordEnd >= 1 && keywordEnd <= 79, "keyword");
        check(data.find('\0', keywordEnd + 1) == std::string::npos, "tEXt holds a NUL");
    } else if (c.type == "iTXt") {
        check(keywordEnd != std::string::npos && data.size() >= keywordEnd + 5, "iTXt header");
        const std::string text = data.substr(keywordEnd + 5);
        check(host::validUtf8(text), "iTXt is not UTF-8");
        check(text.find('\0') == std::string::npos, "iTXt holds a NUL");
    }
}

void describe(const host::IffSummary& summary, const host::AnimChunks& anim,
              const host::ColourRanges& ranges, const std::string& file, bool opened) {
    convert::Description d;
    d.anim = anim;
    d.ranges = ranges;
    for (const host::ColourRange& range :
         ranges.ranges) // one answer a range, as the converter gives
        d.rangeCycles.push_back(range.active);
    d.file = file;
    d.read = true;
    d.summary = summary;
    d.opened = opened;
    d.answer = IDP_ERR_FAIL;
    checkShown(convert::infoText(d));
    // Strictly: what the chunks give is UTF-8 (a file name need not be, and is replaced).
    d.file = "picture.iff";
    convert::describeJson(d).dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::strict);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const host::IffSummary s = host::summarize(data, size);
    check(s.chunks.size() <= host::kMaxChunks, "more chunks than the limit");
    checkMetadata(s.metadata);
    const host::PixelShape shape = host::pixelShape(s);
    check(shape.aspect.x >= 1 && shape.aspect.y >= 1 &&
              shape.aspect.x <= std::uint64_t(host::kMostStretch) * shape.aspect.y &&
              shape.aspect.y <= std::uint64_t(host::kMostStretch) * shape.aspect.x,
          "pixel shape past the stretch allowed");
    checkShown(host::shownText(host::kindName(s)));
    host::storedDepth(s);
    host::compressionText(s);
    host::transparentIndex(s);
    host::lassoMasking(s);
    checkShown(host::openFailure(IDP_ERR_FAIL, s));
    for (const convert::PngChunk& c :
         convert::describingChunks(host::physicalPixels(shape), s.metadata))
        checkPngText(c);
    const std::string name(reinterpret_cast<const char*>(data), size < 16 ? size : 16);
    // The frame headers and colour ranges the converter describes and the viewer cycles.
    const host::AnimChunks anim = host::readAnimChunks(data, size, s);
    for (const std::uint8_t operation : anim.operations())
        checkShown(host::operationName(operation));
    const host::ColourRanges ranges = host::readColourRanges(data, size, s);
    for (const host::ColourRange& range : ranges.ranges)
        checkShown(host::describeRange(range, range.active));
    describe(s, anim, ranges, name, false);
    describe(s, anim, ranges, name, true);
    return 0;
}
