// iffview's moving pictures: an animation's frames played at the file's own timing, looping as
// the file means it and stepped with the keys, and a picture's colour ranges cycled at their
// rates. Frames are decoded on the window's thread as they come up, each into the one page,
// from a second opening of the file, so that stepping forward costs the plug-in one delta.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/ColourCycling.h"
#include "common/Download.h"
#include "common/LoadedPlugIn.h"
#include "common/Page.h"

namespace viewer {

struct Viewer;
class DecodeJob;

constexpr UINT_PTR kFrameTimer = 1;
constexpr UINT_PTR kCycleTimer = 2;

struct Playback {
    std::unique_ptr<host::Download> file; // animations only: the frames are decoded from it
    std::unique_ptr<host::OpenedPicture> picture;
    bool rowByRow = false;   // frames decoded as the first was, row by row with their alpha
    std::int32_t frames = 1; // as the plug-in counts them
    std::int32_t played = 1; // in a loop: without the last two when they repeat the first two
    std::vector<std::int32_t> delays; // milliseconds on show, for each frame played
    std::int32_t frame = 0;
    bool playing = false;
    std::string failure;                    // why the frame on show is not the one asked for
    host::Page page;                        // the frame on show as decoded, its colour table cycled
    std::optional<host::ColourCycle> cycle; // when colour ranges cycle over the page's palette
    bool cycling = false;
    DWORD cycleStart = 0;
    std::vector<std::uint8_t> palette; // the cycled colour table
};

// After the first frame is decoded and shown: animations start playing, and still pictures
// whose colour ranges cycle start cycling.
void startPlayback(Viewer& v, const DecodeJob& job);
void stopPlayback(Viewer& v);
// Left, Right and Home step an animation's frames; false for other keys and still pictures,
// where they scroll.
bool playbackKey(Viewer& v, WPARAM key);
// The View menu's Play (Space), frame and Cycle Colours (Tab) commands; false for others.
bool playbackCommand(Viewer& v, int id);
void playbackTimer(Viewer& v, UINT_PTR timer);
void playbackMenu(const Viewer& v, HMENU menu);

} // namespace viewer
