// The frame extension's model of a file: its frames in order (every FORM of an animation, every
// picture of a CAT or LIST), how long each stays, where a looping player turns back, and the
// animation frames composed as a player shows them. Frames are found by walking group headers
// from the start or from the frame found last, so that playing in order reads each once.
#pragma once

#include <cstdint>

#include "base/Result.h"
#include "iff/HeaderWalk.h"
#include "iff/InputWindow.h"
#include "kinds/PictureHeader.h"
#include "kinds/anim/FrameComposer.h"
#include "kinds/anim/FrameWalk.h"

class AnimFrames {
  public:
    explicit AnimFrames(const WalkTable& table)
        : table_(table), cursor_(table), timing_{FrameWalk(table)}, after_(table) {}

    // Every frame of the file; walks the group headers to the end once.
    Result count(InputWindow& window, std::int32_t& frames);
    // Where frame `frame` lies; IDP_ERR_NO_PAGE past the last.
    Result locate(InputWindow& window, std::int32_t frame, FramePlace& place);
    // How long frame `frame` stays, in milliseconds: 0 for a picture outside an animation.
    Result delay(InputWindow& window, std::int32_t frame, std::int32_t& milliseconds);
    // The frames one turn of a loop shows: all of them, or all but the last two where they
    // repeat the first two (the frames are composed to find out, once).
    Result loop(InputWindow& window, std::int32_t& frames);

    // Composes the animation frame at `place`: forward from the frame composed last, or from
    // the animation's first frame.
    Result compose(InputWindow& window, const FramePlace& place);
    const PictureHeader& shownHeader() const { return composer_.shownHeader(); }
    const FrameBitmap& shownFrame() const { return composer_.shown(); }

  private:
    // The timing walk: the frame reached and the time up to it, in units of 1 / (60 * rate) s.
    struct Timing {
        FrameWalk walk;
        FramePlace place{};
        bool valid = false;
        std::uint64_t time = 0;
        std::uint64_t own = 0;  // the frame's own wait, from its ANHD
        std::uint32_t rate = 0; // the DPAN's frames a second, or 0
    };

    Result walkTo(InputWindow& window, std::int32_t frame, FrameWalk& walk, FramePlace& place);
    Result restart(InputWindow& window, const FramePlace& place);
    Result composeTo(InputWindow& window, const FramePlace& place);
    bool loopsBackTo(const FramePlace& place) const;
    Result loopBack(InputWindow& window, const FramePlace& place);
    Result timeTo(InputWindow& window, const FramePlace& place);
    Result waitOf(InputWindow& window, const FramePlace& place, std::uint64_t& units);

    const WalkTable& table_;
    std::int32_t count_ = -1;
    std::int32_t loop_ = -1;
    FrameWalk cursor_; // after the frame located last
    FramePlace cursorPlace_{};
    bool cursorValid_ = false;
    Timing timing_;

    FrameComposer composer_;
    PictureHeader key_; // the first frame of the animation being composed
    FrameWalk after_;   // after the frame composed last
    bool composed_ = false;
    std::uint64_t composedAnimation_ = 0;
    std::int32_t composedStep_ = 0;
    std::int32_t slots_ = 2;
};
