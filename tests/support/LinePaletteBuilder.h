// Writes per-line palette chunks for tests: SHAM, CTBL, BEAM and RAST records of colour words,
// and PCHG chunks with 12-bit or 32-bit records, plain or Huffman-coded.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "support/IffBuilder.h"

namespace iff {

using Words = std::vector<std::uint16_t>; // colour words 0x0RGB

inline Bytes words(const Words& w) {
    Bytes out;
    for (std::uint16_t v : w)
        append(out, be16(v));
    return out;
}

inline Bytes sham(const std::vector<Words>& palettes, unsigned version = 0) {
    Bytes data = be16(version);
    for (const Words& p : palettes)
        append(data, words(p));
    return chunk("SHAM", data);
}

inline Bytes ctbl(const std::vector<Words>& palettes) {
    Bytes data;
    for (const Words& p : palettes)
        append(data, words(p));
    return chunk("CTBL", data);
}

inline Bytes beam(const std::vector<Words>& records) {
    Bytes data;
    for (const Words& r : records)
        append(data, words(r));
    return chunk("BEAM", data);
}

// Each record a word (the line, as Atari ST programs write it) and then its colour words.
inline Bytes rast(const std::vector<Words>& records) {
    Bytes data;
    for (std::size_t line = 0; line < records.size(); ++line)
        append(data, cat({be16(unsigned(line)), words(records[line])}));
    return chunk("RAST", data);
}

// Atari STE colour nibble of a four-bit value: its low bit on top.
inline unsigned steNibble(unsigned v) { return ((v & 1u) << 3) | (v >> 1); }

struct PchgChange {
    unsigned reg;
    std::uint32_t rgb; // 12-bit records: 0x0RGB; 32-bit records: 0xRRGGBB
};

struct PchgLine {
    unsigned line; // from the chunk's first line
    std::vector<PchgChange> changes;
};

// The uncompressed payload: the line mask, then a record for each line in it, in line order.
// 12-bit records give registers 0-15 first and 16-31 after them; 32-bit records write
// register, alpha, red, blue, green.
inline Bytes pchgPayload(unsigned lineCount, const std::vector<PchgLine>& lines, bool wide) {
    std::vector<std::uint32_t> mask((lineCount + 31) / 32, 0);
    for (const PchgLine& l : lines)
        mask[l.line / 32] |= 0x80000000u >> (l.line % 32);
    Bytes data;
    for (std::uint32_t m : mask)
        append(data, be32(m));
    std::vector<PchgLine> sorted = lines;
    std::sort(sorted.begin(), sorted.end(),
              [](const PchgLine& a, const PchgLine& b) { return a.line < b.line; });
    for (const PchgLine& l : sorted) {
        if (wide) {
            append(data, be16(unsigned(l.changes.size())));
            for (const PchgChange& c : l.changes)
                append(data,
                       cat({be16(c.reg), Bytes{0xFF, std::uint8_t(c.rgb >> 16), std::uint8_t(c.rgb),
                                               std::uint8_t(c.rgb >> 8)}}));
            continue;
        }
        Bytes low, high;
        for (const PchgChange& c : l.changes)
            append(c.reg < 16 ? low : high, be16(((c.reg & 15u) << 12) | (c.rgb & 0xFFFu)));
        append(data, Bytes{std::uint8_t(low.size() / 2), std::uint8_t(high.size() / 2)});
        append(data, cat({low, high}));
    }
    return data;
}

// A Huffman code of `data` as PCHG stores it: the tree as 16-bit words, root last, and the
// code, most significant bit first, padded to a multiple of four bytes. A node is written as
// its 1-subtree, then its 0-subtree (or 0x100 | the byte of a 0-leaf), then its own word: the
// byte of a 1-leaf, or minus the distance in bytes back to the 1-subtree's root.
struct HuffmanCode {
    Bytes tree;
    Bytes code;
};

inline HuffmanCode huffman(const Bytes& data) {
    struct Node {
        std::uint32_t weight;
        int symbol; // -1 for an inner node
        std::shared_ptr<Node> one, zero;
    };
    std::vector<std::shared_ptr<Node>> nodes;
    for (int s = 0; s < 256; ++s) {
        const auto weight = std::uint32_t(std::count(data.begin(), data.end(), std::uint8_t(s)));
        if (weight > 0)
            nodes.push_back(std::make_shared<Node>(Node{weight, s, nullptr, nullptr}));
    }
    // A tree needs two leaves; a second symbol that never occurs costs nothing.
    while (nodes.size() < 2)
        nodes.push_back(std::make_shared<Node>(
            Node{0, nodes.empty() ? 0 : 1 - nodes[0]->symbol, nullptr, nullptr}));
    while (nodes.size() > 1) {
        std::stable_sort(nodes.begin(), nodes.end(),
                         [](const auto& a, const auto& b) { return a->weight > b->weight; });
        const auto zero = nodes.back();
        nodes.pop_back();
        const auto one = nodes.back();
        nodes.pop_back();
        nodes.push_back(std::make_shared<Node>(Node{zero->weight + one->weight, -1, one, zero}));
    }
    std::vector<int> tree;
    std::vector<std::vector<bool>> paths(256);
    struct Writer {
        std::vector<int>& tree;
        std::vector<std::vector<bool>>& paths;
        void write(const Node& n, std::vector<bool> path) {
            std::size_t oneRoot = 0;
            if (n.one->symbol < 0) {
                std::vector<bool> p = path;
                p.push_back(true);
                write(*n.one, p);
                oneRoot = tree.size() - 1;
            } else {
                paths[std::size_t(n.one->symbol)] = path;
                paths[std::size_t(n.one->symbol)].push_back(true);
            }
            if (n.zero->symbol < 0) {
                std::vector<bool> p = path;
                p.push_back(false);
                write(*n.zero, p);
            } else {
                tree.push_back(0x100 | n.zero->symbol);
                paths[std::size_t(n.zero->symbol)] = path;
                paths[std::size_t(n.zero->symbol)].push_back(false);
            }
            const std::size_t own = tree.size();
            tree.push_back(n.one->symbol >= 0 ? n.one->symbol : -2 * int(own - oneRoot));
        }
    } writer{tree, paths};
    writer.write(*nodes[0], {});
    HuffmanCode out;
    for (int w : tree)
        append(out.tree, be16(unsigned(w) & 0xFFFFu));
    std::size_t bits = 0;
    for (std::uint8_t b : data)
        for (bool bit : paths[b]) {
            if (bits % 8 == 0)
                out.code.push_back(0);
            if (bit)
                out.code.back() |= std::uint8_t(0x80 >> (bits % 8));
            ++bits;
        }
    while (out.code.size() % 4 != 0)
        out.code.push_back(0);
    return out;
}

inline Bytes pchgHeader(bool huffman, bool wide, int startLine, unsigned lineCount,
                        const std::vector<PchgLine>& lines) {
    unsigned most = 0, total = 0, minReg = 255, maxReg = 0;
    for (const PchgLine& l : lines) {
        most = std::max(most, unsigned(l.changes.size()));
        total += unsigned(l.changes.size());
        for (const PchgChange& c : l.changes) {
            minReg = std::min(minReg, c.reg);
            maxReg = std::max(maxReg, c.reg);
        }
    }
    return cat({be16(huffman ? 1 : 0), be16(wide ? 2 : 1), be16(unsigned(startLine) & 0xFFFFu),
                be16(lineCount), be16(unsigned(lines.size())), be16(minReg > maxReg ? 0 : minReg),
                be16(maxReg), be16(most), be32(total)});
}

inline Bytes pchg(int startLine, unsigned lineCount, const std::vector<PchgLine>& lines, bool wide,
                  bool huffmanCoded) {
    const Bytes payload = pchgPayload(lineCount, lines, wide);
    const Bytes header = pchgHeader(huffmanCoded, wide, startLine, lineCount, lines);
    if (!huffmanCoded)
        return chunk("PCHG", cat({header, payload}));
    const HuffmanCode coded = huffman(payload);
    return chunk("PCHG", cat({header, be32(std::uint32_t(coded.tree.size())),
                              be32(std::uint32_t(payload.size())), coded.tree, coded.code}));
}

} // namespace iff
