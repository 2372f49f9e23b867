#include "kinds/anim/AnimFrames.h"

#include "kinds/anim/AnimChunks.h"

namespace {

// Times are kept in units of 1 / (60 * rate) s, a jiffy being `rate` units, and saturate far
// below where milliseconds would overflow.
constexpr std::uint64_t kLongestTime = std::uint64_t(1) << 50;

std::uint64_t unitsPerJiffy(std::uint32_t rate) { return rate > 0 ? rate : 1; }

// The wait a frame's ANHD gives, before it shows: its reltime; where that is 0, or a paint
// program's placeholder (abstime 0) stands beside a DPAN rate, one frame at that rate; else a
// jiffy.
std::uint64_t waitUnits(const AnimHeader& anhd, std::uint32_t rate) {
    const bool placeholder = rate > 0 && anhd.absTime == 0;
    if (anhd.found && anhd.relTime > 0 && !placeholder)
        return std::uint64_t(anhd.relTime) * unitsPerJiffy(rate);
    return rate > 0 ? 60 : 1;
}

std::uint64_t addTime(std::uint64_t a, std::uint64_t b) {
    return a + b < kLongestTime ? a + b : kLongestTime;
}

// Milliseconds from the start, rounded, so that frame durations never drift.
std::uint64_t milliseconds(std::uint64_t units, std::uint32_t rate) {
    const std::uint64_t perSecond = 60 * unitsPerJiffy(rate);
    return units / perSecond * 1000 + (units % perSecond * 1000 + perSecond / 2) / perSecond;
}

} // namespace

Result AnimFrames::walkTo(InputWindow& window, std::int32_t frame, FrameWalk& walk,
                          FramePlace& place) {
    if (frame < 0)
        return Result(IDP_ERR_NO_PAGE, "there is no frame %d", frame);
    if (!cursorValid_ || cursorPlace_.index > frame) {
        cursor_ = FrameWalk(table_);
        cursorValid_ = false;
    }
    while (!cursorValid_ || cursorPlace_.index < frame) {
        bool found = false;
        FramePlace next;
        QV_TRY(cursor_.next(window, next, found));
        if (!found && frame == 0 && !cursorValid_) {
            // No group header holds a frame: the picture the handle opened is the one frame.
            place = FramePlace{};
            walk = cursor_;
            return kOk;
        }
        if (!found)
            return Result(IDP_ERR_NO_PAGE, "there is no frame %d", frame);
        cursorPlace_ = next;
        cursorValid_ = true;
    }
    walk = cursor_;
    place = cursorPlace_;
    return kOk;
}

Result AnimFrames::locate(InputWindow& window, std::int32_t frame, FramePlace& place) {
    FrameWalk walk(table_);
    return walkTo(window, frame, walk, place);
}

Result AnimFrames::count(InputWindow& window, std::int32_t& frames) {
    if (count_ < 0) {
        FrameWalk walk(table_);
        FramePlace place;
        std::int32_t seen = 0;
        for (bool found = true; found;) {
            QV_TRY(walk.next(window, place, found));
            seen += found ? 1 : 0;
        }
        count_ = seen > 0 ? seen : 1; // the picture the header walk found, whatever lies round it
    }
    frames = count_;
    return kOk;
}

Result AnimFrames::waitOf(InputWindow& window, const FramePlace& place, std::uint64_t& units) {
    FrameChunks chunks;
    QV_TRY(readFrameChunks(window, place, chunks));
    units = waitUnits(chunks.anhd, timing_.rate);
    return kOk;
}

// Brings the timing walk to `place`, from the animation's first frame or from where it stood.
Result AnimFrames::timeTo(InputWindow& window, const FramePlace& place) {
    Timing& t = timing_;
    if (!t.valid || t.place.animation != place.animation || t.place.step > place.step) {
        t.valid = false;
        QV_TRY(walkTo(window, place.first, t.walk, t.place));
        FrameChunks first;
        QV_TRY(readFrameChunks(window, t.place, first));
        const PaintAnimation& dpan = first.dpan;
        t.rate = dpan.found && dpan.version >= 3 ? dpan.fps : 0;
        t.time = 0;
        t.own = waitUnits(first.anhd, t.rate);
        t.valid = true;
    }
    while (t.place.step < place.step) {
        FramePlace next;
        bool found = false;
        const Result walked = t.walk.next(window, next, found);
        if (walked.failed() || !found) {
            t.valid = false;
            return walked.failed() ? walked
                                   : Result(IDP_ERR_BAD_DATA, "frame %d is lost", place.index);
        }
        std::uint64_t wait = 0;
        const Result waited = waitOf(window, next, wait);
        if (waited.failed()) {
            t.valid = false;
            return waited;
        }
        t.time = addTime(t.time, wait);
        t.own = wait;
        t.place = next;
    }
    return kOk;
}

Result AnimFrames::delay(InputWindow& window, std::int32_t frame, std::int32_t& stays) {
    FramePlace place;
    QV_TRY(locate(window, frame, place));
    stays = 0;
    if (!place.animated)
        return kOk;
    QV_TRY(timeTo(window, place));
    // A frame stays for the wait the next frame's ANHD gives; the last for its own.
    std::uint64_t stay = timing_.own;
    FrameWalk peek = timing_.walk;
    FramePlace next;
    bool found = false;
    QV_TRY(peek.next(window, next, found));
    if (found && next.animation == place.animation)
        QV_TRY(waitOf(window, next, stay));
    const std::uint64_t from = milliseconds(timing_.time, timing_.rate);
    const std::uint64_t to = milliseconds(addTime(timing_.time, stay), timing_.rate);
    stays = to - from < 0x7FFFFFFF ? std::int32_t(to - from) : 0x7FFFFFFF;
    return kOk;
}

Result AnimFrames::restart(InputWindow& window, const FramePlace& place) {
    composed_ = false;
    FramePlace first;
    QV_TRY(walkTo(window, place.first, after_, first));
    key_ = PictureHeader{};
    QV_TRY(walkHeader(window, key_, table_, first.member));
    QV_TRY(composer_.begin(key_, slots_));
    FrameChunks chunks;
    QV_TRY(readFrameChunks(window, first, chunks));
    QV_TRY(composer_.first(window, chunks));
    composedAnimation_ = place.animation;
    composedStep_ = 0;
    composed_ = true;
    return kOk;
}

Result AnimFrames::composeTo(InputWindow& window, const FramePlace& place) {
    if (!composed_ || composedAnimation_ != place.animation || composedStep_ > place.step)
        QV_TRY(restart(window, place));
    while (composedStep_ < place.step) {
        FramePlace next;
        bool found = false;
        QV_TRY(after_.next(window, next, found));
        if (!found)
            return Result(IDP_ERR_BAD_DATA, "frame %d is lost", place.index);
        if (next.animation != place.animation || !next.animated)
            continue; // a frame of an animation nested inside this one
        FrameChunks chunks;
        QV_TRY(readFrameChunks(window, next, chunks));
        bool wider = false;
        QV_TRY(composer_.next(window, chunks, next.step, wider));
        if (wider) { // a delta reaching four frames back: replayed with four buffers
            slots_ = 4;
            QV_TRY(restart(window, place));
            continue;
        }
        composedStep_ = next.step;
    }
    return kOk;
}

// A looping player going back to frame 0 or 1 after the last frames: the loop's repeat of the
// frame is composed forward instead. Once the repeat of frame 1 stands beside that of frame 0, the
// buffers hold what frame 2's delta builds on, and the frames are numbered from the loop's start
// again, so that nothing is decoded twice.
bool AnimFrames::loopsBackTo(const FramePlace& place) const {
    return composed_ && loop_ > 0 && loop_ < count_ && slots_ == 2 &&
           composedAnimation_ == place.animation && place.step < composedStep_ &&
           place.step + loop_ >= composedStep_ && place.step + loop_ < count_;
}

Result AnimFrames::loopBack(InputWindow& window, const FramePlace& place) {
    FramePlace twin;
    QV_TRY(locate(window, place.index + loop_, twin));
    QV_TRY(composeTo(window, twin));
    if (place.step == 0)
        return kOk; // the buffers do not yet hold what frame 1's delta builds on
    FramePlace same;
    QV_TRY(walkTo(window, place.index, after_, same));
    composer_.renumber(loop_);
    composedStep_ = place.step;
    return kOk;
}

Result AnimFrames::compose(InputWindow& window, const FramePlace& place) {
    const Result composedFrame =
        loopsBackTo(place) ? loopBack(window, place) : composeTo(window, place);
    if (composedFrame.failed())
        composed_ = false; // a frame left half made is made again from the first
    return composedFrame;
}

Result AnimFrames::loop(InputWindow& window, std::int32_t& frames) {
    if (loop_ < 0) {
        std::int32_t total = 0;
        QV_TRY(count(window, total));
        FramePlace first, last;
        QV_TRY(locate(window, 0, first));
        QV_TRY(locate(window, total - 1, last));
        std::int32_t shown = total;
        if (total >= 4 && first.animated && last.animation == first.animation &&
            last.step == total - 1) {
            std::uint64_t prints[4] = {};
            const std::int32_t frameOf[4] = {0, 1, total - 2, total - 1};
            for (int i = 0; i < 4; ++i) {
                FramePlace place;
                QV_TRY(locate(window, frameOf[i], place));
                QV_TRY(compose(window, place));
                prints[i] = composer_.fingerprint();
            }
            if (prints[0] == prints[2] && prints[1] == prints[3])
                shown = total - 2;
        }
        loop_ = shown;
    }
    frames = loop_;
    return kOk;
}
