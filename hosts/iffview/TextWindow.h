// A window of text to read and copy from: the viewer's help and a picture's properties. The
// text is shown in a fixed-pitch font, so that columns made with spaces stay columns.
#pragma once

#include <windows.h>

#include <string>

namespace viewer {

// Shows `text` in a window of its own over `owner` (which may be null); Escape closes it.
HWND showTextWindow(HINSTANCE instance, HWND owner, const std::wstring& title,
                    const std::wstring& text);

// True when `message` is Escape in a text window, which it then closes; for message loops.
bool closesTextWindow(const MSG& message);

// Shows the window and returns once it is closed, for a program that has no other window.
void runTextWindow(HINSTANCE instance, const std::wstring& title, const std::wstring& text);

} // namespace viewer
