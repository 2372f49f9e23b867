// The vector row kernels, written once over a vector policy V and compiled once per instruction
// set, each variant in its own file with its own code-generation flags. Everything here has
// internal linkage, so that no copy compiled for a wider instruction set can stand in for
// another file's copy at link time.
//
// V provides: Reg and kBytes (the bytes of one register); load, zero, set1, and_, or_, xor_,
// the unpacks, srli16<n> and slli16<n>; storeColumns (the eight registers of
// interleaveColumns, in column order); storeBgr (blue, green and red registers in the order of
// interleaveColumns). With kLookup, also what HAM needs: cmpeq, lookup16 (a 16-entry
// byte table per 16-byte lane), MapIndex (lookups in 64-byte tables), broadcast16, blend, none,
// fill (the last-setter scan), storeBgrRun (kBytes consecutive pixels) and firstByte.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kinds/planes/KernelVariants.h"

namespace {
namespace simd {

// Swaps the bit blocks at distance n between a and b: one step of an 8 x 8 bit transpose done
// in every byte at once.
template <class V, int n>
inline void swapBits(typename V::Reg& a, typename V::Reg& b, typename V::Reg mask) {
    const typename V::Reg t = V::and_(V::xor_(V::template srli16<n>(a), b), mask);
    b = V::xor_(b, t);
    a = V::xor_(a, V::template slli16<n>(t));
}

// The planes [first, first + count) (count at most 8) at V::kBytes byte columns from `column`:
// byte c of pixels[i] is the value of pixel 8 (column + c) + i, plane first + k in its bit k.
template <class V>
inline void gatherPixels(const std::uint8_t* planes, std::size_t planeRowBytes, int first,
                         int count, std::size_t column, typename V::Reg (&pixels)[8]) {
    typename V::Reg r[8];
    for (int k = 0; k < 8; ++k)
        r[k] = k < count ? V::load(planes + std::size_t(first + k) * planeRowBytes + column)
                         : V::zero();
    const typename V::Reg low4 = V::set1(0x0F), low2 = V::set1(0x33), low1 = V::set1(0x55);
    for (int k = 0; k < 4; ++k)
        swapBits<V, 4>(r[k], r[k + 4], low4);
    const int pairsAtTwo[] = {0, 1, 4, 5};
    for (int k : pairsAtTwo)
        swapBits<V, 2>(r[k], r[k + 2], low2);
    for (int k = 0; k < 8; k += 2)
        swapBits<V, 1>(r[k], r[k + 1], low1);
    // Register j now holds bit j of every plane; pixel i of a column is its bit 7 - i.
    for (int i = 0; i < 8; ++i)
        pixels[i] = r[7 - i];
}

// Pixel registers of gatherPixels in pixel order: within each 16-byte lane, register k holds
// the pixels of columns 2k and 2k + 1 of that lane, 16 consecutive pixels.
template <class V>
inline void interleaveColumns(const typename V::Reg (&p)[8], typename V::Reg (&w)[8]) {
    for (int half = 0; half < 2; ++half) {
        typename V::Reg u[4];
        for (int m = 0; m < 4; ++m)
            u[m] = half == 0 ? V::unpacklo8(p[2 * m], p[2 * m + 1])
                             : V::unpackhi8(p[2 * m], p[2 * m + 1]);
        const typename V::Reg v0 = V::unpacklo16(u[0], u[1]), v0h = V::unpackhi16(u[0], u[1]);
        const typename V::Reg v1 = V::unpacklo16(u[2], u[3]), v1h = V::unpackhi16(u[2], u[3]);
        w[4 * half + 0] = V::unpacklo32(v0, v1);
        w[4 * half + 1] = V::unpackhi32(v0, v1);
        w[4 * half + 2] = V::unpacklo32(v0h, v1h);
        w[4 * half + 3] = V::unpackhi32(v0h, v1h);
    }
}

// The byte columns a row's whole bytes are merged from, V::kBytes at a time: each block's first
// column, the last block ending at the last whole byte and overlapping the one before it (its
// pixels written again, the same), so that only the pixels of a partial last byte are left.
// Rows of fewer whole bytes than a register have no block. `out` never overlaps the planes.
template <class V, class Block> inline std::size_t mergeBlocks(std::size_t whole, Block block) {
    if (whole < V::kBytes)
        return 0;
    for (std::size_t c = 0; c + V::kBytes < whole; c += V::kBytes)
        block(c);
    block(whole - V::kBytes);
    return whole;
}

// N: the narrower policy for rows with fewer whole bytes than one of V's registers.
template <class V, class N = V>
void mergeIndexed(const std::uint8_t* planes, std::size_t planeRowBytes, int planeCount, int width,
                  std::uint8_t* out) {
    const std::size_t whole = std::size_t(width) / 8;
    if constexpr (N::kBytes < V::kBytes)
        if (whole < V::kBytes)
            return mergeIndexed<N>(planes, planeRowBytes, planeCount, width, out);
    const int used = planeCount < 8 ? planeCount : 8;
    const std::size_t c = mergeBlocks<V>(whole, [&](std::size_t column) {
        typename V::Reg pixels[8], ordered[8];
        gatherPixels<V>(planes, planeRowBytes, 0, used, column, pixels);
        interleaveColumns<V>(pixels, ordered);
        V::storeColumns(ordered, out + 8 * column);
    });
    scalar::mergeIndexedFrom(planes, planeRowBytes, planeCount, width, c, out);
}

template <class V, class N = V>
void mergeTrueColour(const std::uint8_t* planes, std::size_t planeRowBytes, int width,
                     std::uint8_t* out) {
    const std::size_t whole = std::size_t(width) / 8;
    if constexpr (N::kBytes < V::kBytes)
        if (whole < V::kBytes)
            return mergeTrueColour<N>(planes, planeRowBytes, width, out);
    const std::size_t c = mergeBlocks<V>(whole, [&](std::size_t column) {
        typename V::Reg pixels[8], red[8], green[8], blue[8];
        gatherPixels<V>(planes, planeRowBytes, 0, 8, column, pixels);
        interleaveColumns<V>(pixels, red);
        gatherPixels<V>(planes, planeRowBytes, 8, 8, column, pixels);
        interleaveColumns<V>(pixels, green);
        gatherPixels<V>(planes, planeRowBytes, 16, 8, column, pixels);
        interleaveColumns<V>(pixels, blue);
        V::storeBgr(blue, green, red, out + 24 * column);
    });
    scalar::mergeTrueColourFrom(planes, planeRowBytes, width, c, out);
}

// Hold-and-modify without a chain through the pixels: each component of a pixel is the value
// left by the last pixel at or before it that set that component (a code-0 pixel sets all
// three from the colour map, code 1 blue, 2 red, 3 green), found for a register of pixels at
// once by a prefix scan (V::fill); only the colour carried into the next register links them.
template <class V> struct HamState {
    typename V::Reg red, green, blue;                   // the colour so far, in every byte
    typename V::Reg mapRed[4], mapGreen[4], mapBlue[4]; // the colour map, 16 entries a register
};

// The colour-map entries of `value`: 16 entries a register for HAM6, 64 (V::MapIndex) for HAM8.
template <class V, int D>
inline typename V::Reg mapLookup(const typename V::Reg (&table)[4], typename V::Reg value,
                                 const typename V::MapIndex& index) {
    if (D == 4)
        return V::lookup16(table[0], value);
    return index.find(table);
}

// One register of chunky bytes (value in the low D bits, code in the two above) to its blue,
// green and red.
template <class V, int D>
inline void hamColours(typename V::Reg stored, HamState<V>& s, typename V::Reg& blue,
                       typename V::Reg& green, typename V::Reg& red) {
    using Reg = typename V::Reg;
    const Reg value = V::and_(stored, V::set1((1 << D) - 1));
    const Reg code = V::and_(V::template srli16<D>(stored), V::set1(3));
    const Reg modified = V::template slli16<8 - D>(value);
    const Reg fromMap = V::cmpeq(code, V::zero());
    const Reg blueSet = V::cmpeq(code, V::set1(1));
    const Reg redSet = V::cmpeq(code, V::set1(2));
    const Reg greenSet = V::cmpeq(code, V::set1(3));
    if (V::none(fromMap)) { // the common register: every pixel changes one component
        blue = V::fill(modified, blueSet, s.blue);
        green = V::fill(modified, greenSet, s.green);
        red = V::fill(modified, redSet, s.red);
        return;
    }
    const typename V::MapIndex index(value);
    blue = V::fill(V::blend(fromMap, mapLookup<V, D>(s.mapBlue, value, index), modified),
                   V::or_(fromMap, blueSet), s.blue);
    red = V::fill(V::blend(fromMap, mapLookup<V, D>(s.mapRed, value, index), modified),
                  V::or_(fromMap, redSet), s.red);
    green = V::fill(V::blend(fromMap, mapLookup<V, D>(s.mapGreen, value, index), modified),
                    V::or_(fromMap, greenSet), s.green);
}

// One register of chunky bytes to BGR.
template <class V, int D>
inline void hamRegister(const std::uint8_t* pixels, HamState<V>& s, std::uint8_t* out) {
    typename V::Reg blue, green, red;
    hamColours<V, D>(V::load(pixels), s, blue, green, red);
    V::storeBgrRun(blue, green, red, out);
}

// The colour map as three byte tables, and black as the colour so far (a row's start).
template <class V> inline void startHam(const std::uint32_t* colours, int entries, HamState<V>& s) {
    alignas(16) std::uint8_t tables[3][64] = {};
    for (int i = 0; i < entries; ++i) {
        tables[0][i] = std::uint8_t(colours[i] >> 16);
        tables[1][i] = std::uint8_t(colours[i] >> 8);
        tables[2][i] = std::uint8_t(colours[i]);
    }
    for (int k = 0; k < entries / 16; ++k) {
        s.mapRed[k] = V::broadcast16(tables[0] + 16 * k);
        s.mapGreen[k] = V::broadcast16(tables[1] + 16 * k);
        s.mapBlue[k] = V::broadcast16(tables[2] + 16 * k);
    }
    s.red = s.green = s.blue = V::zero();
}

// The colour carried in `s`, as 0x00RRGGBB.
template <class V> inline std::uint32_t carriedColour(const HamState<V>& s) {
    return std::uint32_t(V::firstByte(s.red)) << 16 | std::uint32_t(V::firstByte(s.green)) << 8 |
           std::uint32_t(V::firstByte(s.blue));
}

// Hold-and-modify of `count` chunky bytes, the colour carried in `s` (started once a row: the
// colour map's tables take as long to build as a few registers take to convert).
template <class V, int D>
void hamRun(const std::uint8_t* pixels, int count, const std::uint32_t* colours, HamState<V>& s,
            std::uint8_t* out) {
    int x = 0;
    for (; x + int(V::kBytes) <= count; x += int(V::kBytes))
        hamRegister<V, D>(pixels + x, s, out + 3 * std::size_t(x));
    if (x < count)
        scalar::hamChunkyFrom(pixels + x, D, count - x, colours, carriedColour(s),
                              out + 3 * std::size_t(x));
}

template <class V, int D>
void hamChunkyRow(const std::uint8_t* pixels, int width, const std::uint32_t* colours,
                  std::uint8_t* out) {
    if constexpr (V::kLookup) {
        HamState<V> s;
        startHam<V>(colours, 1 << D, s);
        hamRun<V, D>(pixels, width, colours, s, out);
    } else {
        scalar::hamChunkyFrom(pixels, D, width, colours, 0, out);
    }
}

template <class V>
void hamChunky(const std::uint8_t* pixels, int dataPlanes, int width, const std::uint32_t* colours,
               std::uint8_t* out) {
    if (dataPlanes == 4)
        hamChunkyRow<V, 4>(pixels, width, colours, out);
    else
        hamChunkyRow<V, 6>(pixels, width, colours, out);
}

// Planes are merged (by M's kernel) into chunky bytes a stretch at a time, then converted as
// chunky bytes: value planes and the two code planes after them are the bits of one chunky
// byte. Stretches are whole registers but for the row's last.
template <class M, class V, int D>
void hamPlanarRow(const std::uint8_t* planes, std::size_t planeRowBytes, int width,
                  const std::uint32_t* colours, std::uint8_t* out) {
    constexpr int kStretch = 512;
    alignas(32) std::uint8_t chunky[kStretch];
    if constexpr (V::kLookup) {
        HamState<V> s;
        startHam<V>(colours, 1 << D, s);
        for (int x = 0; x < width; x += kStretch) {
            const int count = width - x < kStretch ? width - x : kStretch;
            mergeIndexed<M>(planes + x / 8, planeRowBytes, D + 2, count, chunky);
            hamRun<V, D>(chunky, count, colours, s, out + 3 * std::size_t(x));
        }
    } else {
        std::uint32_t current = 0;
        for (int x = 0; x < width; x += kStretch) {
            const int count = width - x < kStretch ? width - x : kStretch;
            mergeIndexed<M>(planes + x / 8, planeRowBytes, D + 2, count, chunky);
            current =
                scalar::hamChunkyFrom(chunky, D, count, colours, current, out + 3 * std::size_t(x));
        }
    }
}

template <class V, class M = V>
void hamPlanar(const std::uint8_t* planes, std::size_t planeRowBytes, int dataPlanes, int width,
               const std::uint32_t* colours, std::uint8_t* out) {
    if (dataPlanes == 4)
        hamPlanarRow<M, V, 4>(planes, planeRowBytes, width, colours, out);
    else
        hamPlanarRow<M, V, 6>(planes, planeRowBytes, width, colours, out);
}

template <class V> constexpr RowKernels kernels() {
    return {mergeIndexed<V>, mergeTrueColour<V>, hamPlanar<V>, hamChunky<V>};
}

} // namespace simd
} // namespace
