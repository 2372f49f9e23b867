// The hosts' own reading of IFF files: what it reports for well-formed layouts of every group
// kind, what it calls damage, and that no cut or changed byte of a file makes it read outside
// the file (the sweep runs under AddressSanitizer).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/ChunkSummary.h"
#include "common/PictureKind.h"
#include "common/PixelShape.h"
#include "support/IffBuilder.h"
#include "support/SamplePicture.h"

namespace {

using iff::Bytes;

host::IffSummary summarize(const Bytes& file) { return host::summarize(file.data(), file.size()); }

// Writes the chunk list as one line to compare: a '>' for each level of depth, the id, and a
// group's type after a colon. Types keep their padding, so "FORM:PBM " followed by the separator
// shows two spaces in the expected strings.
std::string ids(const host::IffSummary& s) {
    std::string out;
    for (const host::ChunkEntry& c : s.chunks)
        out += (out.empty() ? "" : " ") + std::string(std::size_t(c.depth), '>') + c.id +
               (c.type.empty() ? "" : ":" + c.type);
    return out;
}

// A chunk padded to four bytes, as Maya's groups are.
Bytes chunk4(const char* id, const Bytes& data) {
    // The stored length is that of the data alone; the zeros added below are not counted in it.
    // The nine bytes of RGBA make 8 + 9 = 17 bytes, filled up to 20.
    Bytes out = iff::rawChunk(id, std::uint32_t(data.size()), data);
    while (out.size() % 4 != 0)
        out.push_back(0);
    return out;
}

TEST(ChunkSummary, ReadsTextAsUtf8OrLatin1AndJoinsAnnotations) {
    // The last chunk claims 40 bytes and holds three, so its text must be dropped and not shown in
    // part.
    const Bytes file = iff::form(
        "ILBM", {iff::chunk("NAME", Bytes{'C', 'a', 'f', 0xE9, 0, 'x'}),
                 iff::chunk("AUTH", Bytes{'J', 0xC3, 0xB6, 'r', 'g', ' ', '\r', '\n'}),
                 iff::chunk("ANNO", Bytes{'o', 'n', 'e'}), iff::chunk("ANNO", Bytes{'t', 'w', 'o'}),
                 iff::chunk("EXIF", Bytes{'E', 'x', 'i', 'f', 0, 0, 'I', 'I', '*', 0}),
                 iff::rawChunk("(c) ", 40, Bytes{'c', 'u', 't'})});
    const host::Metadata m = summarize(file).metadata;
    // 0xE9 followed by a NUL is no UTF-8 sequence, so the byte is taken as Latin-1 and becomes the
    // two bytes C3 A9.
    EXPECT_EQ(m.title, "Caf\xC3\xA9");  // Latin-1 é, cut at the NUL
    EXPECT_EQ(m.author, "J\xC3\xB6rg"); // UTF-8 kept, trailing space and line end gone
    EXPECT_EQ(m.description, "one\ntwo");
    // The six bytes "Exif", NUL, NUL are taken off. What is left is binary: its closing zero
    // stays, where a text would have ended at it.
    EXPECT_EQ(m.exif, (Bytes{'I', 'I', '*', 0}));
    EXPECT_EQ(m.copyright, ""); // a cut chunk says nothing
}

// FVER's "$VER: " prefix is taken off before the text is trimmed, so that what is left of a
// prefix alone (or one cut by a NUL) is no version and no exception.
TEST(ChunkSummary, ReadsVersionTextsOfEveryLength) {
    // The prefix is all six bytes with the space, so "$VER:" alone is ordinary text and is kept.
    // In the second case a space and a line feed are left after the prefix, and trimming makes
    // them empty; in the third the NUL hides "xy".
    const struct {
        Bytes data;
        const char* software;
    } cases[] = {
        {{'$', 'V', 'E', 'R', ':', ' '}, ""},
        {{'$', 'V', 'E', 'R', ':', ' ', ' ', '\n'}, ""},
        {{'$', 'V', 'E', 'R', ':', ' ', 0, 'x', 'y'}, ""},
        {{'$', 'V', 'E', 'R', ':'}, "$VER:"},
        {{'$', 'V', 'E', 'R', ':', ' ', 'D', 'P', 'a', 'i', 'n', 't', ' ', '5'}, "DPaint 5"},
        {{'D', 'P'}, "DP"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.software);
        EXPECT_EQ(summarize(iff::form("ILBM", {iff::chunk("FVER", c.data)})).metadata.software,
                  c.software);
    }
}

TEST(ChunkSummary, ReadsThePictureHeadersAndListsChunksInOrder) {
    const host::IffSummary s = summarize(sample::file());
    EXPECT_TRUE(s.iff);
    EXPECT_EQ(s.group, "FORM");
    EXPECT_EQ(s.kind(), "ILBM");
    EXPECT_EQ(ids(s), "BMHD CMAP CAMG BODY");
    ASSERT_TRUE(s.bmhd.has_value());
    EXPECT_EQ(s.bmhd->width, 320);
    EXPECT_EQ(s.bmhd->height, 200);
    EXPECT_EQ(s.bmhd->planes, 5);
    EXPECT_EQ(s.bmhd->compression, 1);
    EXPECT_EQ(s.bmhd->xAspect, 10);
    EXPECT_EQ(s.bmhd->yAspect, 11);
    // The fallbacks here and for CAMG differ from the expected values, so a missing chunk fails
    // the test: no CMAP would give 0 and not 32, no CAMG 1 and not 0.
    EXPECT_EQ(s.cmapColours.value_or(0), 32u);
    EXPECT_EQ(s.camg.value_or(1), 0u);
    EXPECT_EQ(s.problem, "");
    EXPECT_EQ(s.trailingBytes, 0u);
}

// One file with the chunk list that ids() must give for it. `problem` is looked for inside the
// reported text, but an empty one demands that nothing is reported.
struct LayoutCase {
    const char* name;
    Bytes file;
    const char* chunks;
    const char* problem; // a part of it; "" for none
    std::uint64_t trailing = 0;
};

// StaysInsideCutAndChangedFiles takes entries 3 and 4 by index, the Maya groups and the LIST, so a
// case put in before them changes what that sweep covers.
std::vector<LayoutCase> layoutCases() {
    const Bytes header = iff::bmhd(8, 2, 1);
    const Bytes body = iff::chunk("BODY", Bytes(4, 0));
    const Bytes picture = iff::form("PBM ", {header, iff::chunk("ANNO", {'a', 'b', 'c'}), body});
    Bytes shortGroup = picture;
    // Byte 7 is the lowest byte of the big-endian group length. It goes from 56 to 52, which
    // leaves BODY's four data bytes past the stated end; they must be reported neither as damage
    // nor as trailing bytes.
    shortGroup[7] = std::uint8_t(shortGroup[7] - 4); // the group length 4 short, as some writers
    Bytes padded = picture;
    padded.insert(padded.end(), 128, 0x1A); // an XMODEM transfer's padding
    // The inner group's length, 4 + 8 + 9 = 21, counts its type, the RGBA header and nine data
    // bytes, but not the three padding bytes after them.
    const Bytes maya = iff::cat(
        {iff::id("FOR4"), iff::be32(4 + 36 + 8 + 8 + 20), iff::id("CIMG"),
         chunk4("TBHD", iff::cat({iff::be32(64), iff::be32(32), Bytes(12, 0), iff::be32(1)})),
         chunk4("AUTH", {'m', 'e'}), iff::id("FOR4"), iff::be32(4 + 8 + 9), iff::id("TBMP"),
         chunk4("RGBA", Bytes(9, 7))});
    // The only BMHD sits in the innermost of 41 FORMs. The listing ends with the group at depth
    // 16, so that header is never reached, and stopping there is not reported as a problem.
    Bytes nested = iff::form("ILBM", {header});
    for (int i = 0; i < 40; ++i)
        nested = iff::form("ILBM", {nested});
    // The cuts are counted from the layout of `picture`. Dropping 3 bytes leaves 1 of BODY's 4. 12
    // + 28 + 4 is the group header, the whole BMHD chunk and half of ANNO's eight-byte header. Ten
    // bytes end inside the twelve-byte FORM header.
    return {
        {"odd chunks are padded to even", picture, "BMHD ANNO BODY", ""},
        {"a short group length is followed to the file's end", shortGroup, "BMHD ANNO BODY", ""},
        {"bytes after the group are counted, not read", padded, "BMHD ANNO BODY", "", 128},
        {"Maya groups pad to four and nest", maya, "TBHD AUTH FOR4:TBMP >RGBA", ""},
        {"a list of pictures", iff::group("LIST", "ILBM", {picture, picture}),
         "FORM:PBM  >BMHD >ANNO >BODY FORM:PBM  >BMHD >ANNO >BODY", ""},
        {"a cut body", Bytes(picture.begin(), picture.end() - 3), "BMHD ANNO BODY",
         "the file ends inside the BODY chunk, 1 of the 4 bytes it claims present"},
        {"a cut chunk whose name is not text",
         iff::form("ILBM", {iff::rawChunk("\x01\x02\x03\x04", 268452944, Bytes(6, 0))}), "????",
         "the file ends inside a chunk whose name is not text (\?\?\?\?), 6 of the 268452944 "
         "bytes it claims present"},
        {"a cut chunk header", Bytes(picture.begin(), picture.begin() + 12 + 28 + 4), "BMHD",
         "the file ends inside a chunk header"},
        {"a cut group header", Bytes(picture.begin(), picture.begin() + 10), "",
         "the file ends inside the FORM header"},
        {"a short bitmap header", iff::form("ILBM", {iff::chunk("BMHD", Bytes(19, 0)), body}),
         "BMHD BODY", "the BMHD chunk has 19 bytes, not 20"},
        {"a chunk past its group",
         iff::form("ILBM",
                   {iff::group("FORM", "ILBM", {iff::rawChunk("BODY", 100, Bytes(4, 0))}), body}),
         "FORM:ILBM >BODY BODY", "the BODY chunk runs past the end of its group"},
        {"nesting is followed sixteen groups deep", nested,
         "FORM:ILBM >FORM:ILBM >>FORM:ILBM >>>FORM:ILBM >>>>FORM:ILBM >>>>>FORM:ILBM "
         ">>>>>>FORM:ILBM >>>>>>>FORM:ILBM >>>>>>>>FORM:ILBM >>>>>>>>>FORM:ILBM "
         ">>>>>>>>>>FORM:ILBM >>>>>>>>>>>FORM:ILBM >>>>>>>>>>>>FORM:ILBM >>>>>>>>>>>>>FORM:ILBM "
         ">>>>>>>>>>>>>>FORM:ILBM >>>>>>>>>>>>>>>FORM:ILBM >>>>>>>>>>>>>>>>FORM:ILBM",
         ""},
    };
}

TEST(ChunkSummary, FollowsEveryGroupLayoutAndNamesTheDamage) {
    for (const LayoutCase& c : layoutCases()) {
        SCOPED_TRACE(c.name);
        const host::IffSummary s = summarize(c.file);
        EXPECT_TRUE(s.iff);
        EXPECT_EQ(ids(s), c.chunks);
        // An empty expectation needs its own comparison: find("") succeeds in every string, so the
        // search below would accept any reported problem.
        if (*c.problem == '\0')
            EXPECT_EQ(s.problem, "");
        else
            EXPECT_NE(s.problem.find(c.problem), std::string::npos) << s.problem;
        EXPECT_EQ(s.trailingBytes, c.trailing);
    }
}

// A 4 x 2 header of two planes. The transparent colour is the big-endian word at offset 12 of the
// data, after the chunk's 8 header bytes; only its low byte is set from the argument, so
// `transparent` must stay below 256.
Bytes maskedHeader(unsigned masking, unsigned transparent) {
    Bytes header = iff::bmhd(4, 2, 2, masking);
    header[8 + 12] = 0;
    header[8 + 13] = std::uint8_t(transparent);
    return header;
}

// Eight bytes fit both kinds of picture used below: 2 rows x 2 planes x 2 bytes for the ILBMs,
// whose rows are filled up to 16 bits, and 2 rows x 4 bytes for the 4 x 2 PBM.
const Bytes kBody = iff::chunk("BODY", Bytes(8, 0));

// The fields come from the group the plug-in decodes: the first FORM of a type it reads inside
// CATs, LISTs and animations, members of other types passed over, with its LIST's PROP giving
// the defaults that the FORM's own chunks replace.
TEST(ChunkSummary, ReadsThePictureThePlugInDecodes) {
    // The two resolutions differ, so taking Y for X would show as 150.
    const Bytes dpi300 = iff::chunk("DPI ", iff::cat({iff::be16(300), iff::be16(150)}));
    // Throughout these files masking 2 is given only to headers that must not be used. A 2 in a
    // result means that the wrong group, or a default that should have been replaced, was read.
    const Bytes listed = iff::group(
        "LIST", "ILBM",
        {iff::group("PROP", "ILBM", {maskedHeader(2, 1), iff::chunk("NAME", {'p', 'r', 'o', 'p'})}),
         iff::form("ILBM", {maskedHeader(0, 0), kBody})});
    // The FORM has nothing but its BODY, so size, masking and resolution all have to come from the
    // PROP.
    const Bytes propOnly = iff::group(
        "LIST", "ILBM",
        {iff::group("PROP", "ILBM", {maskedHeader(3, 1), dpi300}), iff::form("ILBM", {kBody})});
    const Bytes unreadableFirst = iff::group("CAT ", "    ",
                                             {iff::form("8SVX", {maskedHeader(2, 1), dpi300}),
                                              iff::form("ILBM", {maskedHeader(0, 0), kBody})});
    // Two members could be decoded here. The PBM comes first and must win, with its own
    // resolution, over the ILBM after it.
    const Bytes secondHasShape = iff::group("CAT ", "ILBM",
                                            {iff::form("ACBX", {iff::bmhd(4, 2, 2)}),
                                             iff::form("PBM ", {iff::bmhd(4, 2, 8), dpi300, kBody}),
                                             iff::form("ILBM", {maskedHeader(2, 1), kBody})});
    // A PBM is accepted inside a CAT but passed over inside an ANIM, so the second member gives
    // the header.
    const Bytes animation = iff::form("ANIM", {iff::form("PBM ", {maskedHeader(2, 1), kBody}),
                                               iff::form("ILBM", {maskedHeader(3, 1), kBody})});
    // Defaults are matched by type: a PROP for "PBM " says nothing about an ILBM, even though both
    // stand in one LIST.
    const Bytes otherList = iff::group("LIST", "ILBM",
                                       {iff::group("PROP", "PBM ", {maskedHeader(2, 1)}),
                                        iff::form("ILBM", {maskedHeader(0, 0), kBody})});
    const struct {
        const char* name;
        Bytes file;
        const char* type;
        int masking;
        bool transparent;
        std::uint32_t dpiX;
        const char* kind;
    } cases[] = {
        {"the FORM's masking replaces its PROP's", listed, "ILBM", 0, false, 0, "ILBM"},
        {"a PROP's header stands when the FORM has none", propOnly, "ILBM", 3, true, 300, "ILBM"},
        {"an unreadable first member is passed over", unreadableFirst, "ILBM", 0, false, 0, "ILBM"},
        {"the shape is the decoded member's", secondHasShape, "PBM ", 0, false, 300, "PBM"},
        {"an animation is its first ILBM frame", animation, "ILBM", 3, true, 0, "ANIM"},
        {"a PROP of another type is no default", otherList, "ILBM", 0, false, 0, "ILBM"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const host::IffSummary s = summarize(c.file);
        EXPECT_EQ(s.pictureType, c.type);
        ASSERT_TRUE(s.bmhd.has_value());
        EXPECT_EQ(s.bmhd->masking, c.masking);
        // In these cases masking 3 gives a transparent index and masking 0 gives none, whatever
        // colour number the header holds.
        EXPECT_EQ(host::transparentIndex(s).has_value(), c.transparent);
        const host::PixelShape shape = host::pixelShape(s);
        // The resolution is optional; 0 stands for none in the table.
        EXPECT_EQ(shape.dpi ? shape.dpi->x : 0, c.dpiX);
        // The kind names what the user opened and can differ from the decoded type: "ANIM" for an
        // animation whose picture is an ILBM, and "PBM" without the padding space.
        EXPECT_EQ(host::kindName(s), c.kind);
    }
    // Defaults are replaced chunk by chunk: the FORM's BMHD took the place of the PROP's, but it
    // has no NAME, so the PROP's title stands.
    EXPECT_EQ(summarize(listed).metadata.title, "prop");
}

TEST(ChunkSummary, ReadsTheTileHeaderOfMayaPictures) {
    // The fields add up to 4 + 4 + 2 + 2 + 4 + 2 + 2 + 4 = 24 bytes, already a multiple of four,
    // so the raw chunk needs no padding. The five values checked below all differ, so mixing up
    // two of those fields would show.
    const Bytes maya = iff::group(
        "FOR4", "CIMG",
        {iff::rawChunk("TBHD", 24,
                       iff::cat({iff::be32(130), iff::be32(70), iff::be16(1), iff::be16(1),
                                 iff::be32(3), iff::be16(0), iff::be16(6), iff::be32(1)}))});
    const host::IffSummary s = summarize(maya);
    ASSERT_TRUE(s.tbhd.has_value());
    EXPECT_EQ(s.tbhd->width, 130u);
    EXPECT_EQ(s.tbhd->height, 70u);
    EXPECT_EQ(s.tbhd->flags, 3u);
    EXPECT_EQ(s.tbhd->tiles, 6);
    EXPECT_EQ(s.tbhd->compression, 1u);
}

// The last two files are edge cases of length: three bytes are too few for a group id even though
// they begin like FORM, and an empty vector passes size 0 with a pointer that may be null.
TEST(ChunkSummary, TellsWhatOtherFilesAre) {
    const struct {
        Bytes file;
        const char* looks;
    } cases[] = {
        {{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}, "a PNG picture"},
        {{'G', 'I', 'F', '8', '9', 'a'}, "a GIF picture"},
        {{'P', 'P', '2', '0', 1, 2, 3, 4}, "packed with PowerPacker; unpack it first"},
        {{'B', 'M', 0, 0}, "a BMP picture"},
        {{'F', 'O', 'R'}, ""},
        {{}, ""},
    };
    for (const auto& c : cases) {
        const host::IffSummary s = summarize(c.file);
        EXPECT_FALSE(s.iff);
        EXPECT_EQ(s.looksLike, c.looks);
    }
}

TEST(ChunkSummary, ListsAtMostItsLimitOfChunks) {
    // The group length is 0 at first and is written over below, once all chunks are in and the
    // size is known.
    Bytes many = iff::cat({iff::id("FORM"), iff::be32(0), iff::id("ILBM")});
    for (std::size_t i = 0; i < host::kMaxChunks + 5; ++i)
        iff::append(many, iff::chunk("ANNO", {}));
    // A group's length leaves out its own id and length field, hence the 8; it belongs in bytes 4
    // to 7.
    const Bytes length = iff::be32(std::uint32_t(many.size() - 8));
    std::copy(length.begin(), length.end(), many.begin() + 4);
    const host::IffSummary s = summarize(many);
    EXPECT_EQ(s.chunks.size(), host::kMaxChunks);
    // The flag is what tells a list that was cut off from one that happens to have exactly
    // kMaxChunks entries.
    EXPECT_TRUE(s.chunksCapped);
}

// Every cut of a few files, and every byte of their headers changed, read within the bytes
// present; AddressSanitizer sees to the rest.
TEST(ChunkSummary, StaysInsideCutAndChangedFiles) {
    const Bytes files[] = {sample::file(), layoutCases()[3].file, layoutCases()[4].file};
    for (const Bytes& file : files) {
        // Every length up to 400 is tried, where the headers and small chunks lie, then every
        // 97th, which keeps the sweep over larger files short.
        for (std::size_t length = 0; length <= file.size(); length += length < 400 ? 1 : 97) {
            // Each cut is copied to a vector of its own size. Passing a smaller length with the
            // whole file's buffer would leave the bytes behind the cut readable, and
            // AddressSanitizer could not notice a read past the end.
            const std::vector<std::uint8_t> cut(file.begin(), file.begin() + long(length));
            const host::IffSummary s = host::summarize(cut.data(), cut.size());
            EXPECT_LE(s.chunks.size(), host::kMaxChunks);
        }
        // Only the first 200 bytes are changed, one at a time. In a length's top byte 0x7F, 0x80
        // and 0xFF make very large values on both sides of the sign bit; in its low byte 0x01
        // makes an odd length.
        for (std::size_t at = 0; at < std::min<std::size_t>(file.size(), 200); ++at)
            for (const int value : {0x00, 0x01, 0x7F, 0x80, 0xFF}) {
                std::vector<std::uint8_t> changed(file.begin(), file.end());
                changed[at] = std::uint8_t(value);
                // The result is not looked at: a changed file may be read in many ways, and the
                // test is only that reading it neither crashes nor leaves the buffer.
                host::summarize(changed.data(), changed.size());
            }
    }
}

} // namespace
