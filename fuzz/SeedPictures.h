// Small pictures of every kind the plug-in reads, built with the project's IFF builder, and
// headers that claim far more than their files hold: the seed corpus of the fuzz targets.
#pragma once

#include <string>
#include <vector>

#include "support/DeepLayoutPictures.h"
#include "support/GroupPictures.h"
#include "support/IffBuilder.h"
#include "support/LinePalettePictures.h"
#include "support/TrueColourPictures.h"
#include "support/WidePlanePictures.h"

namespace seeds {

using iff::Bytes;

// One seed: `file` is a complete file, ready to hand to a reader, and `name` says which case it
// covers.
struct Picture {
    std::string name;
    Bytes file;
};

// Pixel values with runs and scattered noise, so that ByteRun1 rows hold both kinds of run.
inline std::vector<std::uint32_t> values(int width, int height, int bits, std::uint32_t seed) {
    // The generator starts from `seed` alone, so the same arguments give the same pixels on every
    // run and a seed file can be rebuilt exactly.
    iff::Random random(seed);
    // Shifting a 32-bit value by 32 is undefined, so the full width has its own case. With `bits`
    // 0 the mask is 0 and so is every value, which is what the planes0 picture holds.
    const std::uint32_t mask = bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1u;
    std::vector<std::uint32_t> v(std::size_t(width * height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::uint32_t r = random.next();
            // About one pixel in four is noise; its two low bits are known to be zero there, so
            // they are shifted out. The others keep one value over four columns, copied into each
            // byte so that planes above the eighth are filled as well: x = 5, y = 2 gives 1 + 6 =
            // 7, so 0x07070707, which a 4-bit mask cuts to 7.
            v[std::size_t(y * width + x)] =
                (r % 4 == 0 ? r >> 3 : std::uint32_t(x / 4 + 3 * y) * 0x01010101u) & mask;
        }
    return v;
}

inline std::vector<iff::Rgb> colours(int count, std::uint32_t seed) {
    iff::Random random(seed);
    std::vector<iff::Rgb> c;
    for (int i = 0; i < count; ++i) {
        const std::uint32_t r = random.next();
        // The low 24 bits of one random number make one colour, so the first colours for a seed
        // stay the same when `count` grows.
        c.push_back({std::uint8_t(r), std::uint8_t(r >> 8), std::uint8_t(r >> 16)});
    }
    return c;
}

inline std::vector<std::uint8_t> maskBits(int width, int height, std::uint32_t seed) {
    iff::Random random(seed);
    // One byte a pixel, 0 or 1, not packed bits: iff::planarRows takes the mask in this form
    // beside the pixel values.
    std::vector<std::uint8_t> m(std::size_t(width * height));
    for (auto& bit : m)
        bit = std::uint8_t(random.next() & 1);
    return m;
}

// Filled by position, as in {9, 3, 3, 0, true, false, "FOR4"}: a new field belongs at the end with
// a default, since reordering the fields would change the pictures without an error.
struct Layout {
    int width;
    int height;
    // The count written to the BMHD. It leaves the mask plane out, and for chunky pixels it does
    // not limit the values stored.
    int planes;
    // Only 1 adds data to the rows; other values, such as the 2 of masking2, reach just the
    // header.
    unsigned masking = 0;
    bool compressed = false;
    bool chunky = false;
    const char* group = "FORM";
};

// A BMHD picture whose chunks before BODY are `extra` (CMAP, CAMG, anything else).
inline Bytes picture(const Layout& l, const std::vector<Bytes>& extra, std::uint32_t seed) {
    // A chunky pixel fills a whole byte whatever the header says, so pbm-p1 claims one plane while
    // its bytes can go up to 255.
    const int valueBits = l.chunky ? 8 : l.planes;
    const std::vector<std::uint32_t> v = values(l.width, l.height, valueBits, seed);
    std::vector<Bytes> rows;
    if (l.chunky) {
        // The 8-bit mask in `values` makes this narrowing lossless.
        std::vector<std::uint8_t> px(v.begin(), v.end());
        rows = iff::chunkyRows(l.width, l.height, px);
        if (l.masking == 1) // a chunky mask is one plane row after the row's bytes
            for (std::size_t y = 0; y < rows.size(); ++y)
                iff::append(rows[y], Bytes(std::size_t(iff::planeRowBytes(l.width)), 0xA5));
    } else {
        // An empty mask vector means that the rows get no mask plane.
        rows = iff::planarRows(l.width, l.height, l.planes, v,
                               l.masking == 1 ? maskBits(l.width, l.height, seed)
                                              : std::vector<std::uint8_t>{});
    }
    // The type comes first in `content` because the group's length counts it; the chunks follow in
    // file order.
    Bytes content = iff::id(l.chunky ? "PBM " : "ILBM");
    iff::append(content, iff::bmhd(unsigned(l.width), unsigned(l.height), unsigned(l.planes),
                                   l.masking, l.compressed ? 1u : 0u));
    for (const Bytes& chunk : extra)
        iff::append(content, chunk);
    // The pixel data closes the group, so each chunk in `extra` is met before it, as a reader that
    // stops taking headers at the BODY needs.
    iff::append(content, iff::body(rows, l.compressed));
    // The length is that of the type and the chunks, without the eight bytes of the group's own
    // identifier and length.
    return iff::cat({iff::id(l.group), iff::be32(std::uint32_t(content.size())), content});
}

inline Bytes withCmap(int count, std::uint32_t seed) { return iff::cmap(colours(count, seed)); }

// Hand-made ByteRun1 rows for a 1-plane picture 32 pixels wide (4 bytes a row): a no-op
// control, a replicate run cut at the row end, and a literal and a replicate run together.
inline Bytes byteRun1Edges() {
    // 0x80 does nothing, then 0x03 copies four bytes, the whole first row. 0xF9 asks for 257 - 249
    // = 8 bytes of 0x55 where the second row has room for 4; the other four must be dropped for
    // the third row to start at 0x01. That row is two literal bytes, then 0xFF repeats 0x56 twice.
    const Bytes body = {0x80, 0x03, 0xAA, 0xBB, 0xCC, 0xDD, 0xF9,
                        0x55, 0x01, 0x12, 0x34, 0xFF, 0x56};
    return iff::form("ILBM", {iff::bmhd(32, 3, 1, 0, 1), withCmap(2, 9), iff::chunk("BODY", body)});
}

// Two planes of 2 bytes: one replicate run fills both plane rows of every stored row.
inline Bytes runAcrossPlanes() {
    // A stored row is 2 planes x 2 bytes = 4 bytes. 0xFD repeats a byte 257 - 253 = 4 times, so
    // the first row is all 0xFF and the second all 0x0F. After a no-op, 0x03 copies four bytes for
    // the third: 1, 2 for the first plane and 3, 4 for the second.
    const Bytes body = {0xFD, 0xFF, 0xFD, 0x0F, 0x80, 0x03, 1, 2, 3, 4};
    return iff::form("ILBM", {iff::bmhd(16, 3, 2, 0, 1), withCmap(4, 3), iff::chunk("BODY", body)});
}

inline Bytes cimg(bool withBmhd) {
    // Exactly the pixels of a 6 x 4 tile at four bytes each, 96 bytes.
    const Bytes rgba = iff::chunk("RGBA", Bytes(6 * 4 * 4, 0x7F));
    std::vector<Bytes> chunks;
    // The BMHD repeats the size that the TBHD gives, so the two headers agree when both are
    // present.
    if (withBmhd)
        chunks.push_back(iff::bmhd(6, 4, 8));
    chunks.push_back(iff::tbhd(6, 4, 0));
    Bytes content = iff::id("CIMG");
    for (const Bytes& c : chunks)
        iff::append(content, c);
    // The tile is a group of its own inside the CIMG, and the outer length below covers it whole.
    iff::append(content, iff::group("FOR4", "TBMP", {rgba}));
    return iff::cat({iff::id("FOR4"), iff::be32(std::uint32_t(content.size())), content});
}

// A FOR4 file with groups the walk skips whole before the picture's own chunks.
inline Bytes nestedGroups() {
    // The odd length of 3 makes the walk deal with padding inside a group it skips.
    const Bytes skippedFor4 = iff::group("FOR4", "TBMP", {iff::chunk("ANNO", Bytes(3, 'x'))});
    const Bytes otherFor4 = iff::group("FOR4", "XXXX", {iff::chunk("DATA", Bytes(4, 1))});
    // Its header disagrees with the outer picture on purpose: a reader that stepped into this FORM
    // would take 99 x 99 and an empty BODY instead of 9 x 3.
    const Bytes nestedForm = iff::form("ILBM", {iff::bmhd(99, 99, 3), iff::chunk("BODY", {})});
    // The colour map comes last of the extra chunks, so it is found only if each group before it
    // was skipped by its right length.
    return picture(
        {9, 3, 3, 0, true, false, "FOR4"},
        {iff::chunk("ANNO", Bytes(5, 'a')), skippedFor4, otherFor4, nestedForm, withCmap(8, 4)},
        21);
}

// How planes lie in the file besides ILBM rows: whole in an ACBM's ABIT, or in VDAT columns.
enum class PlaneStore { Abit, Vdat, VdatCounted };

// A bitplane picture in `store`; planes 32, 48 and 64 are deep true colour. `masking` 1 adds
// a mask plane (a VDAT of it too).
inline Bytes stored(PlaneStore store, int width, int height, int planes, unsigned masking,
                    const std::vector<Bytes>& extra, std::uint32_t seed) {
    std::vector<Bytes> rows;
    // A generated value has 32 bits at most, so pixels of more planes are built from 16-bit
    // channels. 24 planes still take the planar branch, with one value a pixel.
    if (planes > 32) {
        const int channels = planes == 48 ? 3 : 4;
        // One value for each channel of each pixel, got by asking for a picture `channels` times
        // as high. The 16-bit limit keeps the conversion to std::uint16_t lossless.
        const std::vector<std::uint32_t> v = values(width, height * channels, 16, seed);
        rows = iff::deepRows(width, height, channels, 16,
                             std::vector<std::uint16_t>(v.begin(), v.end()));
        // The deep rows come without a mask, so a plane row of a fixed pattern is added to each by
        // hand; the planar branch passes mask pixels instead.
        if (masking == 1)
            for (Bytes& row : rows)
                iff::append(row, Bytes(std::size_t(iff::planeRowBytes(width)), 0xC3));
    } else {
        rows = iff::planarRows(width, height, planes, values(width, height, planes, seed),
                               masking == 1 ? maskBits(width, height, seed)
                                            : std::vector<std::uint8_t>{});
    }
    // The planes that really lie in each row, where the BMHD counts colour planes only: vdat-mask
    // has 2 in its header and 3 here.
    const int storedPlanes = planes + (masking == 1 ? 1 : 0);
    Bytes pixels;
    if (store == PlaneStore::Abit)
        pixels = iff::chunk("ABIT", iff::contiguousPlanes(rows, iff::planeRowBytes(width)));
    else
        pixels = iff::verticalRunsBody(
            rows, width, storedPlanes,
            {store == PlaneStore::VdatCounted, true, store == PlaneStore::VdatCounted});
    // The type has to match the pixel chunk: a reader looks for an ABIT in an ACBM and for a BODY
    // in an ILBM.
    Bytes content = iff::id(store == PlaneStore::Abit ? "ACBM" : "ILBM");
    // Compression 2 announces the vertical runs; an ABIT is written as plain planes, so it gets 0.
    iff::append(content, iff::bmhd(unsigned(width), unsigned(height), unsigned(planes), masking,
                                   store == PlaneStore::Abit ? 0u : 2u));
    for (const Bytes& chunk : extra)
        iff::append(content, chunk);
    iff::append(content, pixels);
    return iff::cat({iff::id("FORM"), iff::be32(std::uint32_t(content.size())), content});
}

// A deep ILBM with rows of plain or ByteRun1 planes.
inline Bytes deep(int width, int height, int planes, unsigned masking, bool compressed,
                  std::uint32_t seed) {
    // 32 planes are 4 channels of 8 bits, 48 are 3 of 16 and 64 are 4 of 16. Other counts would
    // give rows that do not match the header.
    const int channels = planes == 48 ? 3 : 4, bits = planes == 32 ? 8 : 16;
    const std::vector<std::uint32_t> v = values(width, height * channels, bits, seed);
    std::vector<Bytes> rows = iff::deepRows(width, height, channels, bits,
                                            std::vector<std::uint16_t>(v.begin(), v.end()));
    // The mask row joins before iff::body packs the rows, so a compressed picture has its mask
    // compressed as well.
    if (masking == 1)
        for (Bytes& row : rows)
            iff::append(row, Bytes(std::size_t(iff::planeRowBytes(width)), 0x3C));
    return iff::form("ILBM", {iff::bmhd(unsigned(width), unsigned(height), unsigned(planes),
                                        masking, compressed ? 1u : 0u),
                              iff::body(rows, compressed)});
}

// Every kind of picture the walk and the decoder know, each small.
inline std::vector<Picture> pictures() {
    std::vector<Picture> all;
    // The widths run from 13 to 41 and none is a multiple of 8, so each plane row ends in a partly
    // used byte. Odd plane counts are compressed: palette-p5 is 29 pixels wide, in ByteRun1, with
    // 32 colours.
    for (int planes = 1; planes <= 8; ++planes)
        all.push_back({"palette-p" + std::to_string(planes),
                       picture({9 + 4 * planes, 3, planes, 0, planes % 2 == 1},
                               {withCmap(1 << planes, std::uint32_t(planes)), iff::camg(0)},
                               std::uint32_t(planes))});
    all.push_back({"grey-ramp", picture({12, 3, 4}, {}, 5)});
    // Six planes give values up to 63 with a map of 32: the upper half are the half-bright copies.
    all.push_back({"ehb", picture({20, 3, 6, 0, true},
                                  {withCmap(32, 6), iff::camg(iff::kCamgHalfBrite)}, 6)});
    // Hold-and-modify spends two of the six planes on control, which leaves 4 bits and so 16
    // colours; ham8 has 6 bits and 64.
    all.push_back({"ham6", picture({21, 3, 6}, {withCmap(16, 7), iff::camg(iff::kCamgHam)}, 7)});
    all.push_back(
        {"ham8-rle", picture({19, 3, 8, 0, true}, {withCmap(64, 8), iff::camg(iff::kCamgHam)}, 8)});
    all.push_back({"ham6-mask", picture({10, 2, 6, 1}, {iff::camg(iff::kCamgHam)}, 9)});
    all.push_back({"rgb24", picture({7, 3, 24}, {}, 10)});
    all.push_back({"rgb24-rle-cmap", picture({18, 2, 24, 0, true}, {withCmap(4, 11)}, 11)});
    all.push_back({"pbm", picture({11, 3, 8, 0, true, true}, {withCmap(256, 12)}, 12)});
    // The bytes can go up to 255 but the map has 16 colours, so a pixel may index past its end.
    all.push_back({"pbm-plain", picture({6, 3, 8, 0, false, true}, {withCmap(16, 13)}, 13)});
    all.push_back({"pbm-mask", picture({9, 2, 8, 1, false, true}, {withCmap(8, 14)}, 14)});
    all.push_back({"pbm-ham8", picture({7, 2, 8, 0, true, true},
                                       {withCmap(64, 15), iff::camg(iff::kCamgHam)}, 15)});
    all.push_back({"pbm-ham6", picture({9, 2, 6, 0, false, true},
                                       {withCmap(16, 29), iff::camg(iff::kCamgHam)}, 29)});
    all.push_back({"pbm-p1", picture({5, 2, 1, 0, false, true}, {}, 16)});
    all.push_back({"mask-p4-rle", picture({20, 3, 4, 1, true}, {withCmap(16, 17)}, 17)});
    all.push_back({"mask-p1", picture({17, 2, 1, 1}, {withCmap(2, 18)}, 18)});
    all.push_back({"masking2", picture({8, 2, 3, 2}, {withCmap(8, 19)}, 19)});
    all.push_back({"byterun1-edges", byteRun1Edges()});
    all.push_back({"run-across-planes", runAcrossPlanes()});
    all.push_back({"cimg", cimg(false)});
    all.push_back({"cimg-bmhd", cimg(true)});
    all.push_back({"for4-nested", nestedGroups()});
    // 100 bytes make 33 colours and one byte over, fewer than the 64 that six planes can index.
    all.push_back({"cmap-ragged", picture({6, 2, 6}, {iff::chunk("CMAP", Bytes(100, 0x42))}, 20)});
    // A CAMG with no data: a reader has to check the length before it takes four bytes.
    all.push_back({"camg-empty", picture({6, 2, 2}, {iff::chunk("CAMG", {})}, 22)});
    // The CAMG stands after the finished FORM, outside its length, so it is a trailing chunk and
    // no part of the picture.
    all.push_back(
        {"chunk-after-body", iff::cat({picture({4, 1, 2}, {}, 23), iff::camg(iff::kCamgHam)})});
    // A picture without pixels: the value vector is empty although the height is 5.
    all.push_back({"width0", picture({0, 5, 4}, {withCmap(16, 24)}, 24)});
    all.push_back({"width1", picture({1, 2, 1}, {}, 25)});
    all.push_back({"planes32", picture({3, 2, 32}, {}, 26)});
    all.push_back({"planes0", picture({5, 2, 0}, {}, 27)});
    for (const truecolour::Picture& p : truecolour::catalogue())
        all.push_back({"truecolour-" + p.name, p.file});
    // The first record, 1 2 3, has a count of 0, then a zero count byte and a zero count word, so
    // it covers no pixel. The second, 4 5 6, has 0x86: the top bit is the genlock flag and the
    // other seven give 6, all of the 3 x 2 pixels.
    all.push_back({"rgb8-empty-records",
                   iff::form("RGB8", {iff::bmhd(3, 2, 25, 0, 4),
                                      iff::chunk("BODY", {1, 2, 3, 0, 0, 0, 0, 4, 5, 6, 0x86})})});
    for (const linepal::Picture& p : linepal::pictures())
        all.push_back({"linepal-" + p.name, p.file});
    using PS = PlaneStore;
    const Bytes ham = iff::camg(iff::kCamgHam), ehb = iff::camg(iff::kCamgHalfBrite);
    all.push_back({"acbm-p5", stored(PS::Abit, 17, 3, 5, 0, {withCmap(32, 40)}, 40)});
    all.push_back({"acbm-p1", stored(PS::Abit, 33, 2, 1, 0, {withCmap(2, 41)}, 41)});
    all.push_back({"acbm-mask", stored(PS::Abit, 9, 3, 4, 1, {withCmap(16, 42)}, 42)});
    all.push_back({"acbm-ehb", stored(PS::Abit, 12, 2, 6, 0, {withCmap(32, 43), ehb}, 43)});
    all.push_back({"acbm-ham6", stored(PS::Abit, 14, 2, 6, 0, {withCmap(16, 44), ham}, 44)});
    all.push_back({"acbm-rgb24", stored(PS::Abit, 5, 2, 24, 0, {}, 45)});
    all.push_back({"acbm-deep48", stored(PS::Abit, 6, 2, 48, 0, {}, 46)});
    all.push_back({"vdat-p4", stored(PS::Vdat, 37, 9, 4, 0, {withCmap(16, 47)}, 47)});
    all.push_back({"vdat-p3-counted", stored(PS::VdatCounted, 17, 5, 3, 0, {withCmap(8, 48)}, 48)});
    all.push_back({"vdat-p1", stored(PS::Vdat, 20, 3, 1, 0, {}, 49)});
    all.push_back({"vdat-mask", stored(PS::Vdat, 16, 4, 2, 1, {withCmap(4, 50)}, 50)});
    all.push_back({"vdat-ham8", stored(PS::VdatCounted, 19, 3, 8, 0, {withCmap(64, 51), ham}, 51)});
    all.push_back({"vdat-rgb24", stored(PS::Vdat, 7, 3, 24, 0, {}, 52)});
    all.push_back({"vdat-deep64", stored(PS::Vdat, 5, 2, 64, 1, {}, 53)});
    all.push_back({"deep32", deep(9, 3, 32, 0, false, 54)});
    all.push_back({"deep32-rle-mask", deep(11, 2, 32, 1, true, 55)});
    all.push_back({"deep48-rle", deep(10, 3, 48, 0, true, 56)});
    all.push_back({"deep64", deep(4, 2, 64, 0, false, 57)});
    all.push_back({"planes12", picture({6, 2, 12}, {}, 58)});
    for (const truecolour::Picture& p : wideplanes::catalogue())
        all.push_back({"wide-" + p.name, p.file});
    // These names go in as they are, so they must not clash with the ones above.
    for (const truecolour::Picture& p : deeplayouts::catalogue())
        all.push_back({p.name, p.file});
    using WS = wideplanes::Storage;
    // Counts on past the fixed seeds above; each picture of the loop takes the next one.
    std::uint32_t seed = 60;
    // Layouts are picked by name, so one renamed in its catalogue drops out of the corpus without
    // an error.
    for (const wideplanes::Layout& l : wideplanes::layouts())
        if (l.name == "dcol_5_6_4" || l.name == "planes12_map300" || l.name == "planes27" ||
            l.name == "planes13_grey")
            for (const WS storage : {WS::Acbm, WS::Vdat}) {
                const truecolour::Picture p =
                    wideplanes::pictureOf(l, 13, 3, storage, false, seed++);
                all.push_back({"wide-" + p.name, p.file});
            }
    for (const groups::Named& p : groups::pictures())
        all.push_back({std::string("group-") + p.name, p.file});
    return all;
}

// A header that claims a picture of `width` x `height` with a body of a few bytes.
inline Bytes claim(unsigned width, unsigned height, unsigned planes) {
    // The BODY holds the same 8 bytes for any size, so only the header makes the picture large.
    return iff::form("ILBM",
                     {iff::bmhd(width, height, planes), iff::chunk("BODY", Bytes(8, 0x5A))});
}

// Headers whose pictures are far larger than their files.
inline std::vector<Picture> claims() {
    // The sizes sit near the limits of integer types. 65535 x 65535 is 4,294,836,225, which fits
    // 32 unsigned bits but not 32 signed ones, and no longer fits once multiplied by bytes per
    // pixel. 32768 x 65535 is 2,147,450,880, just under 2^31. With 24 planes a row takes 24 x 8192
    // bytes, nearly 12.9 GB in all, against a body of 8. The VDAT entry also claims 2 MiB for a
    // chunk of far fewer bytes.
    return {{"claim-65535x65535-p24", claim(65535, 65535, 24)},
            {"claim-65535x65535-p8", claim(65535, 65535, 8)},
            {"claim-65535x65535-p1", claim(65535, 65535, 1)},
            {"claim-32768x65535-p8", claim(32768, 65535, 8)},
            {"claim-65535x1-p255", claim(65535, 1, 255)},
            {"claim-65535x65535-p45", claim(65535, 65535, 45)},
            {"claim-dcol-65535x32767-p15",
             iff::form("ILBM", {iff::bmhd(65535, 32767, 15), iff::chunk("DCOL", {5, 6, 4, 0}),
                                iff::chunk("BODY", Bytes(8, 0x5A))})},
            {"claim-acbm-65535x65535-p8",
             iff::form("ACBM", {iff::bmhd(65535, 65535, 8), iff::chunk("ABIT", Bytes(8, 0x5A))})},
            {"claim-vdat-65535x4000-p1",
             iff::form("ILBM", {iff::bmhd(65535, 4000, 1, 0, 2),
                                iff::rawChunk("BODY", 0x00200000u,
                                              iff::vdat(std::vector<std::uint16_t>(70000, 7)))})},
            {"claim-tbhd-huge",
             iff::group("FOR4", "CIMG",
                        {iff::tbhd(0xFFFFFFFFu, 0x80000000u, 1), iff::chunk("BODY", {})})},
            {"claim-rgb8-16384x8192", iff::form("RGB8", {iff::bmhd(16384, 8192, 25, 0, 4),
                                                         iff::chunk("BODY", {1, 2, 3, 0})})},
            {"claim-deep-65535x65535",
             iff::form("DEEP", {iff::dgbl(65535, 65535, 1), iff::dpel(truecolour::rgba8()),
                                iff::chunk("DBOD", Bytes(8, 0x81))})},
            {"claim-tvpp-8192x4096-tvdc",
             iff::form("TVPP",
                       {iff::dgbl(8192, 4096, 5), iff::dpel(truecolour::argb8()),
                        iff::tvdc(truecolour::deltaTable()), iff::chunk("DBOD", Bytes(8, 0x5A))})}};
}

} // namespace seeds
