/*
 * Keeps one line of text on standard error in step with the batch. Each public call takes the
 * mutex and changes the counts, the slot fractions or what is on the screen; draw() and rubOut()
 * rely on that lock being held and take none themselves. The flag drawn_ links the two: draw()
 * sets it, and rubOut() erases only when it is set.
 */
#include "iffconvert/ProgressBar.h"

#include <cstdio>
#include <numeric>

#include "common/Platform.h"

namespace convert {

namespace {

// Quick runs show no bar at all; a bar that is shown is redrawn a few times a second.
constexpr auto kFirstDraw = std::chrono::milliseconds(300);
constexpr auto kRedraw = std::chrono::milliseconds(100);

} // namespace

ProgressBar::ProgressBar(bool shown, std::size_t pictures, std::size_t slots)
    : shown_(shown), pictures_(pictures), fractions_(slots, 0.0) {}

void ProgressBar::startPicture(std::size_t slot, const std::string& name) {
    const std::lock_guard<std::mutex> lock(mutex_);
    ++started_;
    name_ = name;
    fractions_.at(slot) = 0;
    draw();
}

void ProgressBar::advance(std::size_t slot, double fraction) {
    const std::lock_guard<std::mutex> lock(mutex_);
    fractions_.at(slot) = fraction;
    draw();
}

void ProgressBar::finishPicture(std::size_t slot) {
    const std::lock_guard<std::mutex> lock(mutex_);
    ++finished_;
    // The picture now counts as a whole one in finished_, so its fraction must go or it would be
    // counted twice.
    fractions_.at(slot) = 0;
    draw();
}

void ProgressBar::say(const std::string& line) {
    const std::lock_guard<std::mutex> lock(mutex_);
    rubOut();
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
}

void ProgressBar::clear() {
    const std::lock_guard<std::mutex> lock(mutex_);
    rubOut();
}

void ProgressBar::rubOut() {
    if (!drawn_)
        return;
    const int columns = host::terminalColumns();
    // Blanks stop one column short of the edge, so that the cursor does not wrap to the next line.
    std::fprintf(stderr, "\r%*s\r", columns > 1 ? columns - 1 : 0, "");
    std::fflush(stderr);
    drawn_ = false;
}

void ProgressBar::draw() {
    if (!shown_)
        return;
    const Clock::time_point now = Clock::now();
    // A call that comes too early is dropped; what it changed shows at the next draw. After
    // rubOut() the second wait does not apply.
    if (now - begun_ < kFirstDraw || (drawn_ && now - lastDrawn_ < kRedraw))
        return;
    lastDrawn_ = now;
    const int columns = host::terminalColumns() - 1;
    const std::string count =
        " " + std::to_string(started_) + "/" + std::to_string(pictures_) + " ";
    const int width = columns >= 60 ? 30 : 10;
    const double inProgress = std::accumulate(fractions_.begin(), fractions_.end(), 0.0);
    const double done = (double(finished_) + inProgress) / double(pictures_ == 0 ? 1 : pictures_);
    // Rounded to the nearest cell: 2 finished and one half done of 5 gives 0.5, so 15 of 30 cells.
    const int filled = done >= 1 ? width : done <= 0 ? 0 : int(done * width + 0.5);
    std::string line = "[" + std::string(std::size_t(filled), '#') +
                       std::string(std::size_t(width - filled), ' ') + "]" + count + name_;
    if (int(line.size()) > columns)
        line.resize(std::size_t(columns > 0 ? columns : 0));
    std::fprintf(stderr, "\r%s", line.c_str());
    // Rub out what a longer line drew before.
    std::fprintf(stderr, "%*s\r%s", columns - int(line.size()), "", line.c_str());
    std::fflush(stderr);
    drawn_ = true;
}

} // namespace convert
