// Pictures in IFF's groups and the chunks around them: animations, LISTs with PROPs, members of
// odd sizes, pictures without CAMG, CMYK colour maps and RAST after the pixel data. Shared by
// the tests, the fuzz seeds and the benchmark.
#pragma once

#include <cstdint>
#include <vector>

#include "support/IffBuilder.h"

namespace groups {

using iff::Bytes;

// An animation header: the operation, then 39 bytes the first frame does not use.
inline Bytes anhd(unsigned operation) {
    Bytes data(40, 0);
    data[0] = std::uint8_t(operation);
    data[17] = 6; // reltime
    return iff::chunk("ANHD", data);
}

// A second frame: its header and a delta of an odd size (pad byte included).
inline Bytes deltaFrame() {
    Bytes delta(16 * 4 + 7, 0);
    delta[7] = 64; // offset of plane 1's column data
    return iff::form("ILBM", {anhd(5), iff::chunk("DLTA", delta)});
}

// FORM 8SVX of an odd size (13 bytes after its header), with its pad byte unless it is lost.
inline Bytes oddMember(bool padded = true) {
    Bytes member = iff::cat(
        {iff::id("FORM"), iff::be32(13), iff::id("8SVX"), iff::rawChunk("NAME", 1, {'x'})});
    if (padded)
        member.push_back(0);
    return member;
}

// An annotation of 5 bytes, padded unless the pad is lost.
inline Bytes oddAnno(bool padded = true) {
    Bytes anno = iff::rawChunk("ANNO", 5, Bytes(5, 'a'));
    if (padded)
        anno.push_back(0);
    return anno;
}

// A group around parts already built (which may hold unpadded members).
inline Bytes around(const char* groupId, const char* type, const std::vector<Bytes>& parts) {
    Bytes content = iff::id(type);
    for (const Bytes& part : parts)
        iff::append(content, part);
    return iff::cat({iff::id(groupId), iff::be32(std::uint32_t(content.size())), content});
}

// Pixel values of a small picture of an odd width: (x + 2y) modulo 2^planes.
inline std::vector<std::uint32_t> ramp(int width, int height, int planes) {
    std::vector<std::uint32_t> values;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            values.push_back(std::uint32_t(x + 2 * y) % (1u << planes));
    return values;
}

inline Bytes rampBody(int width, int height, int planes, bool compressed = false) {
    return iff::body(iff::planarRows(width, height, planes, ramp(width, height, planes)),
                     compressed);
}

// A CMYK chunk from ink quadruples.
inline Bytes cmyk(const std::vector<std::uint32_t>& inks) {
    Bytes data;
    for (std::uint32_t ink : inks)
        iff::append(data, iff::be32(ink));
    return iff::chunk("CMYK", data);
}

// A RAST of one record a row: a word, then each row's colour words.
inline Bytes rast(const std::vector<std::vector<unsigned>>& rows) {
    Bytes data;
    for (const auto& words : rows) {
        iff::append(data, iff::be16(0));
        for (unsigned word : words)
            iff::append(data, iff::be16(word));
    }
    return iff::chunk("RAST", data);
}

struct Named {
    const char* name;
    Bytes file;
};

// One picture of each feature, 13 x 3 (odd widths keep the row padding in play).
inline std::vector<Named> pictures() {
    using namespace iff;
    const int w = 13, h = 3;
    const Bytes header = bmhd(w, h, 2);
    const Bytes rows = rampBody(w, h, 2);
    const Bytes packed = rampBody(w, h, 2, true);
    const Bytes colours = cmap({{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}});
    const Bytes frame = form("ILBM", {bmhd(w, h, 2, 0, 1), colours, anhd(0), packed});
    const Bytes prop = group("PROP", "ILBM", {header, colours});
    std::vector<std::uint32_t> six = ramp(w, h, 6);
    const Bytes sixRows = body(planarRows(w, h, 6, six), true);
    std::vector<Rgb> map32, map16;
    for (int i = 0; i < 32; ++i)
        (i < 16 ? map16 : map32).push_back({std::uint8_t(8 * i), std::uint8_t(255 - 8 * i), 99});
    map32.insert(map32.begin(), map16.begin(), map16.end());
    const Bytes rast4 = rast({{0x700, 0x0F0, 0x00F}, {0x008, 0x111, 0xFFF}, {0x123, 0x456, 0x789}});
    return {
        {"anim", form("ANIM", {frame, deltaFrame(), deltaFrame()})},
        {"anim-in-list-with-prop",
         group("LIST", "ILBM", {prop, form("ANIM", {form("ILBM", {rows}), deltaFrame()})})},
        {"anim-odd-member", around("FORM", "ANIM", {oddAnno(), oddMember(), frame, deltaFrame()})},
        {"list-prop",
         group("LIST", "ILBM", {prop, form("ILBM", {rows}), form("ILBM", {colours, rows})})},
        {"list-nested-props",
         group("LIST", "    ",
               {prop,
                group("LIST", "ILBM",
                      {group("PROP", "ILBM", {cmap({{9, 9, 9}, {1, 2, 3}, {4, 5, 6}, {7, 8, 9}})}),
                       oddMember(), form("ILBM", {packed})})})},
        {"cat-list-odd-member",
         around("CAT ", "    ",
                {oddMember(), group("LIST", "ILBM", {prop, form("ILBM", {rows})})})},
        {"nocamg-ehb", form("ILBM", {bmhd(w, h, 6, 0, 1), cmap(map32), sixRows})},
        {"nocamg-ham6", form("ILBM", {bmhd(w, h, 6, 0, 1), cmap(map16), sixRows})},
        {"cmyk", form("ILBM", {header, cmyk({0x000000FF, 0x0002B208, 0x7F0002B2, 0}), rows})},
        {"cmyk-prop-ehb",
         group("LIST", "ILBM",
               {group("PROP", "ILBM",
                      {bmhd(w, h, 6, 0, 1), cmyk(std::vector<std::uint32_t>(32, 0x10203040))}),
                form("ILBM", {sixRows})})},
        {"rast-after-body", form("ILBM", {header, colours, packed, oddAnno(), rast4})},
        {"rast-after-form", cat({form("ILBM", {header, colours, rows}), rast4})},
    };
}

} // namespace groups
