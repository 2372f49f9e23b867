// The frames of a file in order: the FORMs of every animation (FORM ANIM) and every other picture
// of the CATs and LISTs around them, as a depth-first walk over group headers. It reads only
// the headers, through the window, each as the walk reaches it.
#pragma once

#include <cstdint>

#include "base/Result.h"
#include "iff/HeaderWalk.h"
#include "iff/InputWindow.h"

struct FramePlace {
    std::uint64_t form = 0;      // the frame's FORM header
    std::uint64_t end = 0;       // the end of the FORM as its size gives it
    std::int32_t index = 0;      // the frame's number in the file
    std::int32_t member = 0;     // the picture the header walk describes for it (walkHeader's)
    std::int32_t step = 0;       // frames of its animation before it
    std::int32_t first = 0;      // the number of its animation's first frame
    bool animated = false;       // a frame of a FORM ANIM, not a picture of its own
    std::uint64_t animation = 0; // that FORM ANIM's header
};

class FrameWalk {
  public:
    explicit FrameWalk(const WalkTable& table) : table_(&table) {}

    // The next frame into `place`, `found` false after the last. IDP_ERR_READ when the host
    // refuses a header's bytes.
    Result next(InputWindow& window, FramePlace& place, bool& found);

  private:
    static constexpr int kDepth = 8; // as deep as the header walk follows groups
    struct Level {
        std::uint64_t end = 0;
        bool animated = false;       // a FORM ANIM, not a CAT or LIST
        std::uint64_t animation = 0; // its header
        std::int32_t frames = 0;     // frames of the animation so far
        std::int32_t first = 0;      // the number of its first frame
        std::int32_t member = 0;     // the picture its first frame is
    };

    bool readable(const std::uint8_t* type) const;
    void member(const std::uint8_t* type, Level* inside, FramePlace& place, bool& found);

    const WalkTable* table_;
    Level levels_[kDepth];
    int depth_ = 0;
    std::uint64_t at_ = 0;
    bool started_ = false;
    std::int32_t frames_ = 0;
    std::int32_t members_ = 0;
};
