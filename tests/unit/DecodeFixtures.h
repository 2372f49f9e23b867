// Pictures of every kind with the DIB rows they must decode to, worked out from the pixel
// values put into them (not from the decoder).
#pragma once

#include <string>
#include <vector>

#include "support/IffBuilder.h"
#include "support/PerBitReference.h"

namespace fixtures {

using iff::Bytes;

// Builds picture files in memory together with the rows a decoder has to return for them. A Recipe
// goes to make, or through it to makeDeep, which draws seeded random samples and packs them into
// stored rows. The same stored rows then feed the reference converters, which give the expected
// DIB rows, and pictureFile, which wraps them in chunks. all lists the recipes and gives each its
// own seed.
struct Picture {
    std::string name;
    Bytes file;
    int width = 0;
    int height = 0;
    int bitCount = 0;
    std::vector<Bytes> rows; // top row first, each a full DIB row with zero padding
};

// Rounds the row's bits up to whole 32-bit words: 17 pixels of 24 bits are 408 bits, (408 + 31) /
// 32 = 13 words, so 52 bytes with one byte of padding.
inline int dibStride(int width, int bitCount) { return (width * bitCount + 31) / 32 * 4; }

// How a bitplane picture's planes lie in the file.
enum class Storage {
    Rows,        // ILBM BODY: each row's planes in turn (ByteRun1 when compressed)
    Planes,      // ACBM ABIT: each plane whole in turn
    VdatShort,   // ILBM BODY of VDAT chunks (compression 2), short commands where they fit
    VdatCounted, // the same with counted commands only, odd-length chunks and pad bytes
};

// mask must stay false for the rgb32/48/64 kinds: makeDeep stores no mask plane, yet pictureFile
// would still announce one in the header.
struct Recipe {
    std::string kind; // "indexed", "rgb", "ham6", "ham8", "pbm", "pbm-ham8", "rgb32/48/64"
    int width;
    int height;
    // Read for "indexed" and "pbm" only; the other kinds fix their own plane count, so all passes
    // 0 for the deep ones.
    int planes;
    bool mask;
    bool compressed;
    std::uint32_t seed;
    Storage storage = Storage::Rows;
};

inline const char* storageName(Storage storage) {
    switch (storage) {
    case Storage::Planes:
        return " acbm";
    case Storage::VdatShort:
        return " vdat";
    case Storage::VdatCounted:
        return " vdat-counted";
    default:
        return "";
    }
}

// The pixel data chunk for stored ILBM rows, in the recipe's storage.
inline Bytes pixelChunk(const Recipe& s, const std::vector<Bytes>& stored, int colourPlanes) {
    switch (s.storage) {
    case Storage::Planes:
        return iff::chunk("ABIT", iff::contiguousPlanes(stored, iff::planeRowBytes(s.width)));
    case Storage::VdatShort:
        // The mask is stored as one more plane in each row, so 4 colour planes with a mask make 5
        // here, while the header still says 4.
        return iff::verticalRunsBody(stored, s.width, colourPlanes + (s.mask ? 1 : 0));
    case Storage::VdatCounted:
        return iff::verticalRunsBody(stored, s.width, colourPlanes + (s.mask ? 1 : 0),
                                     {true, false, true});
    default:
        return iff::body(stored, s.compressed);
    }
}

inline Bytes pictureFile(const Recipe& s, bool chunky, int planes, const Bytes& colourMap,
                         std::uint32_t mode, const std::vector<Bytes>& stored) {
    const bool vdat = s.storage == Storage::VdatShort || s.storage == Storage::VdatCounted;
    // VDAT storage wins over the compressed flag, because compression 2 is what announces VDAT
    // chunks in a BODY.
    const unsigned compression = vdat ? 2 : s.compressed ? 1 : 0;
    const Bytes header = iff::bmhd(unsigned(s.width), unsigned(s.height), unsigned(planes),
                                   s.mask ? 1 : 0, compression);
    // Planes storage is tested before chunky, so a chunky recipe must keep Storage::Rows or it
    // would be labelled ACBM.
    const char* type = s.storage == Storage::Planes ? "ACBM" : chunky ? "PBM " : "ILBM";
    return iff::form(type, {header, colourMap, iff::camg(mode), pixelChunk(s, stored, planes)});
}

// Deep ILBM: 16-bit channels for 48 and 64 planes, 8-bit for 32; a fourth channel of alpha
// for 32 and 64 planes, never shown.
inline Picture makeDeep(const Recipe& s) {
    iff::Random random(s.seed);
    // 32 planes are 4 channels of 8 bits, 48 are 3 of 16 and 64 are 4 of 16; the channel count
    // times the bits must equal the plane count written to the header.
    const int planes = s.kind == "rgb32" ? 32 : s.kind == "rgb48" ? 48 : 64;
    const int bits = planes == 32 ? 8 : 16;
    const int channels = planes == 48 ? 3 : 4;
    std::vector<std::uint16_t> samples(std::size_t(s.width * s.height * channels));
    for (auto& v : samples)
        v = std::uint16_t(random.next() & ((1u << bits) - 1u));
    Picture p;
    p.name = s.kind + " " + std::to_string(s.width) + "x" + std::to_string(s.height) +
             (s.compressed ? " rle" : "") + storageName(s.storage);
    p.width = s.width;
    p.height = s.height;
    p.bitCount = 24;
    const std::vector<Bytes> stored = iff::deepRows(s.width, s.height, channels, bits, samples);
    const std::size_t prb = std::size_t(iff::planeRowBytes(s.width));
    for (int y = 0; y < s.height; ++y) {
        // Starts as zeros over the full stride, so the padding after the last pixel is already
        // what the decoder must return.
        Bytes row(std::size_t(dibStride(s.width, 24)), 0);
        reference::mergeDeep(stored[std::size_t(y)].data(), prb, bits, s.width, row.data());
        p.rows.push_back(row);
    }
    p.file = pictureFile(s, false, planes, Bytes(), 0, stored);
    return p;
}

inline Picture make(const Recipe& s) {
    if (s.kind == "rgb32" || s.kind == "rgb48" || s.kind == "rgb64")
        return makeDeep(s);
    // One generator supplies the pixel values, then the mask, then the colours. Changing that
    // order, or drawing once more in between, changes the picture that a seed gives.
    iff::Random random(s.seed);
    const int n = s.width * s.height;
    const bool ham = s.kind == "ham6" || s.kind == "ham8" || s.kind == "pbm-ham8";
    const bool chunky = s.kind == "pbm" || s.kind == "pbm-ham8";
    const int planes = s.kind == "rgb" ? 24 : s.kind == "ham6" ? 6 : ham ? 8 : s.planes;
    auto values = std::vector<std::uint32_t>(std::size_t(n));
    // Keeps the low planes bits, so 5 planes give 0 to 31. Shifting a 32-bit 1 by 32 or more is
    // undefined, so that case starts from 0, and 0 - 1 wraps to all ones.
    for (auto& v : values)
        v = random.next() & ((planes >= 32 ? 0u : 1u << planes) - 1u);
    std::vector<std::uint8_t> mask;
    if (s.mask)
        for (int i = 0; i < n; ++i)
            mask.push_back(std::uint8_t(random.next() & 1));
    std::vector<iff::Rgb> colours;
    // A ham8 pixel has 6 data bits and can name colours 0 to 63, so with 40 entries some indices
    // lie past the map; the reference is given cmapCount for that reason. Other kinds get a full
    // map, capped at 256 entries.
    const int cmapCount = ham ? 40 : (1 << (planes < 8 ? planes : 8));
    for (int i = 0; i < cmapCount; ++i)
        colours.push_back({std::uint8_t(random.next()), std::uint8_t(random.next()),
                           std::uint8_t(random.next())});

    Picture p;
    p.name = s.kind + " " + std::to_string(s.width) + "x" + std::to_string(s.height) + " p" +
             std::to_string(planes) + (s.mask ? " mask" : "") + (s.compressed ? " rle" : "") +
             storageName(s.storage);
    p.width = s.width;
    p.height = s.height;
    // HAM and 24-plane pictures come out as 24-bit colour. A single bitplane stays at 1 bit a
    // pixel, but a chunky picture already stores a byte a pixel and so stays at 8.
    p.bitCount = ham || planes == 24 ? 24 : (planes == 1 && !chunky ? 1 : 8);

    std::vector<Bytes> stored;
    if (chunky) {
        stored = iff::chunkyRows(s.width, s.height,
                                 std::vector<std::uint8_t>(values.begin(), values.end()), mask);
    } else {
        stored = iff::planarRows(s.width, s.height, planes, values, mask);
    }
    const std::size_t prb = std::size_t(iff::planeRowBytes(s.width));
    const int stride = dibStride(s.width, p.bitCount);
    Bytes cmapBytes;
    for (const auto& c : colours)
        cmapBytes.insert(cmapBytes.end(), {c.r, c.g, c.b});
    for (int y = 0; y < s.height; ++y) {
        Bytes row(std::size_t(stride), 0);
        const Bytes& st = stored[std::size_t(y)];
        // HAM is tested first because its rows are also 24-bit. The number passed is the data bits
        // left after the two control bits: 4 for ham6, 6 for ham8. The 1-bit and chunky copies
        // take only the first plane or the first width bytes, which leaves out any mask plane or
        // padding stored behind them.
        if (ham && chunky)
            reference::hamChunky(st.data(), 6, s.width, cmapBytes.data(), cmapCount, row.data());
        else if (ham)
            reference::hamPlanar(st.data(), prb, planes == 6 ? 4 : 6, s.width, cmapBytes.data(),
                                 cmapCount, row.data());
        else if (p.bitCount == 1)
            std::copy(st.begin(), st.begin() + long(prb), row.begin());
        else if (chunky)
            std::copy(st.begin(), st.begin() + s.width, row.begin());
        else if (planes == 24)
            reference::mergeTrueColour(st.data(), prb, s.width, row.data());
        else
            reference::mergeIndexed(st.data(), prb, planes, s.width, row.data());
        p.rows.push_back(row);
    }
    p.file = pictureFile(s, chunky, planes, iff::cmap(colours), ham ? iff::kCamgHam : 0, stored);
    return p;
}

// Every kind, with widths that exercise partial bytes and words.
inline std::vector<Picture> all() {
    std::vector<Picture> pictures;
    // Raised once per recipe, so a recipe inserted in the middle gives every later picture new
    // pixels; one added at the end leaves the others as they were.
    std::uint32_t seed = 1;
    for (bool compressed : {false, true})
        for (int width : {1, 7, 16, 17, 33}) {
            for (int planes : {1, 2, 5, 8})
                pictures.push_back(make({"indexed", width, 3, planes, false, compressed, seed++}));
            pictures.push_back(make({"indexed", width, 2, 4, true, compressed, seed++}));
            pictures.push_back(make({"indexed", width, 2, 1, true, compressed, seed++}));
            pictures.push_back(make({"rgb", width, 2, 24, false, compressed, seed++}));
            pictures.push_back(make({"ham6", width, 2, 6, false, compressed, seed++}));
            pictures.push_back(make({"ham6", width, 2, 6, true, compressed, seed++}));
            pictures.push_back(make({"ham8", width, 2, 8, false, compressed, seed++}));
            pictures.push_back(make({"pbm", width, 3, 8, false, compressed, seed++}));
            pictures.push_back(make({"pbm", width, 2, 8, true, compressed, seed++}));
            pictures.push_back(make({"pbm-ham8", width, 2, 8, false, compressed, seed++}));
        }
    // compressed stays false here since the storage itself decides the packing, and the chunky
    // kinds are left out because these storages hold bitplanes.
    for (Storage storage : {Storage::Planes, Storage::VdatShort, Storage::VdatCounted})
        for (int width : {1, 17, 33}) {
            for (int planes : {1, 5, 8})
                pictures.push_back(
                    make({"indexed", width, 3, planes, false, false, seed++, storage}));
            pictures.push_back(make({"indexed", width, 2, 4, true, false, seed++, storage}));
            pictures.push_back(make({"rgb", width, 2, 24, false, false, seed++, storage}));
            pictures.push_back(make({"ham6", width, 2, 6, true, false, seed++, storage}));
            pictures.push_back(make({"ham8", width, 2, 8, false, false, seed++, storage}));
        }
    for (Storage storage : {Storage::Rows, Storage::Planes, Storage::VdatShort})
        for (const char* kind : {"rgb32", "rgb48", "rgb64"})
            for (int width : {1, 17})
                pictures.push_back(make({kind, width, 2, 0, false, false, seed++, storage}));
    // Width 9 leaves one pixel in the second byte of each plane row, so the ByteRun1 rows end in a
    // partly used byte.
    for (const char* kind : {"rgb32", "rgb48", "rgb64"})
        pictures.push_back(make({kind, 9, 3, 0, false, true, seed++}));
    return pictures;
}

} // namespace fixtures
