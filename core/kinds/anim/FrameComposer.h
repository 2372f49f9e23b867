// The frames of one animation composed as a player shows them: a ring of frame buffers (two for
// double buffering, four for the stereo op), each the planes of the whole picture, allocated
// once; each delta applied to the frame its interleave names, and one palette for the display.
#pragma once

#include <cstdint>

#include "base/Result.h"
#include "decode/DecodePlan.h"
#include "decode/HeapArray.h"
#include "iff/InputWindow.h"
#include "kinds/PictureHeader.h"
#include "kinds/anim/AnimChunks.h"
#include "kinds/anim/DeltaOps.h"

// Whether the frames of the animation whose first frame `key` describes are composed: ILBM of
// up to 8 planes and PBM, plain or ByteRun1. Others show their first frame as a still.
bool composable(const PictureHeader& key);

class FrameComposer {
  public:
    // Readies the ring for the animation whose first frame `key` describes, keeping the buffers
    // when they are of its size, and loads its palette. IDP_ERR_UNSUPPORTED for pictures whose
    // frames are not kept as planes of up to 8 (or chunky bytes).
    Result begin(const PictureHeader& key, std::int32_t slots);
    // The first frame from its chunks, copied into every buffer.
    Result first(InputWindow& window, const FrameChunks& chunks);
    // Frame `step` (from 1) from its chunks. `wider` asks for a ring of four buffers and a
    // replay, for a delta that reaches further back than the ring holds.
    Result next(InputWindow& window, const FrameChunks& chunks, std::int32_t step, bool& wider);

    // The frame composed last is frame `steps` earlier as well (a loop's repeated frames): the
    // buffers are renumbered so that the frames after that one follow from here.
    void renumber(std::int32_t steps) { first_ = (first_ + steps) % slots_; }
    // The frame composed last and the picture as it shows: the first frame's description with
    // the palette now in effect.
    const FrameBitmap& shown() const { return shown_; }
    const PictureHeader& shownHeader() const { return header_; }
    // A digest of the frame shown and its palette, to find the frames a loop repeats.
    std::uint64_t fingerprint() const;

  private:
    FrameBitmap slot(std::int32_t step) const;
    Result readBody(InputWindow& window, const ChunkPlace& body, const FrameBitmap& target);
    Result applyDelta(InputWindow& window, const FrameChunks& chunks, const AnimHeader& anhd,
                      const FrameBitmap& target);
    Result loadMaps(InputWindow& window, const FrameChunks& chunks);

    PictureHeader header_;
    DecodePlan plan_;
    HeapArray<std::uint8_t> ring_;
    std::size_t slotBytes_ = 0;
    std::size_t ringBytes_ = 0;
    std::int32_t slots_ = 2;
    std::int32_t first_ = 0; // the buffer of step 0
    FrameBitmap shown_;
    AnimHeader last_;    // a frame without an ANHD repeats the one before
    bool planar_ = true; // ILBM planes; PBM frames are chunky bytes, which deltas do not address
    std::uint8_t colours_[3 * 256] = {};
};
