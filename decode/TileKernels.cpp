/*
 * Expands run-coded planes and interleaves their samples into three-byte pixels, or converts raw
 * rows directly. The run reader keeps its input position and unfinished packet between calls, so a
 * plane can be taken in portions of any size. The sample placers write every third byte, leaving
 * the other two channels alone.
 */
#include "decode/TileKernels.h"

#include <cstring>

bool TilePlaneRuns::nextPacket() {
    if (in_ == end_)
        return false;
    const std::uint8_t control = *in_++;
    // Control 0x83 repeats the next byte four times; 0x03 announces four literal bytes. A packet
    // may not run past the plane's remaining samples.
    const std::uint32_t count = (control & 0x7Fu) + 1;
    if (count > planeLeft_)
        return false;
    literal_ = (control & 0x80u) == 0;
    if (literal_) {
        // Checking the whole literal here lets expand copy or skip it piecemeal without further
        // bounds checks.
        if (std::size_t(end_ - in_) < count)
            return false;
    } else {
        if (in_ == end_)
            return false;
        fill_ = *in_++;
    }
    planeLeft_ -= count;
    pending_ = count;
    return true;
}

// A null `out` skips samples while still consuming packets. On false, earlier steps may already
// have been written.
bool TilePlaneRuns::expand(std::uint8_t* out, std::uint32_t count) {
    while (count > 0) {
        if (pending_ == 0 && !nextPacket())
            return false;
        const std::uint32_t step = count < pending_ ? count : pending_;
        if (literal_) {
            if (out != nullptr)
                std::memcpy(out, in_, step);
            in_ += step;
        } else if (out != nullptr) {
            std::memset(out, fill_, step);
        }
        if (out != nullptr)
            out += step;
        pending_ -= step;
        count -= step;
    }
    return true;
}

void placeSamples(const std::uint8_t* samples, std::size_t count, std::uint8_t* out) {
    for (std::size_t i = 0; i < count; ++i)
        out[3 * i] = samples[i];
}

// The high bytes must already be in `out`, since each is read back and replaced by the narrowed
// 16-bit sample.
void placeLowBytes(const std::uint8_t* low, std::size_t count, std::uint8_t* out) {
    for (std::size_t i = 0; i < count; ++i)
        out[3 * i] = narrowSample(std::uint32_t(out[3 * i]) << 8 | low[i]);
}

void convertRawRow8(const std::uint8_t* in, std::size_t count, int channels, std::uint8_t* out) {
    if (channels == 3) {
        std::memcpy(out, in, 3 * count);
        return;
    }
    for (std::size_t i = 0; i < count; ++i, in += 4, out += 3) {
        out[0] = in[1];
        out[1] = in[2];
        out[2] = in[3];
    }
}

void convertRawRow16(const std::uint8_t* in, std::size_t count, int channels, std::uint8_t* out) {
    // With four channels the first sample is dropped, so reading starts two bytes in.
    const std::size_t skip = channels == 4 ? 2 : 0;
    const std::size_t step = 2 * std::size_t(channels);
    for (std::size_t i = 0; i < count; ++i, in += step, out += 3)
        for (std::size_t c = 0; c < 3; ++c)
            out[c] = narrowSample(std::uint32_t(in[skip + 2 * c]) << 8 | in[skip + 2 * c + 1]);
}
