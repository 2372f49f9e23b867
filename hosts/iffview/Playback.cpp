/*
 * Plays animation frames and cycles colours from two window timers. startPlayback builds the
 * Playback from a decoded job and opens the file again when there are several frames; from then on
 * goToFrame decodes into the one page, showPage copies that page to the display, and scheduleFrame
 * or scheduleCycle sets the next timer. Both kinds of movement share the page, so a colour step
 * only changes its colour table and needs no decoding. stopPlayback ends the timers and drops the
 * state together.
 */
#include "iffview/Playback.h"

#include <algorithm>

#include "common/Platform.h"
#include "common/Results.h"
#include "common/Win32Text.h"
#include "iffview/DecodeJob.h"
#include "iffview/ViewerIds.h"
#include "iffview/ViewerParts.h"

namespace viewer {

namespace {

// Windows' timers are no finer; a frame of no delay still gets painted.
constexpr std::int32_t kShortestWait = 10;
// A cycling range that steps less often is still looked at once a second.
constexpr UINT kLongestWait = 1000;

// The frame is selected first because the decoding calls are given no frame number of their own.
host::Outcome decodeFrame(Playback& p, std::int32_t frame) {
    host::Outcome outcome;
    outcome.code = p.picture->selectFrame(frame);
    if (outcome.code != IDP_OK)
        return outcome;
    return p.rowByRow ? p.picture->decodeRows(p.page, {}, true) : p.picture->decodePage(p.page, {});
}

// One turn of the loop, and how long each of its frames stays.
void planFrames(Playback& p) {
    // The loop length is believed only from 1 to frames. With 12 frames an answer of 10 stands,
    // while 0 or 13 falls back to 12; goToFrame divides by it, so it must not be 0.
    if (p.picture->frameLoop(p.played) != IDP_OK || p.played < 1 || p.played > p.frames)
        p.played = p.frames;
    // Every delay starts at 0, so an entry that frameDelay leaves alone counts as no delay.
    p.delays.assign(std::size_t(p.played), 0);
    for (std::int32_t k = 0; k < p.played; ++k)
        p.picture->frameDelay(k, p.delays[std::size_t(k)]);
}

// The picture reads from the Download in p.file, so the file is made first; as the later member of
// Playback, the picture is also destroyed first. On false, startPlayback treats the picture as a
// still.
bool openFrames(Playback& p, const DecodeJob& job, const host::LoadedPlugIn& plugIn,
                std::uint32_t feed) {
    std::vector<std::uint8_t> bytes;
    std::string problem;
    if (!host::readWholeFile(host::narrow(job.path()), bytes, problem))
        return false;
    p.file = std::make_unique<host::Download>(std::move(bytes), feed);
    p.picture = std::make_unique<host::OpenedPicture>(plugIn, *p.file);
    if (p.picture->openAnswer() != IDP_OK)
        return false;
    p.rowByRow = job.rowByRow();
    planFrames(p);
    return decodeFrame(p, 0).ok();
}

std::wstring frameState(const Playback& p) {
    std::wstring state =
        L"frame " + std::to_wstring(p.frame + 1) + L" of " + std::to_wstring(p.played);
    // A failure takes the place of the paused and cycling notes.
    if (!p.failure.empty())
        return state + L" \u00B7 " + host::widen(p.failure);
    if (!p.playing)
        state += L" \u00B7 paused";
    return p.cycling ? state + L" \u00B7 cycling colours" : state;
}

void showState(Viewer& v) {
    const Playback& p = *v.playback;
    if (p.frames > 1)
        setStatus(v, STATUS_PART_STATE, frameState(p));
    else
        setStatus(v, STATUS_PART_STATE, p.cycling ? L"Decoded \u00B7 cycling colours" : L"Decoded");
}

// The page redrawn whole, in the colours cycling gives it at this moment.
void showPage(Viewer& v) {
    Playback& p = *v.playback;
    // The cycle's palette is used only while the page has as many colours as the cycle was built
    // for, since p.palette was sized for that count. When cycling is off, the master palette
    // undoes the last colour step.
    if (p.cycle && p.page.colours() == p.cycle->colours()) {
        // Unsigned subtraction keeps the elapsed time right when the tick count wraps to 0.
        if (p.cycling)
            p.cycle->paletteAt(GetTickCount() - p.cycleStart, p.palette.data());
        p.page.setColours(p.cycling ? p.palette.data() : p.cycle->masterPalette());
    }
    // The pictures of a list may differ in size; an animation's frames do not.
    if (v.display.size().width != p.page.width() || v.display.size().height != p.page.height()) {
        v.display.start({p.page.width(), p.page.height()});
        refresh(v);
    }
    // The display takes rows only from rowsShown() on, so without this a fully shown picture would
    // not change.
    v.display.rewind();
    showRows(v, p.page, p.page.height());
}

void scheduleFrame(Viewer& v) {
    const Playback& p = *v.playback;
    // The timer is set anew for each frame because delays differ; when paused, none is left
    // running.
    KillTimer(v.window, kFrameTimer);
    if (p.playing)
        SetTimer(v.window, kFrameTimer,
                 UINT(std::max<std::int32_t>(kShortestWait, p.delays[std::size_t(p.frame)])),
                 nullptr);
}

void scheduleCycle(Viewer& v) {
    const Playback& p = *v.playback;
    KillTimer(v.window, kCycleTimer);
    if (!p.cycling)
        return;
    const std::uint64_t now = GetTickCount() - p.cycleStart;
    const std::uint64_t next = p.cycle->nextChange(now);
    // A change due in 400 ms waits 400, one due in 3 ms waits 10, and one due in 4000 ms waits
    // 1000, after which playbackTimer repaints and schedules again.
    const std::uint64_t wait = next == host::ColourCycle::kNever ? kLongestWait : next - now;
    SetTimer(v.window, kCycleTimer,
             UINT(std::clamp<std::uint64_t>(wait, kShortestWait, kLongestWait)), nullptr);
}

// Frame `frame` (of those played, wrapping round) decoded and shown.
void goToFrame(Viewer& v, std::int32_t frame) {
    Playback& p = *v.playback;
    // C++ keeps the sign of the dividend in %, hence the added p.played: of 10 frames, -1 becomes
    // 9 and 10 becomes 0.
    frame = (frame % p.played + p.played) % p.played;
    const host::Outcome outcome = decodeFrame(p, frame);
    if (outcome.ok()) {
        p.frame = frame;
        p.failure.clear();
        // A frame can bring its own colours, which must become the cycle's master palette before
        // showPage; otherwise showPage would put the previous frame's colours over them.
        if (p.cycle && p.page.colours() == p.cycle->colours())
            p.cycle->setPalette(p.page.colourTable());
        showPage(v);
    } else {
        // p.frame keeps its old value, and playing stops so that the timer does not try the same
        // frame again and again.
        p.failure = outcome.message();
        p.playing = false;
    }
    showState(v);
    scheduleFrame(v);
}

void setPlaying(Viewer& v, bool playing) {
    v.playback->playing = playing;
    showState(v);
    scheduleFrame(v);
}

void setCycling(Viewer& v, bool cycling) {
    Playback& p = *v.playback;
    // Asking for cycling without a cycle leaves it off. The clock restarts at zero each time, and
    // the page is redrawn on switching off too, to bring the master colours back.
    p.cycling = cycling && p.cycle.has_value();
    p.cycleStart = GetTickCount();
    showPage(v);
    showState(v);
    scheduleCycle(v);
}

// startPlayback sets frames back to 1 if the second opening fails, so true also means that the
// picture and its delays are ready for goToFrame.
bool animated(const Viewer& v) { return v.playback != nullptr && v.playback->frames > 1; }

} // namespace

void startPlayback(Viewer& v, const DecodeJob& job) {
    stopPlayback(v);
    auto p = std::make_unique<Playback>();
    p->page = job.page();
    p->frames = std::max(1, job.frames());
    const std::uint32_t camg = job.summary().camg.value_or(0);
    if (p->page.indexed() && !job.colourRanges().ranges.empty()) {
        // Bit 0x80 counts only while 0x800 is clear, the order pictureLine uses too: 0x80 is
        // half-brite here, 0x880 is not.
        const bool halfBrite = (camg & 0x80) != 0 && (camg & 0x800) == 0;
        p->cycle.emplace(job.colourRanges(), p->page.colourTable(), p->page.colours(), halfBrite);
        // Ranges that never move are dropped, so that a cycle being present is enough to enable
        // the menu command.
        if (!p->cycle->cycles())
            p->cycle.reset();
        else
            p->palette.assign(4 * std::size_t(p->page.colours()), 0);
    }
    if (p->frames > 1 && !openFrames(*p, job, *v.plugIn, v.settings.feed))
        p->frames = 1; // the first frame stays on show as a still picture
    // Must come before setPlaying and setCycling, which reach the state through v.
    v.playback = std::move(p);
    // The pictures of a list, which have no delays, are stepped through by hand.
    const std::vector<std::int32_t>& delays = v.playback->delays;
    if (animated(v))
        setPlaying(
            v, std::any_of(delays.begin(), delays.end(), [](std::int32_t ms) { return ms > 0; }));
    // A paint program writes ranges into animations whether or not they were meant to cycle.
    if (v.playback->cycle)
        setCycling(v, !animated(v));
}

void stopPlayback(Viewer& v) {
    KillTimer(v.window, kFrameTimer);
    KillTimer(v.window, kCycleTimer);
    v.playback.reset();
}

bool playbackKey(Viewer& v, WPARAM key) {
    if (!animated(v))
        return false;
    Playback& p = *v.playback;
    switch (key) {
    case VK_LEFT:
    case VK_RIGHT:
    case VK_HOME:
        // Cleared before goToFrame, whose scheduleFrame then leaves the timer off. Left on the
        // first frame wraps to the last.
        p.playing = false;
        goToFrame(v, key == VK_HOME ? 0 : p.frame + (key == VK_LEFT ? -1 : 1));
        return true;
    default:
        return false;
    }
}

// True means the command belongs here, even when the picture on show gives it nothing to do. The
// frame commands go through playbackKey and so pause as the keys do.
bool playbackCommand(Viewer& v, int id) {
    switch (id) {
    case ID_VIEW_PLAY:
        if (animated(v))
            setPlaying(v, !v.playback->playing);
        return true;
    case ID_VIEW_NEXT_FRAME:
        playbackKey(v, VK_RIGHT);
        return true;
    case ID_VIEW_PREVIOUS_FRAME:
        playbackKey(v, VK_LEFT);
        return true;
    case ID_VIEW_FIRST_FRAME:
        playbackKey(v, VK_HOME);
        return true;
    case ID_VIEW_CYCLE:
        if (v.playback != nullptr && v.playback->cycle)
            setCycling(v, !v.playback->cycling);
        return true;
    default:
        return false;
    }
}

// KillTimer does not remove a WM_TIMER already in the queue, so a late one can arrive after a stop
// or pause; the null test and the two flags make it do nothing.
void playbackTimer(Viewer& v, UINT_PTR timer) {
    if (v.playback == nullptr)
        return;
    if (timer == kFrameTimer && v.playback->playing) {
        goToFrame(v, v.playback->frame + 1);
    } else if (timer == kCycleTimer && v.playback->cycling) {
        showPage(v);
        scheduleCycle(v);
    }
}

void playbackMenu(const Viewer& v, HMENU menu) {
    const bool frames = animated(v);
    const bool cycles = v.playback != nullptr && v.playback->cycle.has_value();
    for (const int id :
         {ID_VIEW_PLAY, ID_VIEW_NEXT_FRAME, ID_VIEW_PREVIOUS_FRAME, ID_VIEW_FIRST_FRAME})
        EnableMenuItem(menu, UINT(id), frames ? MF_ENABLED : MF_GRAYED);
    CheckMenuItem(menu, ID_VIEW_PLAY, frames && v.playback->playing ? MF_CHECKED : MF_UNCHECKED);
    EnableMenuItem(menu, ID_VIEW_CYCLE, cycles ? MF_ENABLED : MF_GRAYED);
    CheckMenuItem(menu, ID_VIEW_CYCLE, cycles && v.playback->cycling ? MF_CHECKED : MF_UNCHECKED);
}

} // namespace viewer
