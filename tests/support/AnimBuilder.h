// Writes IFF ANIM files for tests, fixtures and fuzz seeds: the FORM ANIM of ILBM (or PBM) frames,
// ANHD, and an encoder for every DLTA operation, each coding the change from one frame's planes to
// the next's. `write` keeps the players' history: frame k is coded against frame k - interleave
// (interleave 0 meaning 2), frame 0 standing in for frames before it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

#include "support/IffBuilder.h"

namespace anim {

using iff::Bytes;

// A frame as its bitplanes: plane p holds rowBytes() x height bytes, bit 7 the leftmost pixel.
struct Planes {
    int width = 0;
    int height = 0;
    int depth = 0;
    std::vector<Bytes> plane;

    Planes() = default;
    Planes(int w, int h, int d)
        : width(w), height(h), depth(d),
          plane(std::size_t(d), Bytes(std::size_t(iff::planeRowBytes(w) * h), 0)) {}

    int rowBytes() const { return iff::planeRowBytes(width); }
    int widthBytes() const { return (width + 7) / 8; }
    std::uint8_t at(int p, int y, int x) const {
        return plane[std::size_t(p)][std::size_t(y * rowBytes() + x)];
    }
    std::uint8_t& at(int p, int y, int x) {
        return plane[std::size_t(p)][std::size_t(y * rowBytes() + x)];
    }

    // width x height pixel values, bit p of each going to plane p.
    static Planes fromValues(int w, int h, int d, const std::vector<std::uint32_t>& values) {
        Planes out(w, h, d);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int p = 0; p < d; ++p)
                    if ((values[std::size_t(y * w + x)] >> p) & 1u)
                        out.at(p, y, x / 8) |= std::uint8_t(0x80 >> (x % 8));
        return out;
    }

    std::vector<std::uint32_t> values() const {
        std::vector<std::uint32_t> out(std::size_t(width * height), 0);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                for (int p = 0; p < depth; ++p)
                    if ((at(p, y, x / 8) >> (7 - x % 8)) & 1u)
                        out[std::size_t(y * width + x)] |= 1u << p;
        return out;
    }

    bool operator==(const Planes& other) const { return plane == other.plane; }
};

enum Operation : std::uint8_t {
    kBody = 0,
    kXorBody = 1,
    kLongDelta = 2,
    kShortDelta = 3,
    kGeneralDelta = 4,
    kByteVertical = 5,
    kStereo = 6,
    kSplitVertical = 7,
    kInlineVertical = 8,
    kWallPile = 'J',
    kLongRuns = 'd',
    kShortRuns = 'e',
    kVideoDelta = 'l',
};

// ANHD `bits`.
constexpr std::uint32_t kLongData = 0x01;
constexpr std::uint32_t kXor = 0x02;
constexpr std::uint32_t kOneInfoList = 0x04;
constexpr std::uint32_t kRunLength = 0x08;
constexpr std::uint32_t kVertical = 0x10;
constexpr std::uint32_t kLongOffsets = 0x20;

struct Anhd {
    std::uint8_t operation = kByteVertical;
    std::uint8_t mask = 0;
    std::uint16_t w = 0, h = 0;
    std::int16_t x = 0, y = 0;
    std::uint32_t abstime = 0;
    std::uint32_t reltime = 1;
    std::uint8_t interleave = 0;
    std::uint32_t bits = 0;
};

inline Bytes anhd(const Anhd& a) {
    Bytes data{a.operation, a.mask};
    iff::append(data, iff::cat({iff::be16(a.w), iff::be16(a.h), iff::be16(std::uint16_t(a.x)),
                                iff::be16(std::uint16_t(a.y)), iff::be32(a.abstime),
                                iff::be32(a.reltime)}));
    iff::append(data, Bytes{a.interleave, 0});
    iff::append(data, iff::be32(a.bits));
    data.resize(40, 0);
    return iff::chunk("ANHD", data);
}

inline Bytes dpan(unsigned version, unsigned frames, std::uint8_t fps) {
    return iff::chunk("DPAN",
                      iff::cat({iff::be16(version), iff::be16(frames), Bytes{fps, 0, 0, 0}}));
}

// The sound chunks of an "ANIM with sound" frame, which a picture decoder passes over.
inline Bytes soundChunks() {
    return iff::cat({iff::chunk("SXHD", Bytes(26, 0)), iff::chunk("SBDY", Bytes(33, 0x5A))});
}

namespace detail {

inline void put32(Bytes& out, std::size_t at, std::uint32_t v) {
    const Bytes b = iff::be32(v);
    std::copy(b.begin(), b.end(), out.begin() + long(at));
}

inline void putValue(Bytes& out, std::uint32_t v, int size) {
    for (int i = size - 1; i >= 0; --i)
        out.push_back(std::uint8_t(v >> (8 * i)));
}

// A table of `slots` u32 pointers followed by each list (empty lists keep pointer 0); `unit`
// divides the byte offsets (2 where the pointers count words). Word-counted lists start even.
inline Bytes pointerTable(int slots, const std::vector<Bytes>& lists, int unit = 1) {
    Bytes out(std::size_t(slots) * 4, 0);
    for (std::size_t i = 0; i < lists.size(); ++i) {
        if (lists[i].empty())
            continue;
        if (out.size() % std::size_t(unit) != 0)
            out.push_back(0);
        put32(out, 4 * i, std::uint32_t(out.size() / std::size_t(unit)));
        iff::append(out, lists[i]);
    }
    return out;
}

// One column of a vertical delta as op 5's grammar sees it: skips over unchanged rows, SAME for
// three or more equal values, UNIQ for the rest, within the limits of the op's fields.
struct Run {
    enum Kind { Skip, Same, Uniq } kind;
    int first;
    int count;
};

struct RunLimits {
    int skip, same, uniq;
};

inline std::vector<Run> columnRuns(int height, const std::function<bool(int)>& changed,
                                   const std::function<std::uint32_t(int)>& value,
                                   RunLimits limits) {
    std::vector<Run> runs;
    int y = 0;
    while (y < height) {
        int n = 0;
        if (!changed(y)) {
            while (y + n < height && n < limits.skip && !changed(y + n))
                ++n;
            if (y + n < height) // a trailing skip says nothing
                runs.push_back({Run::Skip, y, n});
            y += n;
            continue;
        }
        while (y + n < height && n < limits.same && changed(y + n) && value(y + n) == value(y))
            ++n;
        if (n >= 3) {
            runs.push_back({Run::Same, y, n});
            y += n;
            continue;
        }
        n = 0;
        while (y + n < height && n < limits.uniq && changed(y + n) &&
               !(y + n + 2 < height && changed(y + n + 1) && changed(y + n + 2) &&
                 value(y + n) == value(y + n + 1) && value(y + n) == value(y + n + 2)))
            ++n;
        runs.push_back({Run::Uniq, y, std::max(n, 1)});
        y += std::max(n, 1);
    }
    return runs;
}

// The same column as literals only, for a column whose runs outnumber a byte op count.
inline std::vector<Run> literalColumn(int height, int uniq) {
    std::vector<Run> runs;
    for (int y = 0; y < height; y += uniq)
        runs.push_back({Run::Uniq, y, std::min(uniq, height - y)});
    return runs;
}

inline std::vector<Run> byteCountedRuns(int height, const std::function<bool(int)>& changed,
                                        const std::function<std::uint32_t(int)>& value) {
    std::vector<Run> runs = columnRuns(height, changed, value, {127, 255, 127});
    return runs.size() <= 255 ? runs : literalColumn(height, 127);
}

// Op 5 and op 7 share the op list: byte count, byte ops; items go to `items` (inline for op 5).
inline void byteOps(const std::vector<Run>& runs, const std::function<std::uint32_t(int)>& value,
                    Bytes& ops, Bytes& items, int itemSize) {
    ops.push_back(std::uint8_t(runs.size()));
    for (const Run& r : runs) {
        if (r.kind == Run::Skip) {
            ops.push_back(std::uint8_t(r.count));
        } else if (r.kind == Run::Same) {
            iff::append(ops, Bytes{0, std::uint8_t(r.count)});
            putValue(items, value(r.first), itemSize);
        } else {
            ops.push_back(std::uint8_t(0x80 | r.count));
            for (int i = 0; i < r.count; ++i)
                putValue(items, value(r.first + i), itemSize);
        }
    }
}

// Reads `size` bytes at column byte `x` of row `y` (zeros past the row's end) as one value.
inline std::uint32_t item(const Planes& f, int p, int y, int x, int size) {
    std::uint32_t v = 0;
    for (int i = 0; i < size; ++i)
        v = v << 8 | (x + i < f.rowBytes() ? f.at(p, y, x + i) : 0u);
    return v;
}

// A plane as one linear array of `size`-byte units, zeros past its end.
inline std::uint32_t unit(const Planes& f, int p, int index, int size) {
    const Bytes& plane = f.plane[std::size_t(p)];
    std::uint32_t v = 0;
    for (int i = 0; i < size; ++i) {
        const std::size_t at = std::size_t(index * size + i);
        v = v << 8 | (at < plane.size() ? plane[at] : 0u);
    }
    return v;
}

} // namespace detail

// Op 5 (and op 6, which stores the same data): byte columns coded top to bottom; with `xorMode`
// the values are the bits that change, as anim brushes store them.
inline Bytes byteVertical(const Planes& from, const Planes& to, bool xorMode) {
    std::vector<Bytes> lists(16);
    for (int p = 0; p < to.depth && p < 16; ++p) {
        if (from.plane[std::size_t(p)] == to.plane[std::size_t(p)])
            continue;
        Bytes& list = lists[std::size_t(p)];
        for (int c = 0; c < to.rowBytes(); ++c) {
            const auto changed = [&](int y) { return from.at(p, y, c) != to.at(p, y, c); };
            const auto value = [&](int y) -> std::uint32_t {
                return xorMode ? from.at(p, y, c) ^ to.at(p, y, c) : to.at(p, y, c);
            };
            detail::byteOps(detail::byteCountedRuns(to.height, changed, value), value, list, list,
                            1);
        }
    }
    return detail::pointerTable(16, lists);
}

namespace detail {

// Columns of ops 7 and 8: `size`-byte items at byte x; with long items and rows of an odd number
// of words the last column is a word wide.
struct Column {
    int x;
    int size;
};

inline std::vector<Column> itemColumns(const Planes& f, int itemSize) {
    std::vector<Column> columns;
    for (int x = 0; x < f.rowBytes(); x += itemSize)
        columns.push_back({x, std::min(itemSize, f.rowBytes() - x)});
    return columns;
}

} // namespace detail

// Op 7: op 5's op lists (slots 0-7) with their words or longs in separate data lists (slots
// 8-15). A long-mode half column stores its word in the upper half of a long.
inline Bytes splitVertical(const Planes& from, const Planes& to, bool longData) {
    const int size = longData ? 4 : 2;
    std::vector<Bytes> lists(16);
    for (int p = 0; p < to.depth && p < 8; ++p) {
        if (from.plane[std::size_t(p)] == to.plane[std::size_t(p)])
            continue;
        for (const detail::Column& col : detail::itemColumns(to, size)) {
            const int shift = 8 * (size - col.size);
            const auto changed = [&](int y) {
                return detail::item(from, p, y, col.x, col.size) !=
                       detail::item(to, p, y, col.x, col.size);
            };
            const auto value = [&](int y) {
                return detail::item(to, p, y, col.x, col.size) << shift;
            };
            detail::byteOps(detail::byteCountedRuns(to.height, changed, value), value,
                            lists[std::size_t(p)], lists[std::size_t(8 + p)], size);
        }
    }
    return detail::pointerTable(16, lists);
}

// Op 8: every field inline and an item wide, UNIQ marked by the top bit. A long-mode half column
// is coded as FFmpeg reads it: long count and ops, a 0x8000 UNIQ mark, word SAME and items.
inline Bytes inlineVertical(const Planes& from, const Planes& to, bool longData) {
    const int size = longData ? 4 : 2;
    std::vector<Bytes> lists(16);
    for (int p = 0; p < to.depth && p < 8; ++p) {
        if (from.plane[std::size_t(p)] == to.plane[std::size_t(p)])
            continue;
        Bytes& list = lists[std::size_t(p)];
        for (const detail::Column& col : detail::itemColumns(to, size)) {
            const bool wide = col.size == 4;
            const std::uint32_t uniq = wide ? 0x80000000u : 0x8000u;
            const int limit = wide ? 1 << 30 : 0x7FFF;
            const auto changed = [&](int y) {
                return detail::item(from, p, y, col.x, col.size) !=
                       detail::item(to, p, y, col.x, col.size);
            };
            const auto value = [&](int y) { return detail::item(to, p, y, col.x, col.size); };
            const std::vector<detail::Run> runs = detail::columnRuns(
                to.height, changed, value, {limit, wide ? limit : 0xFFFF, limit});
            detail::putValue(list, std::uint32_t(runs.size()), size);
            for (const detail::Run& r : runs) {
                if (r.kind == detail::Run::Skip) {
                    detail::putValue(list, std::uint32_t(r.count), size);
                } else if (r.kind == detail::Run::Same) {
                    detail::putValue(list, 0, size);
                    detail::putValue(list, std::uint32_t(r.count), col.size);
                    detail::putValue(list, value(r.first), col.size);
                } else {
                    detail::putValue(list, uniq | std::uint32_t(r.count), size);
                    for (int i = 0; i < r.count; ++i)
                        detail::putValue(list, value(r.first + i), col.size);
                }
            }
        }
    }
    return detail::pointerTable(16, lists);
}

// Ops 2 (`unitSize` 4) and 3 (2): each plane one run of units; a group writes one unit some
// units past the last written, or (negative offset) a counted run; 0xFFFF ends the plane.
inline Bytes horizontalDelta(const Planes& from, const Planes& to, int unitSize) {
    std::vector<Bytes> lists(8);
    const int units = (to.rowBytes() * to.height + unitSize - 1) / unitSize;
    for (int p = 0; p < to.depth && p < 8; ++p) {
        if (from.plane[std::size_t(p)] == to.plane[std::size_t(p)])
            continue;
        const auto changed = [&](int i) {
            return detail::unit(from, p, i, unitSize) != detail::unit(to, p, i, unitSize);
        };
        const auto single = [&](Bytes& out, int offset, int at) {
            iff::append(out, iff::be16(unsigned(offset)));
            detail::putValue(out, detail::unit(to, p, at, unitSize), unitSize);
        };
        Bytes& list = lists[std::size_t(p)];
        int pos = 0;
        for (int i = 0; i < units;) {
            if (!changed(i)) {
                ++i;
                continue;
            }
            for (; i - pos > 32767; pos += 32767) // a stepping stone: an unchanged unit rewritten
                single(list, 32767, pos + 32767);
            int n = 0;
            while (i + n < units && n < 65535 && changed(i + n))
                ++n;
            if (n == 1 || i == pos) { // at unit 0 before any write, only a single reaches it
                single(list, i - pos, i);
                pos = i++;
                continue;
            }
            iff::append(list, iff::cat({iff::be16(unsigned(std::uint16_t(pos - i - 1))),
                                        iff::be16(unsigned(n))}));
            for (int k = 0; k < n; ++k)
                detail::putValue(list, detail::unit(to, p, i + k, unitSize), unitSize);
            pos = i + n - 1;
            i += n;
        }
        iff::append(list, iff::be16(0xFFFF));
    }
    return detail::pointerTable(8, lists);
}

struct InfoListLayout {
    bool longData = false; // long items (rows of a multiple of four bytes only)
    bool xorMode = false;
    bool oneList = false; // one offset list for every plane, its runs the union of their changes
    bool runLength = true;
    bool vertical = true;
    bool longOffsets = false; // offsets and counts of 32 bits
};

// Op 4 and op 'l': slots 0-7 a plane's data, 8-15 its list of (offset, count) pairs, the offset
// counting items from the plane's start, ended by an offset of all ones; pointers count words. A
// negative count repeats one item; a run steps a row down (vertical) or an item right, never past
// its column or row.
inline Bytes infoListDelta(const Planes& from, const Planes& to, const InfoListLayout& layout) {
    const int size = layout.longData ? 4 : 2;
    const int field = layout.longOffsets ? 4 : 2;
    const int across = to.rowBytes() / size; // items a row
    const int lines = layout.vertical ? across : to.height;
    const int length = layout.vertical ? to.height : across;
    const auto place = [&](int line, int k) { // (row, byte) of item k of a line
        return layout.vertical ? std::pair<int, int>{k, line * size}
                               : std::pair<int, int>{line, k * size};
    };
    const auto valueOf = [&](const Planes& f, int p, int line, int k) {
        const auto [y, x] = place(line, k);
        return detail::item(f, p, y, x, size);
    };
    const auto changedIn = [&](int p, int line, int k) {
        return valueOf(from, p, line, k) != valueOf(to, p, line, k);
    };
    const auto value = [&](int p, int line, int k) {
        return layout.xorMode ? valueOf(from, p, line, k) ^ valueOf(to, p, line, k)
                              : valueOf(to, p, line, k);
    };
    std::vector<Bytes> lists(16);
    const int planes = std::min(to.depth, 8);
    for (int p = 0; p < planes; ++p) {
        if (from.plane[std::size_t(p)] == to.plane[std::size_t(p)])
            continue;
        const auto changed = [&](int line, int k) {
            if (!layout.oneList)
                return changedIn(p, line, k);
            for (int q = 0; q < planes; ++q)
                if (changedIn(q, line, k))
                    return true;
            return false;
        };
        Bytes& offsets = lists[std::size_t(8 + p)];
        for (int line = 0; line < lines; ++line)
            for (int k = 0; k < length;) {
                if (!changed(line, k)) {
                    ++k;
                    continue;
                }
                int same = 1;
                while (layout.runLength && !layout.oneList && k + same < length && same < 32767 &&
                       changed(line, k + same) && value(p, line, k + same) == value(p, line, k))
                    ++same;
                int n = same >= 2 ? same : 1;
                while (same < 2 && k + n < length && n < 32767 && changed(line, k + n) &&
                       !(layout.runLength && !layout.oneList && k + n + 1 < length &&
                         changed(line, k + n + 1) &&
                         value(p, line, k + n) == value(p, line, k + n + 1)))
                    ++n;
                const auto [y, x] = place(line, k);
                detail::putValue(offsets, std::uint32_t((y * to.rowBytes() + x) / size), field);
                detail::putValue(offsets, same >= 2 ? std::uint32_t(-n) : std::uint32_t(n), field);
                for (int i = 0; i < (same >= 2 ? 1 : n); ++i)
                    detail::putValue(lists[std::size_t(p)], value(p, line, k + i), size);
                k += n;
            }
        detail::putValue(offsets, 0xFFFFFFFFu, field);
    }
    if (!layout.oneList)
        return detail::pointerTable(16, lists, 2);
    // One offset list, at slot 8, named by every changed plane's slot.
    std::vector<Bytes> shared(lists.begin(), lists.begin() + 9);
    for (int p = 0; p < planes && shared[8].empty(); ++p)
        shared[8] = lists[std::size_t(8 + p)];
    Bytes out = detail::pointerTable(16, shared, 2);
    for (int p = 0; p < planes; ++p)
        if (!lists[std::size_t(p)].empty())
            std::copy(out.begin() + 32, out.begin() + 36, out.begin() + 4 * (8 + p));
    return out;
}

// Op 4 with its layout from ANHD `bits` (long data, XOR, one list, run-length, vertical, long
// offsets).
inline Bytes generalDelta(const Planes& from, const Planes& to, std::uint32_t bits) {
    return infoListDelta(from, to,
                         {(bits & kLongData) != 0, (bits & kXor) != 0, (bits & kOneInfoList) != 0,
                          (bits & kRunLength) != 0, (bits & kVertical) != 0,
                          (bits & kLongOffsets) != 0});
}

// Op 'l': op 4's short, run-length, vertical routine (`horizontal`: FFmpeg's reading of bit 0).
inline Bytes videoDelta(const Planes& from, const Planes& to, bool horizontal) {
    return infoListDelta(from, to, {false, false, false, true, !horizontal});
}

// Op 'J': piles (rows x bytes rectangles of one-row runs, merged down while the rows agree) and
// walls (the columns left), each byte offset into one plane of widthBytes() a row (40, the picture
// centred, below 320 pixels) naming the same place in every plane; block type 0 ends the delta.
inline Bytes wallPile(const Planes& from, const Planes& to, bool xorMode) {
    const int wb = to.widthBytes();
    const int line = to.width < 320 ? 40 : wb;
    const int centre = to.width < 320 ? (320 - to.width) / 8 / 2 : 0;
    std::vector<char> todo(std::size_t(wb * to.height), 0);
    for (int y = 0; y < to.height; ++y)
        for (int x = 0; x < wb; ++x)
            for (int p = 0; p < to.depth; ++p)
                todo[std::size_t(y * wb + x)] |= char(from.at(p, y, x) != to.at(p, y, x));
    const auto pending = [&](int y, int x) { return todo[std::size_t(y * wb + x)] != 0; };
    const auto byteAt = [&](int p, int y, int x) {
        return std::uint8_t(xorMode ? from.at(p, y, x) ^ to.at(p, y, x) : to.at(p, y, x));
    };
    const auto block = [&](int rows, int bytes, int y0, int x0, bool wall) {
        Bytes out = iff::cat(
            {iff::be16(wall ? 1 : 2), iff::be16(xorMode ? 1 : 0), iff::be16(unsigned(rows))});
        if (!wall)
            iff::append(out, iff::be16(unsigned(bytes)));
        iff::append(out, iff::cat({iff::be16(1), iff::be16(unsigned(y0 * line + x0 + centre))}));
        for (int y = y0; y < y0 + rows; ++y)
            for (int p = 0; p < to.depth; ++p)
                for (int x = x0; x < x0 + bytes; ++x) {
                    out.push_back(byteAt(p, y, x));
                    todo[std::size_t(y * wb + x)] = 0;
                }
        if ((rows * bytes * to.depth) % 2 != 0)
            out.push_back(0);
        return out;
    };
    Bytes out;
    for (int y = 0; y < to.height; ++y)
        for (int x = 0; x < wb; ++x) {
            int bytes = 0;
            while (x + bytes < wb && pending(y, x + bytes))
                ++bytes;
            if (bytes < 2)
                continue;
            int rows = 1;
            while (y + rows < to.height &&
                   std::all_of(todo.begin() + long((y + rows) * wb + x),
                               todo.begin() + long((y + rows) * wb + x + bytes),
                               [](char c) { return c != 0; }))
                ++rows;
            iff::append(out, block(rows, bytes, y, x, false));
        }
    for (int x = 0; x < wb; ++x)
        for (int y = 0; y < to.height; ++y) {
            int rows = 0;
            while (y + rows < to.height && pending(y + rows, x))
                ++rows;
            if (rows > 0)
                iff::append(out, block(rows, 1, y, x, true));
        }
    iff::append(out, iff::be16(0));
    return out;
}

// Ops 'd' (longs) and 'e' (words): for each plane a count of (op, u32 byte offset through
// widthBytes(), values) entries going down a column: op > 0 repeats one value, op < 0 gives -op
// values. The last column starts an item before the row's end (rows of fewer bytes than an item
// are coded from byte 0).
inline Bytes verticalRuns(const Planes& from, const Planes& to, bool longs) {
    const int size = longs ? 4 : 2;
    const int wb = to.widthBytes();
    std::vector<Bytes> lists(16);
    for (int p = 0; p < to.depth && p < 16; ++p) {
        if (from.plane[std::size_t(p)] == to.plane[std::size_t(p)])
            continue;
        Bytes entries;
        std::uint32_t count = 0;
        for (int c = 0; c * size < wb; ++c) {
            const int x = std::max(0, std::min(c * size, wb - size));
            const auto changed = [&](int y) {
                return detail::item(from, p, y, x, size) != detail::item(to, p, y, x, size);
            };
            const auto value = [&](int y) { return detail::item(to, p, y, x, size); };
            for (int y = 0; y < to.height;) {
                if (!changed(y)) {
                    ++y;
                    continue;
                }
                int same = 1;
                while (y + same < to.height && same < 32767 && changed(y + same) &&
                       value(y + same) == value(y))
                    ++same;
                int n = same >= 2 ? same : 1;
                while (same < 2 && y + n < to.height && n < 32767 && changed(y + n) &&
                       !(y + n + 1 < to.height && changed(y + n + 1) &&
                         value(y + n) == value(y + n + 1)))
                    ++n;
                detail::putValue(entries, same >= 2 ? std::uint32_t(n) : std::uint32_t(-n), size);
                iff::append(entries, iff::be32(std::uint32_t(y * wb + x)));
                for (int i = 0; i < (same >= 2 ? 1 : n); ++i)
                    detail::putValue(entries, value(y + i), size);
                ++count;
                y += n;
            }
        }
        Bytes& list = lists[std::size_t(p)];
        detail::putValue(list, count, size);
        iff::append(list, entries);
    }
    return detail::pointerTable(16, lists);
}

// Op 1: the XOR of the two frames over the rectangle of changed pixels, in the planes that
// change (ANHD mask), rows of ((w + 15) >> 4) * 2 bytes a plane, ByteRun1 a plane row at a time.
struct XorBody {
    Anhd header; // mask, x, y, w, h filled in
    Bytes body;  // the BODY chunk
};

inline XorBody xorBody(const Planes& from, const Planes& to, Anhd header) {
    const auto bit = [](const Planes& f, int p, int y, int x) {
        return (f.at(p, y, x / 8) >> (7 - x % 8)) & 1;
    };
    int x0 = to.width, y0 = to.height, x1 = -1, y1 = -1;
    header.mask = 0;
    for (int p = 0; p < to.depth && p < 8; ++p)
        for (int y = 0; y < to.height; ++y)
            for (int x = 0; x < to.width; ++x)
                if (bit(from, p, y, x) != bit(to, p, y, x)) {
                    header.mask = std::uint8_t(header.mask | 1u << p);
                    x0 = std::min(x0, x), x1 = std::max(x1, x);
                    y0 = std::min(y0, y), y1 = std::max(y1, y);
                }
    header.x = std::int16_t(x1 < 0 ? 0 : x0), header.y = std::int16_t(y1 < 0 ? 0 : y0);
    header.w = std::uint16_t(x1 - x0 + 1 > 0 ? x1 - x0 + 1 : 0);
    header.h = std::uint16_t(y1 - y0 + 1 > 0 ? y1 - y0 + 1 : 0);
    const int rb = (header.w + 15) / 16 * 2;
    Bytes data;
    for (int y = header.y; y < header.y + header.h; ++y)
        for (int p = 0; p < 8; ++p) {
            if (!((header.mask >> p) & 1u))
                continue;
            Bytes row(std::size_t(rb), 0);
            for (int i = 0; i < header.w; ++i)
                if (bit(from, p, y, header.x + i) != bit(to, p, y, header.x + i))
                    row[std::size_t(i / 8)] |= std::uint8_t(0x80 >> (i % 8));
            iff::append(data, iff::byteRun1(row));
        }
    return {header, iff::chunk("BODY", data)};
}

// The DLTA data of `op` (as its ANHD `bits` select) turning `from` into `to`.
inline Bytes encodeDelta(std::uint8_t op, std::uint32_t bits, const Planes& from,
                         const Planes& to) {
    switch (op) {
    case kLongDelta:
        return horizontalDelta(from, to, 4);
    case kShortDelta:
        return horizontalDelta(from, to, 2);
    case kGeneralDelta:
        return generalDelta(from, to, bits);
    case kByteVertical:
        return byteVertical(from, to, (bits & 6) != 0);
    case kStereo:
        return byteVertical(from, to, false);
    case kSplitVertical:
        return splitVertical(from, to, (bits & kLongData) != 0);
    case kInlineVertical:
        return inlineVertical(from, to, (bits & kLongData) != 0);
    case kWallPile:
        return wallPile(from, to, (bits & kXor) != 0);
    case kLongRuns:
        return verticalRuns(from, to, true);
    case kShortRuns:
        return verticalRuns(from, to, false);
    case kVideoDelta:
        return videoDelta(from, to, (bits & kLongData) != 0);
    default:
        return {};
    }
}

struct Frame {
    Planes picture;                   // the frame as a player shows it
    Anhd header;                      // its operation, interleave, bits and timing
    bool withAnhd = true;             // false: no ANHD, the delta coded with `header` all the same
    std::vector<iff::Rgb> cmapBefore; // a palette change before the delta (empty: none)
    std::vector<iff::Rgb> cmapAfter;  // ... or after it
    Bytes chunks;                     // more chunks in the FORM, after ANHD (sound, anything)
    Bytes before;                     // top-level items written before the frame's FORM
    std::vector<Bytes> delta;         // one element: the DLTA data as given, instead of encoded
};

struct Animation {
    int masking = 0; // 1: frame 0's BODY and later BODYs carry `mask` (width x height of 0/1)
    int compression = 1;
    int transparent = 0;
    std::vector<iff::Rgb> colours;
    std::uint32_t camg = 0; // 0: no CAMG
    bool chunky = false;    // PBM frames: frame 0 and every op-0 frame a byte a pixel
    std::vector<std::uint8_t> mask;
    bool firstAnhd = false;    // a BODY frame 0 carries an ANHD (op 0) with its header's timing
    bool firstAsDelta = false; // frame 0 is its header's delta from an all-zero bitmap
    Bytes firstChunks;         // more chunks of frame 0 (DPAN, CRNG, GRAB, ...)
    std::vector<Frame> frames;
};

namespace detail {

inline Bytes bitmapHeader(const Animation& a, const Planes& f) {
    Bytes out = iff::bmhd(unsigned(f.width), unsigned(f.height), unsigned(f.depth),
                          unsigned(a.masking), unsigned(a.compression));
    out[8 + 12] = std::uint8_t(a.transparent >> 8);
    out[8 + 13] = std::uint8_t(a.transparent);
    return out;
}

// A BODY of the frame, compressed (when the BMHD says so) one plane row or chunky row at a time.
inline Bytes body(const Animation& a, const Planes& f) {
    const std::vector<std::uint8_t> mask = a.masking == 1 ? a.mask : std::vector<std::uint8_t>{};
    std::vector<Bytes> rows;
    std::size_t piece = std::size_t(f.rowBytes());
    if (a.chunky) {
        const std::vector<std::uint32_t> v = f.values();
        rows =
            iff::chunkyRows(f.width, f.height, std::vector<std::uint8_t>(v.begin(), v.end()), mask);
        piece = std::size_t(f.width + f.width % 2);
    } else {
        rows = iff::planarRows(f.width, f.height, f.depth, f.values(), mask);
    }
    Bytes data;
    for (const Bytes& row : rows)
        for (std::size_t at = 0; at < row.size(); at += piece) {
            const Bytes part(row.begin() + long(at),
                             row.begin() + long(std::min(row.size(), at + piece)));
            iff::append(data, a.compression == 1 ? iff::byteRun1(part) : part);
        }
    return iff::chunk("BODY", data);
}

inline Bytes frameDelta(const Animation& a, const Frame& f, const Planes& base, Bytes& header) {
    const std::uint8_t op = f.header.operation;
    if (op == kBody && f.delta.empty())
        return body(a, f.picture);
    if (op == kXorBody && f.delta.empty()) {
        const XorBody x = xorBody(base, f.picture, f.header);
        header = f.withAnhd ? anhd(x.header) : Bytes{};
        return x.body;
    }
    return iff::chunk("DLTA", f.delta.empty() ? encodeDelta(op, f.header.bits, base, f.picture)
                                              : f.delta[0]);
}

inline Bytes frameForm(const Animation& a, const Frame& f, const Planes& base, Bytes lead) {
    Bytes header = f.withAnhd ? anhd(f.header) : Bytes{};
    const Bytes delta = frameDelta(a, f, base, header);
    Bytes content = iff::id(a.chunky ? "PBM " : "ILBM");
    iff::append(content, lead);
    iff::append(content, header);
    iff::append(content, f.chunks);
    if (!f.cmapBefore.empty())
        iff::append(content, iff::cmap(f.cmapBefore));
    iff::append(content, delta);
    if (!f.cmapAfter.empty())
        iff::append(content, iff::cmap(f.cmapAfter));
    return iff::cat({f.before, iff::id("FORM"), iff::be32(std::uint32_t(content.size())), content});
}

} // namespace detail

// The FORM ANIM. Frame 0 is a BODY, or with `firstAsDelta` its header's delta from an all-zero
// bitmap; frame k is coded against frame k - n, n its interleave (0, or more than 4, meaning 2).
inline Bytes write(const Animation& a) {
    Frame zeroth = a.frames.at(0);
    const Planes& first = zeroth.picture;
    if (!a.firstAsDelta)
        zeroth.header.operation = kBody;
    zeroth.withAnhd = a.firstAsDelta;
    Bytes lead = detail::bitmapHeader(a, first);
    if (a.firstAnhd && !a.firstAsDelta)
        iff::append(lead, anhd(zeroth.header));
    if (!a.colours.empty())
        iff::append(lead, iff::cmap(a.colours));
    if (a.camg != 0)
        iff::append(lead, iff::camg(a.camg));
    iff::append(lead, a.firstChunks);
    Bytes content = iff::id("ANIM");
    const Planes blank(first.width, first.height, first.depth);
    iff::append(content, detail::frameForm(a, zeroth, blank, lead));
    for (std::size_t k = 1; k < a.frames.size(); ++k) {
        const Frame& f = a.frames[k];
        const std::size_t n =
            f.header.interleave == 0 || f.header.interleave > 4 ? 2 : f.header.interleave;
        const Planes& base = k >= n ? a.frames[k - n].picture : first;
        iff::append(content, detail::frameForm(a, f, base, {}));
    }
    return iff::cat({iff::id("FORM"), iff::be32(std::uint32_t(content.size())), content});
}

} // namespace anim
