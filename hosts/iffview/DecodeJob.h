// One picture read, opened and decoded on a thread of its own, so that the window stays
// responsive while rows arrive and Escape can cancel. The job tells the window how far it
// has come by posted messages; what it has found is read from here after each message.
#pragma once

#include <windows.h>

#include <atomic>
#include <string>
#include <thread>

#include "common/ChunkSummary.h"
#include "common/ColourCycling.h"
#include "common/LoadedPlugIn.h"
#include "common/Page.h"

namespace viewer {

// Posted to the window, wParam the job's number: the picture is opened (or failed to be),
// more rows or progress are there, the decode has ended.
constexpr UINT kJobOpened = WM_APP + 1;
constexpr UINT kJobProgress = WM_APP + 2;
constexpr UINT kJobFinished = WM_APP + 3;

struct JobSettings {
    std::uint32_t feed = 0;  // 0: the whole file at once and IDP_PageDecode; else row by row
    std::uint32_t delay = 0; // milliseconds of waiting before each row, to watch a decode
};

class DecodeJob {
  public:
    DecodeJob(const host::LoadedPlugIn& plugIn, HWND window, WPARAM number, std::wstring path,
              JobSettings settings);
    // Cancels the decode and waits for the thread.
    ~DecodeJob();
    DecodeJob(const DecodeJob&) = delete;
    DecodeJob& operator=(const DecodeJob&) = delete;

    void cancel();
    const std::wstring& path() const { return path_; }
    // Waits for the thread to end, as it does after posting kJobFinished.
    void finish();
    // Row by row when the bytes arrive slowly, and for pictures with alpha, which only that way
    // gives; known once kJobOpened is posted.
    bool rowByRow() const { return rowByRow_; }

    // After kJobOpened: whether the plug-in opened the picture, and what is known of it.
    bool opened() const { return opened_.load(std::memory_order_acquire); }
    const host::Facts& facts() const { return facts_; }
    const host::IffSummary& summary() const { return summary_; }
    // IDP_GetAlphaKind's answer: IDP_ALPHA_NONE, IDP_ALPHA_STRAIGHT or IDP_ALPHA_PREMULTIPLIED.
    std::int32_t alphaKind() const { return alphaKind_; }

    // During the decode, after kJobProgress: rows of page() ready to show (row by row), or
    // the row the whole-page decode is on. Call acknowledge() first, to hear of the next.
    void acknowledge() { nudged_.store(false); }
    std::int32_t rowsReady() const { return rowsReady_.load(std::memory_order_acquire); }
    std::int32_t rowsReached() const { return rowsReached_.load(); }

    // After kJobFinished and finish(): the rows decoded, why the decode failed (empty when it
    // did not), and whether it was cancelled.
    const host::Page& page() const { return page_; }
    const std::string& failure() const { return failure_; }
    bool cancelled() const { return cancelled_; }
    // Also after kJobFinished: the frames the plug-in counts once the first is decoded (so that
    // a slow download shows it before the rest arrives), and the picture's colour ranges.
    std::int32_t frames() const { return frames_; }
    const host::ColourRanges& colourRanges() const { return colourRanges_; }

  private:
    void run();
    void decode();
    void post(UINT message) const;
    void nudge();
    // Waits the delay before a row; true when the decode is to stop.
    bool pause();

    const host::LoadedPlugIn& plugIn_;
    HWND window_;
    WPARAM number_;
    std::wstring path_;
    JobSettings settings_;
    HANDLE cancelEvent_;
    std::atomic<bool> nudged_{false};
    std::atomic<std::int32_t> rowsReady_{0};
    std::atomic<std::int32_t> rowsReached_{0};
    std::atomic<bool> opened_{false}; // once set, facts_, summary_ and alphaKind_ stay as they are
    host::Facts facts_;
    host::IffSummary summary_;
    host::Page page_;
    std::string failure_;
    bool cancelled_ = false;
    bool rowByRow_ = false;
    std::int32_t frames_ = 1;
    host::ColourRanges colourRanges_;
    std::int32_t alphaKind_ = 0;
    std::thread thread_;
};

} // namespace viewer
