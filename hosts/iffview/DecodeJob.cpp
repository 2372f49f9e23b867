/*
 * Carries one picture from path to decoded page on a worker thread. The constructor starts run(),
 * which calls decode() and posts the closing messages; decode() fills plain members and then
 * publishes them through atomics and posted messages. Cancelling sets an event that pause() checks
 * at each progress callback, which ends the decode from inside.
 */
#include "iffview/DecodeJob.h"

#include <new>

#include "common/Platform.h"
#include "common/Results.h"
#include "common/Win32Text.h"

namespace viewer {

// The event is manual-reset, so once cancelled it stays set for every later pause().
DecodeJob::DecodeJob(const host::LoadedPlugIn& plugIn, HWND window, WPARAM number,
                     std::wstring path, JobSettings settings)
    : plugIn_(plugIn), window_(window), number_(number), path_(std::move(path)),
      settings_(settings), cancelEvent_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
    // Started last, when the members run() uses are initialised.
    thread_ = std::thread([this] { run(); });
}

// The thread waits on the event, so the handle is closed only after the join.
DecodeJob::~DecodeJob() {
    cancel();
    finish();
    CloseHandle(cancelEvent_);
}

void DecodeJob::finish() {
    if (thread_.joinable())
        thread_.join();
}

void DecodeJob::cancel() { SetEvent(cancelEvent_); }

void DecodeJob::post(UINT message) const { PostMessageW(window_, message, number_, 0); }

// One message at a time: the window acknowledges it before the next is posted.
void DecodeJob::nudge() {
    // exchange() gives the old value, so however many rows arrive before acknowledge(), one
    // message is posted.
    if (!nudged_.exchange(true))
        post(kJobProgress);
}

bool DecodeJob::pause() {
    // With a delay of 0 this only polls the event.
    return WaitForSingleObject(cancelEvent_, settings_.delay) == WAIT_OBJECT_0;
}

void DecodeJob::run() {
    try {
        decode();
    } catch (const std::bad_alloc&) {
        failure_ = "Not enough memory for this picture";
    }
    // A picture that failed to open still gets its kJobOpened, ahead of kJobFinished.
    if (!opened())
        post(kJobOpened);
    post(kJobFinished);
}

void DecodeJob::decode() {
    std::vector<std::uint8_t> bytes;
    std::string problem;
    if (!host::readWholeFile(host::narrow(path_), bytes, problem)) {
        failure_ = "Cannot read the file: " + problem;
        return;
    }
    // Both readings need the bytes before they are moved into the Download below.
    summary_ = host::summarize(bytes.data(), bytes.size());
    colourRanges_ = host::readColourRanges(bytes.data(), bytes.size(), summary_);
    host::Download file(std::move(bytes), settings_.feed);
    const host::OpenedPicture picture(plugIn_, file);
    std::int32_t answer = picture.openAnswer();
    if (answer != IDP_OK) {
        failure_ = host::openFailure(answer, summary_, picture.failureReason());
        return;
    }
    if ((answer = picture.describe(facts_)) != IDP_OK) {
        failure_ = host::decodeFailure(answer, picture.failureReason());
        return;
    }
    alphaKind_ = picture.alphaKind();
    rowByRow_ = settings_.feed != 0 || alphaKind_ != IDP_ALPHA_NONE;
    // The release store comes after facts_, alphaKind_ and rowByRow_ are set, so a thread that
    // sees opened() true sees them too.
    opened_.store(true, std::memory_order_release);
    post(kJobOpened);

    host::Outcome outcome;
    if (rowByRow()) {
        outcome = picture.decodeRows(
            page_,
            [this](std::int32_t rows) {
                rowsReady_.store(rows, std::memory_order_release);
                nudge();
                return !pause();
            },
            true);
    } else {
        outcome = picture.decodePage(page_, [this](std::int32_t done, std::int32_t) {
            rowsReached_.store(done);
            nudge();
            return !pause();
        });
    }
    // A cancelled decode is not a failure, so failure_ stays empty.
    cancelled_ = outcome.code == IDP_ERR_ABORTED;
    if (!outcome.ok() && !cancelled_)
        failure_ = outcome.message();
    else if (outcome.ok() && picture.frameCount(frames_) != IDP_OK)
        frames_ = 1;
    // The whole-page path reports only rowsReached_ while it runs; this gives the final count for
    // both paths.
    rowsReady_.store(page_.rowsDecoded, std::memory_order_release);
}

} // namespace viewer
