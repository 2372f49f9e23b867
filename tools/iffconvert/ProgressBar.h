// A progress bar on standard error while pictures are converted, drawn only on a terminal and
// only once a run has lasted long enough to need one.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

namespace convert {

class ProgressBar {
  public:
    ProgressBar(bool shown, std::size_t pictures);
    // The picture about to be converted, counted from 0.
    void startPicture(std::size_t index, const std::string& name);
    // How far the current picture has come, from 0 to 1.
    void advance(double fraction);
    // Removes the bar, so that a line can be written in its place; it comes back by itself.
    void clear();

  private:
    void draw();

    using Clock = std::chrono::steady_clock;
    bool shown_;
    std::size_t pictures_;
    std::size_t index_ = 0;
    double fraction_ = 0;
    std::string name_;
    bool drawn_ = false;
    Clock::time_point started_ = Clock::now();
    Clock::time_point lastDrawn_{};
};

} // namespace convert
