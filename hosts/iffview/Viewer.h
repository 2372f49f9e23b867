// iffview's state, all of it in one struct that its window reaches through GWLP_USERDATA.
#pragma once

#include <windows.h>

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "common/LoadedPlugIn.h"
#include "common/PixelShape.h"
#include "iffview/DecodeJob.h"
#include "iffview/Display.h"
#include "iffview/Layout.h"
#include "iffview/Playback.h"

namespace viewer {

struct Viewer {
    HINSTANCE instance = nullptr;
    const host::LoadedPlugIn* plugIn = nullptr;
    JobSettings settings;

    HWND window = nullptr;
    HWND view = nullptr; // the picture, with its scroll bars, between the menu and the status bar
    HWND status = nullptr;
    HWND progress = nullptr;
    HFONT statusFont = nullptr;              // the status bar's, which its parts are sized to
    std::array<std::wstring, 3> statusTexts; // the picture's line, the zoom and the state

    std::unique_ptr<DecodeJob> job; // the picture being read, while it is
    WPARAM jobNumber = 0;           // messages of older jobs are ignored
    std::wstring fileName;
    Display display;
    std::wstring message; // shown in the view when there is no picture
    Zoom zoom = Zoom::Fit;
    Extent scroll;
    host::PixelShape shape;    // of the picture on show, from its chunks
    bool squarePixels = false; // View > Square Pixels: the shape ignored
    std::optional<std::uint32_t> transparentIndex;
    host::IffSummary summary; // of the picture on show, for its properties
    host::Facts facts;
    std::int32_t alphaKind = 0; // what the plug-in delivers of the picture on show
    std::wstring help;          // the text Help > Viewer Help shows: usage, version and plug-in
    std::unique_ptr<Playback> playback; // the frames and colours of the picture on show
};

// Registers the classes and makes the main window, menu, view, status bar and progress bar.
HWND createViewerWindow(Viewer& viewer, int show);

// Reads, opens and decodes `path`, replacing the picture on show.
void openPicture(Viewer& viewer, const std::wstring& path);

} // namespace viewer
