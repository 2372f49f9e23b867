// One progress bar on standard error for a batch of pictures, however many are converted at
// once, drawn only on a terminal and only once a run has lasted long enough to need one. Every
// call may come from any thread.
#pragma once

#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

namespace convert {

class ProgressBar {
  public:
    // `slots`: pictures converted at once, each calling with its own slot number.
    ProgressBar(bool shown, std::size_t pictures, std::size_t slots = 1);
    void startPicture(std::size_t slot, const std::string& name);
    // How far the slot's picture has come, from 0 to 1.
    void advance(std::size_t slot, double fraction);
    void finishPicture(std::size_t slot);
    // Writes `line` (with its line end) to standard error where the bar was; the bar comes back
    // by itself.
    void say(const std::string& line);
    // Removes the bar.
    void clear();

  private:
    void draw();
    void rubOut();

    using Clock = std::chrono::steady_clock;
    std::mutex mutex_;
    bool shown_;
    std::size_t pictures_;
    std::size_t started_ = 0;
    std::size_t finished_ = 0;
    std::vector<double> fractions_; // per slot, of the picture it is on
    std::string name_;              // of the picture started last
    bool drawn_ = false;
    Clock::time_point begun_ = Clock::now();
    Clock::time_point lastDrawn_{};
};

} // namespace convert
