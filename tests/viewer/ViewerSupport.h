// What the viewer tests share: iffview started as its own process and watched from outside as
// a user (or an accessibility tool) would: its window found, its status bar read through memory
// in its process, commands sent as the menu sends them, and the screen captured and compared
// with the pixels the picture must show.
#pragma once

#include <windows.h>

#include <commctrl.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "dialog/Screenshot.h"
#include "iffview/ViewerIds.h"

namespace viewer_test {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Where screenshots go; empty when none are asked for.
inline std::string artifacts;

// Generous: the first window of a Wine run can take many seconds to appear.
constexpr auto kStartLimit = 90s;
constexpr auto kDecodeLimit = 60s;

inline std::wstring besideTests(const wchar_t* name) {
    wchar_t path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring program(path, length);
    const std::size_t slash = program.find_last_of(L"\\/");
    return (slash == std::wstring::npos ? std::wstring() : program.substr(0, slash + 1)) + name;
}

template <typename Done> bool waitUntil(Done done, Clock::duration limit) {
    const auto end = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() >= end)
            return false;
        Sleep(25);
    }
    return true;
}

struct FoundWindow {
    DWORD process;
    const wchar_t* className;
    HWND window;
};

inline BOOL CALLBACK findWindowOf(HWND window, LPARAM context) {
    auto& found = *reinterpret_cast<FoundWindow*>(context);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    if (process != found.process || std::wstring(name) != found.className ||
        !IsWindowVisible(window))
        return TRUE;
    found.window = window;
    return FALSE;
}

// A visible top-level window of `className` in `process`, or null.
inline HWND windowOf(DWORD process, const wchar_t* className) {
    FoundWindow found{process, className, nullptr};
    EnumWindows(findWindowOf, reinterpret_cast<LPARAM>(&found));
    return found.window;
}

// The text of a window of another process (an edit control's included), which Windows
// carries across for WM_GETTEXT.
inline std::wstring windowText(HWND window) {
    std::vector<wchar_t> text(65536);
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                             SMTO_ABORTIFHUNG, 5000, &length))
        return L"(no answer)";
    return std::wstring(text.data(), std::min<std::size_t>(length, text.size()));
}

// iffview.exe from the build tree, with its window once it shows.
class RunningViewer {
  public:
    explicit RunningViewer(const std::wstring& arguments) {
        std::wstring line = L"\"" + besideTests(L"iffview.exe") + L"\" " + arguments;
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                            &startup, &process_))
            return;
        CloseHandle(process_.hThread);
        waitUntil(
            [&] {
                window_ = windowOf(process_.dwProcessId, VIEWER_CLASS);
                return window_ != nullptr || exited();
            },
            kStartLimit);
        status_ = window_ != nullptr ? FindWindowExW(window_, nullptr, STATUSCLASSNAMEW, nullptr)
                                     : nullptr;
        view_ = window_ != nullptr ? FindWindowExW(window_, nullptr, VIEW_CLASS, nullptr) : nullptr;
        remote_ = VirtualAllocEx(process_.hProcess, nullptr, kRemoteBytes, MEM_COMMIT | MEM_RESERVE,
                                 PAGE_READWRITE);
    }
    ~RunningViewer() {
        if (process_.hProcess == nullptr)
            return;
        if (!exited()) {
            close();
            if (WaitForSingleObject(process_.hProcess, 10000) != WAIT_OBJECT_0)
                TerminateProcess(process_.hProcess, 3);
        }
        CloseHandle(process_.hProcess);
    }
    RunningViewer(const RunningViewer&) = delete;
    RunningViewer& operator=(const RunningViewer&) = delete;

    bool started() const {
        return window_ != nullptr && status_ != nullptr && view_ != nullptr && remote_ != nullptr;
    }
    HWND window() const { return window_; }
    DWORD processId() const { return process_.dwProcessId; }
    HWND viewWindow() const { return view_; }
    HWND statusBar() const { return status_; }
    HANDLE process() const { return process_.hProcess; }
    bool exited() const { return WaitForSingleObject(process_.hProcess, 0) == WAIT_OBJECT_0; }

    // The text of a part of the status bar, read into memory of the viewer's own process.
    std::wstring status(int part) const { return remoteText(SB_GETTEXTW, WPARAM(part)); }
    // The tooltip of a part of the status bar.
    std::wstring tip(int part) const {
        return remoteText(SB_GETTIPTEXTW, MAKEWPARAM(part, kRemoteBytes / 2 - 1));
    }
    // A part's rectangle in the status bar's client area; empty when the bar does not answer.
    RECT part(int part) const {
        RECT r{};
        DWORD_PTR answer = 0;
        SIZE_T read = 0;
        if (SendMessageTimeoutW(status_, SB_GETRECT, WPARAM(part),
                                reinterpret_cast<LPARAM>(remote_), SMTO_ABORTIFHUNG, 5000,
                                &answer) &&
            answer != 0)
            ReadProcessMemory(process_.hProcess, remote_, &r, sizeof r, &read);
        return read == sizeof r ? r : RECT{};
    }

    bool waitForState(const std::function<bool(const std::wstring&)>& wanted,
                      Clock::duration limit = kDecodeLimit) const {
        return waitUntil([&] { return wanted(status(STATUS_PART_STATE)) || exited(); }, limit) &&
               !exited();
    }
    bool waitForState(const std::wstring& prefix, Clock::duration limit = kDecodeLimit) const {
        return waitForState([&](const std::wstring& s) { return s.rfind(prefix, 0) == 0; }, limit);
    }

    // A command as the menu or an accelerator sends it.
    void command(int id) const { PostMessageW(window_, WM_COMMAND, WPARAM(id), 0); }
    void key(WPARAM key) const {
        const LPARAM scan = LPARAM(MapVirtualKeyW(UINT(key), MAPVK_VK_TO_VSC)) << 16;
        PostMessageW(window_, WM_KEYDOWN, key, scan | 1);
        PostMessageW(window_, WM_KEYUP, key, scan | LPARAM(0xC0000001u));
    }
    void close() const { PostMessageW(window_, WM_CLOSE, 0, 0); }

    // Drops a file on the window. The drop's memory is made in the viewer's process, as the
    // shell's drop is, since a handle of this process would mean nothing there.
    bool drop(const std::wstring& path) const {
        std::vector<std::uint8_t> block(sizeof(DROPFILES) + (path.size() + 2) * sizeof(wchar_t));
        auto* files = reinterpret_cast<DROPFILES*>(block.data());
        files->pFiles = sizeof(DROPFILES);
        files->fWide = TRUE;
        std::copy(path.begin(), path.end(), reinterpret_cast<wchar_t*>(files + 1));
        void* there = VirtualAllocEx(process_.hProcess, nullptr, block.size(),
                                     MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
        SIZE_T written = 0;
        return there != nullptr &&
               WriteProcessMemory(process_.hProcess, there, block.data(), block.size(), &written) &&
               PostMessageW(window_, WM_DROPFILES, reinterpret_cast<WPARAM>(there), 0);
    }

    // The view's client area, inside its scroll bars, on the screen.
    RECT view() const {
        RECT client{};
        GetClientRect(view_, &client);
        POINT origin{0, 0};
        ClientToScreen(view_, &origin);
        return {origin.x, origin.y, origin.x + client.right, origin.y + client.bottom};
    }

  private:
    static constexpr SIZE_T kRemoteBytes = 4096;

    // A text the status bar writes into memory of the viewer's process, read back.
    std::wstring remoteText(UINT message, WPARAM wParam) const {
        wchar_t text[kRemoteBytes / 2] = {};
        SIZE_T written = 0;
        WriteProcessMemory(process_.hProcess, remote_, text, sizeof text, &written);
        DWORD_PTR answer = 0;
        if (!SendMessageTimeoutW(status_, message, wParam, reinterpret_cast<LPARAM>(remote_),
                                 SMTO_ABORTIFHUNG, 5000, &answer))
            return L"(no answer)";
        SIZE_T read = 0;
        ReadProcessMemory(process_.hProcess, remote_, text, sizeof text - 2, &read);
        return text;
    }

    PROCESS_INFORMATION process_{};
    HWND window_ = nullptr;
    HWND status_ = nullptr;
    HWND view_ = nullptr;
    void* remote_ = nullptr;
};

struct Rgb {
    std::uint8_t r, g, b;
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};

inline std::string describe(Rgb c) {
    char text[16];
    std::snprintf(text, sizeof text, "%02x%02x%02x", c.r, c.g, c.b);
    return text;
}

// The colour the picture must show at (x, y), top row 0.
using PictureColour = std::function<Rgb(int x, int y)>;

struct Comparison {
    int checked = 0;
    int wrong = 0;
    std::string first; // the first wrong pixel, described
};

// Compares rows [fromRow, toRow) of a picture `width` wide, drawn at a whole-number `scale`
// with its top left at `origin` (screen), with the screen as captured over `area`.
inline Comparison compareRows(const dialog_test::Capture& shot, const RECT& area, POINT origin,
                              int scale, int width, int fromRow, int toRow,
                              const PictureColour& colour) {
    Comparison result;
    for (int y = fromRow; y < toRow; ++y)
        for (int x = 0; x < width; ++x) {
            const LONG sx = origin.x + x * scale + scale / 2 - area.left;
            const LONG sy = origin.y + y * scale + scale / 2 - area.top;
            if (sx < 0 || sy < 0 || sx >= shot.width || sy >= shot.height)
                continue;
            const std::uint8_t* p = shot.at(sx, sy);
            const Rgb seen{p[2], p[1], p[0]};
            const Rgb want = colour(x, y);
            ++result.checked;
            if (seen == want)
                continue;
            if (result.wrong++ == 0)
                result.first = "(" + std::to_string(x) + ", " + std::to_string(y) + ") shows " +
                               describe(seen) + ", not " + describe(want);
        }
    return result;
}

inline void saveShot(const dialog_test::Capture& shot, const char* name) {
    if (!artifacts.empty()) {
        EXPECT_TRUE(dialog_test::saveBmp(shot, artifacts + "/" + name)) << name;
    }
}

} // namespace viewer_test
