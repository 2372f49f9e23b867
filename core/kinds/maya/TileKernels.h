// Kernels of Maya tiles: the run-length packets of one byte plane, and the placing of a tile
// row's samples into 24-bit DIB pixels. Plain functions over pointers and lengths.
#pragma once

#include <cstddef>
#include <cstdint>

// The packets of one tile's byte planes, one plane after another. A control byte c is followed
// by one byte repeated (c & 0x7F) + 1 times when its high bit is set, else by c + 1 literal
// bytes; a packet never reaches past the end of its plane.
class TilePlaneRuns {
  public:
    TilePlaneRuns(const std::uint8_t* data, std::size_t length) : in_(data), end_(data + length) {}

    // Starts the next plane, of `bytes` bytes; the packets of the one before must have ended.
    void startPlane(std::uint32_t bytes) { planeLeft_ = bytes; }

    // Expands the plane's next `count` bytes into `out`, or passes over them when `out` is null.
    // Answers false when a packet reaches past the plane or the data ends inside a packet.
    bool expand(std::uint8_t* out, std::uint32_t count);

  private:
    bool skip(std::uint32_t count);
    bool nextPacket();
    void takePending(std::uint8_t*& out, std::uint32_t& count);
    std::uint8_t* expandWhole(std::uint8_t* out, std::uint32_t& count);

    const std::uint8_t* in_;
    const std::uint8_t* end_;
    std::uint32_t planeLeft_ = 0; // bytes of the plane no packet has reached yet
    std::uint32_t pending_ = 0;   // bytes of the current packet not yet expanded
    bool literal_ = false;
    std::uint8_t fill_ = 0;
};

// Three byte planes of `count` samples (blue, green, red) into BGR pixels.
void interleavePlanes8(const std::uint8_t* const planes[3], std::size_t count, std::uint8_t* out);

// The high and the low byte planes of 16-bit samples (blue, green, red) into BGR pixels, each
// sample rounded to 8 bits.
void interleavePlanes16(const std::uint8_t* const high[3], const std::uint8_t* const low[3],
                        std::size_t count, std::uint8_t* out);

// A raw tile row of `count` pixels, each `channels` (3 or 4) samples in reverse order (alpha,
// blue, green, red), into BGR; alpha is dropped. 8-bit samples, or 16-bit big-endian ones.
void convertRawRow8(const std::uint8_t* in, std::size_t count, int channels, std::uint8_t* out);
void convertRawRow16(const std::uint8_t* in, std::size_t count, int channels, std::uint8_t* out);
