#include "kinds/anim/FrameWalk.h"

#include "iff/ByteOrder.h"
#include "iff/Chunks.h"

namespace {

bool isAnimationFrame(const std::uint8_t* type) { return isId(type, "ILBM") || isId(type, "PBM "); }

} // namespace

bool FrameWalk::readable(const std::uint8_t* type) const {
    for (std::size_t i = 0; i < table_->count; ++i)
        if (isId(type, table_->groups[i].id))
            return true;
    return false;
}

// A picture FORM: a frame of the animation around it (the first is the picture the header walk
// describes), or a picture of its own. Other FORMs inside an animation are passed over.
void FrameWalk::member(const std::uint8_t* type, Level* inside, FramePlace& place, bool& found) {
    const bool animated = inside != nullptr && inside->animated;
    if (animated && !isAnimationFrame(type))
        return;
    if (animated && inside->frames == 0) {
        inside->first = frames_;
        inside->member = members_++;
    }
    place.index = frames_++;
    place.member = animated ? inside->member : members_++;
    place.step = animated ? inside->frames++ : 0;
    place.first = animated ? inside->first : place.index;
    place.animated = animated;
    place.animation = animated ? inside->animation : 0;
    found = true;
}

Result FrameWalk::next(InputWindow& window, FramePlace& place, bool& found) {
    found = false;
    for (;;) {
        // A member counts when it starts before its group's declared end, as the header walk
        // takes it, and reaches to its own end.
        while (depth_ > 0 && at_ >= levels_[depth_ - 1].end)
            --depth_;
        if (depth_ == 0 && started_)
            return kOk;
        Level* inside = depth_ > 0 ? &levels_[depth_ - 1] : nullptr;
        if (!window.inFile(at_, 12)) {
            started_ = true;
            if (inside == nullptr)
                return kOk;
            at_ = inside->end;
            continue;
        }
        const std::uint8_t* header = window.grant(at_, 12);
        if (header == nullptr)
            return Result(IDP_ERR_READ, "the file ends inside the group header at byte %d",
                          std::int32_t(at_));
        started_ = true;
        if (inside != nullptr && !isIdentifier(header)) {
            at_ = inside->end;
            continue;
        }
        const std::uint32_t size = readBe32(header + 4);
        const std::uint64_t start = at_;
        const std::uint64_t end = start + 8 + std::uint64_t(size);
        at_ = start + 8 + storedLength(size);
        const bool form = isId(header, "FORM") || isId(header, "FOR4");
        const bool list = isId(header, "LIST") || isId(header, "CAT ");
        if ((list || (form && isId(header + 8, "ANIM"))) && depth_ < kDepth) {
            levels_[depth_++] = Level{end, !list, start, 0, 0, 0};
            at_ = start + 12;
            continue;
        }
        if (form && readable(header + 8)) {
            place.form = start;
            place.end = end;
            member(header + 8, inside, place, found);
            if (found)
                return kOk;
        }
    }
}
