// The real About box: shown through IDP_ShowPlugInDialog over owners at known places, watched
// from a second thread, measured against the centring rule, and closed the ways a user does.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "dialog/DialogSupport.h"
#include "dialog/Screenshot.h"
#include "host/StackCall.h"

namespace {

using dialog_test::plugIn;
using ShowDialog = std::int32_t(__stdcall*)(HWND);
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// `None` passes a null owner to the dialog; both it and `Minimised` are expected to centre the box
// on the desktop instead of an owner.
enum class Owner { None, Placed, Minimised };
enum class Close { Enter, Escape, OkButton, CloseBox };

struct PlacementCase {
    const char* name;
    Owner owner;
    RECT place; // the owner's rectangle on the screen
    Close close;
    bool screenshot;
};

const PlacementCase kCases[] = {
    {"no owner", Owner::None, {}, Close::Enter, false},
    {"owner in the middle", Owner::Placed, {262, 184, 762, 584}, Close::Escape, true},
    {"owner at the bottom right", Owner::Placed, {840, 600, 1020, 760}, Close::OkButton, false},
    {"owner partly off the left and top",
     Owner::Placed,
     {-300, -150, 100, 250},
     Close::Enter,
     false},
    {"minimised owner", Owner::Minimised, {300, 200, 700, 500}, Close::CloseBox, false},
};

// The first Wine window of a run can take many seconds to appear.
constexpr auto kAppearLimit = 60s;
// Past this limit the box counts as not closed by the user, and the watcher ends it itself.
constexpr auto kCloseLimit = 10s;

std::string describe(const RECT& r) {
    char text[80];
    std::snprintf(text, sizeof text, "(%ld, %ld)-(%ld, %ld)", r.left, r.top, r.right, r.bottom);
    return text;
}

// The centring rule, one axis: centre less half of one more than the size, kept in 0 .. limit.
LONG centredAxis(LONG low, LONG high, LONG span, LONG limit) {
    // For a dialog 200 wide, span is 201. Over an owner from 840 to 1020 on a screen of 1024, the
    // centre is 930 and the start 930 - 100 = 830, which the limit 1024 - 201 lowers to 823.
    const LONG centred = (low + high) / 2 - span / 2;
    const LONG kept = std::min(centred, limit - span);
    // The lower bound comes last, so a dialog larger than the screen starts at 0 and runs off the
    // far side.
    return kept < 0 ? 0 : kept;
}

SIZE screenSize() {
    // True for a single monitor too: any count but 0 selects the size of the virtual screen. Its
    // origin is not asked for, as the rule keeps to 0 and up.
    const bool several = GetSystemMetrics(SM_CMONITORS) != 0;
    return {GetSystemMetrics(several ? SM_CXVIRTUALSCREEN : SM_CXSCREEN),
            GetSystemMetrics(several ? SM_CYVIRTUALSCREEN : SM_CYSCREEN)};
}

// The size is taken from the dialog as seen, so comparing with this result tests the position
// alone. The extra 1 goes into the centring and not into the rectangle answered.
RECT expectedPlace(const RECT& reference, const RECT& dialog, SIZE screen) {
    const LONG width = dialog.right - dialog.left;
    const LONG height = dialog.bottom - dialog.top;
    const LONG x = centredAxis(reference.left, reference.right, width + 1, screen.cx);
    const LONG y = centredAxis(reference.top, reference.bottom, height + 1, screen.cy);
    return {x, y, x + width, y + height};
}

// Polls every 20 ms. The condition is tried before the clock is read, so it runs at least once,
// and callers use it to leave their latest finding in captured variables.
template <typename Done> bool waitUntil(Done done, Clock::duration limit) {
    const auto end = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() >= end)
            return false;
        Sleep(20);
    }
    return true;
}

// Empties the calling thread's queue without waiting. The owners belong to the test's thread,
// which has no other message loop outside the dialog's own.
void pumpMessages() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

const char* ownerClass() {
    // Registered once, on the first call, since a second registration of the same name would fail.
    // The name is a literal and outlives the local structure.
    static const char* name = [] {
        WNDCLASSA windowClass = {};
        windowClass.lpfnWndProc = DefWindowProcA;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        // A class takes a system colour as its index plus one, so that 0 can mean no brush.
        windowClass.hbrBackground = HBRUSH(COLOR_APPWORKSPACE + 1);
        windowClass.lpszClassName = "AboutBoxTestOwner";
        RegisterClassA(&windowClass);
        return windowClass.lpszClassName;
    }();
    return name;
}

HWND makeOwner(const PlacementCase& c) {
    if (c.owner == Owner::None)
        return nullptr;
    // Takes width and height where the case holds edges: 262 to 762 becomes 500 wide.
    HWND owner =
        CreateWindowExA(0, ownerClass(), c.name, WS_OVERLAPPEDWINDOW, c.place.left, c.place.top,
                        c.place.right - c.place.left, c.place.bottom - c.place.top, nullptr,
                        nullptr, GetModuleHandleA(nullptr), nullptr);
    ShowWindow(owner, c.owner == Owner::Minimised ? SW_MINIMIZE : SW_SHOWNORMAL);
    pumpMessages();
    return owner;
}

HWND visibleAboutBox() {
    // "#32770" is the system's window class for dialogs; the title tells this one from others.
    HWND found = FindWindowA("#32770", "About Quorvane");
    return found != nullptr && IsWindowVisible(found) ? found : nullptr;
}

// Stores the first dialog of the thread through `result` and stops the enumeration by answering
// FALSE. Unlike visibleAboutBox it asks for neither title nor visibility, so it also finds a box
// that never showed.
BOOL CALLBACK findDialog(HWND window, LPARAM result) {
    char name[16] = {};
    GetClassNameA(window, name, sizeof name);
    if (std::string(name) != "#32770")
        return TRUE;
    *reinterpret_cast<HWND*>(result) = window;
    return FALSE;
}

// A dialog that was not found or not closed is ended from here, so that the run goes on.
void endFromOutside(DWORD thread, HWND dialog) {
    if (dialog == nullptr)
        EnumThreadWindows(thread, findDialog, reinterpret_cast<LPARAM>(&dialog));
    if (dialog == nullptr)
        return;
    // Posted rather than sent, so that the watcher does not block on a thread that handles no
    // messages; waiting is left to the limit below.
    PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    if (!waitUntil([&] { return !IsWindow(dialog); }, 5s))
        EndDialog(dialog, IDCANCEL);
}

void postKey(HWND target, WPARAM key) {
    // The scan code lies in bits 16 to 23 and the repeat count in the low word. Bits 30 and 31 are
    // set on release: Return, scan code 0x1C, gives 0x001C0001 down and 0xC01C0001 up.
    const LPARAM scan = LPARAM(MapVirtualKeyA(UINT(key), MAPVK_VK_TO_VSC)) << 16;
    PostMessageA(target, WM_KEYDOWN, key, scan | 1);
    PostMessageA(target, WM_KEYUP, key, scan | LPARAM(0xC0000001u));
}

// All four ways are posted, so they pass through the dialog's own message loop. That loop is what
// turns Enter into the default button and Escape into cancel; a sent key would go past it.
void closeAsUser(HWND dialog, HWND focus, Close how) {
    switch (how) {
    case Close::Enter:
        postKey(focus, VK_RETURN);
        break;
    case Close::Escape:
        postKey(focus, VK_ESCAPE);
        break;
    case Close::OkButton:
        PostMessageA(GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
        break;
    case Close::CloseBox:
        PostMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
        break;
    }
}

bool isIconControl(HWND control) {
    // Looks at the type bits and not at the window class, so a button of type 3 would pass as
    // well. The buttons of this dialog have types 1 and 7.
    return (GetWindowLongA(control, GWL_STYLE) & SS_TYPEMASK) == SS_ICON;
}

// Texts of the controls that do not fit their control in the dialog's own font.
std::vector<std::string> clippedTexts(HWND dialog) {
    std::vector<std::string> clipped;
    HDC dc = GetDC(dialog);
    for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
        wchar_t text[128] = {};
        const int length = GetWindowTextW(child, text, 128);
        if (length == 0 || isIconControl(child))
            continue;
        // The device context starts with a font of its own, so the control's font is selected for
        // the measurement and the previous one put back before the context is released.
        const HGDIOBJ previous = SelectObject(dc, HGDIOBJ(SendMessageW(child, WM_GETFONT, 0, 0)));
        SIZE extent = {};
        GetTextExtentPoint32W(dc, text, length, &extent);
        SelectObject(dc, previous);
        RECT client = {};
        GetClientRect(child, &client);
        // A client rectangle starts at 0, 0, so its right and bottom are its width and height. The
        // text is measured as a single line.
        if (extent.cx > client.right || extent.cy > client.bottom) {
            char line[200];
            std::snprintf(line, sizeof line, "%ls: %ld x %ld in %ld x %ld", text, extent.cx,
                          extent.cy, client.right, client.bottom);
            clipped.push_back(line);
        }
    }
    ReleaseDC(dialog, dc);
    return clipped;
}

HWND iconControl(HWND dialog) {
    for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT))
        if (isIconControl(child))
            return child;
    return nullptr;
}

// What the watcher saw of one dialog.
struct Observation {
    // The flags start false, the value the test rejects, so a step the watcher did not reach shows
    // up as a failure.
    bool appeared = false;
    RECT rect = {};
    HWND owner = nullptr;
    bool focusOnOk = false;
    RECT client = {};
    RECT templateClient = {};
    bool openAfterOtherNotification = false;
    bool iconLoaded = false;
    std::vector<std::string> clipped;
    dialog_test::IconColours iconColours;
    bool screenshotSaved = false;
    bool closedByUser = false;
};

// The control of the dialog that has the keyboard, once the dialog is active; null before.
HWND focusInside(HWND dialog, DWORD thread) {
    GUITHREADINFO info = {};
    // The call fails unless the structure's size is filled in. It is used because the dialog runs
    // on another thread, whose focus GetFocus would not report here.
    info.cbSize = sizeof info;
    if (!GetGUIThreadInfo(thread, &info) || info.hwndFocus == nullptr)
        return nullptr;
    return info.hwndFocus == dialog || IsChild(dialog, info.hwndFocus) ? info.hwndFocus : nullptr;
}

// The dialog's picture once the screen shows its icon drawn: on a loaded machine the first
// paint reaches the screen some time after the window does.
dialog_test::Capture paintedShot(const RECT& area, HWND icon, dialog_test::IconColours& colours) {
    RECT iconRect = {};
    if (icon != nullptr)
        GetWindowRect(icon, &iconRect);
    // Declared outside the wait, so that after a timeout the last picture and its colours still
    // reach the caller. The test then reports the poor colours itself, with the same bound of 10.
    dialog_test::Capture shot;
    waitUntil(
        [&] {
            shot = dialog_test::captureScreen(area);
            colours = dialog_test::iconColours(shot, area, iconRect);
            return colours.red > 10 && colours.blue > 10;
        },
        kAppearLimit);
    return shot;
}

void inspect(HWND dialog, DWORD thread, const PlacementCase& c, Observation& seen) {
    // Visible is not yet ready: the box is placed, activated and given its focus in steps that
    // a loaded machine spreads out, so everything is measured once the focus is in it.
    HWND focus = nullptr;
    waitUntil([&] { return (focus = focusInside(dialog, thread)) != nullptr; }, kAppearLimit);
    GetWindowRect(dialog, &seen.rect);
    seen.owner = GetWindow(dialog, GW_OWNER);
    seen.focusOnOk = focus != nullptr && focus == GetDlgItem(dialog, IDOK);
    GetClientRect(dialog, &seen.client);
    // The template's size in dialog units, which MapDialogRect turns into pixels by the dialog's
    // font; the test expects the client area to match it exactly.
    seen.templateClient = {0, 0, 127, 113};
    MapDialogRect(dialog, &seen.templateClient);
    seen.clipped = clippedTexts(dialog);
    HWND icon = iconControl(dialog);
    seen.iconLoaded = icon != nullptr && SendMessageA(icon, STM_GETICON, 0, 0) != 0;

    // Notification code 1 with the OK identifier is not a click: the dialog stays.
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, 1), 0);
    // SendMessageA returns after the dialog has handled the message, so this sees its outcome
    // without waiting.
    seen.openAfterOtherNotification = IsWindow(dialog) && IsWindowVisible(dialog);

    const dialog_test::Capture shot = paintedShot(seen.rect, icon, seen.iconColours);
    if (c.screenshot && !dialog_test::screenshotPath.empty())
        seen.screenshotSaved = dialog_test::saveBmp(shot, dialog_test::screenshotPath);

    // Comes last, as everything above needs the window open.
    closeAsUser(dialog, focus, c.close);
    seen.closedByUser = waitUntil([&] { return !IsWindow(dialog); }, kCloseLimit);
}

Observation watch(DWORD thread, const PlacementCase& c, const std::atomic<bool>& returned) {
    Observation seen;
    HWND dialog = nullptr;
    seen.appeared = waitUntil(
                        [&] {
                            // Also ends when the export has returned, so a call that fails without
                            // showing a box does not cost the full limit.
                            dialog = visibleAboutBox();
                            return dialog != nullptr || returned.load();
                        },
                        kAppearLimit) &&
                    dialog != nullptr;
    if (seen.appeared)
        inspect(dialog, thread, c, seen);
    // The test's thread is still inside the export here and would not come back to join the
    // watcher unless the dialog ends.
    if (!seen.closedByUser && !returned.load())
        endFromOutside(thread, dialog);
    return seen;
}

// Only a placed owner is its own reference; the other cases use the desktop's rectangle.
RECT referenceRect(HWND owner, const PlacementCase& c) {
    RECT reference = {};
    GetWindowRect(c.owner == Owner::Placed ? owner : GetDesktopWindow(), &reference);
    return reference;
}

bool same(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST(AboutWindow, CentredOverItsOwnerKeptOnScreenAndClosedByTheUser) {
    ASSERT_NE(plugIn(), nullptr);
    const auto show = reinterpret_cast<ShowDialog>(
        reinterpret_cast<void*>(GetProcAddress(plugIn(), "IDP_ShowPlugInDialog")));
    ASSERT_NE(show, nullptr);
    const SIZE screen = screenSize();
    std::printf("screen %ld x %ld\n", screen.cx, screen.cy);

    for (const PlacementCase& c : kCases) {
        SCOPED_TRACE(c.name);
        HWND owner = makeOwner(c);
        // Makes sure the owner is in the state the case names, since the expected place depends on
        // it.
        if (c.owner != Owner::None) {
            ASSERT_EQ(IsIconic(owner) != FALSE, c.owner == Owner::Minimised);
        }
        const RECT reference = referenceRect(owner, c);

        // Atomic, because the watcher reads it while this thread sets it. `seen` needs no such
        // care: the watcher writes it and this thread reads it after the join.
        std::atomic<bool> returned{false};
        Observation seen;
        // The export does not return while the box is open, so the watching needs a second thread.
        // The thread id is captured here, on the dialog's thread; asked for inside the lambda it
        // would be the watcher's. Up to the join the checks must not be fatal: returning early
        // would destroy a joinable std::thread, which terminates the program.
        std::thread watcher(
            [&, thread = GetCurrentThreadId()] { seen = watch(thread, c, returned); });
        const auto start = Clock::now();
        // Starts at a value other than the expected 0.
        std::int32_t answer = -1;
        const std::uint32_t ownerWord = std::uint32_t(reinterpret_cast<std::uintptr_t>(owner));
        // Under stdcall the callee takes its arguments off the stack: one 32-bit word, hence 4
        // bytes.
        EXPECT_EQ(stackCall(reinterpret_cast<const void*>(show), &ownerWord, 1, &answer), 4)
            << "the export removes its one argument";
        returned = true;
        watcher.join();
        const std::chrono::duration<double> took = Clock::now() - start;

        EXPECT_EQ(answer, 0);
        EXPECT_TRUE(seen.appeared);
        if (seen.appeared) {
            const RECT want = expectedPlace(reference, seen.rect, screen);
            std::printf("%-34s reference %s  dialog %s  %.2f s\n", c.name,
                        describe(reference).c_str(), describe(seen.rect).c_str(), took.count());
            EXPECT_TRUE(same(seen.rect, want))
                << "dialog " << describe(seen.rect) << ", rule gives " << describe(want);
            EXPECT_EQ(seen.owner, owner);
            EXPECT_TRUE(seen.focusOnOk);
            EXPECT_TRUE(same(seen.client, seen.templateClient))
                << "client " << describe(seen.client) << ", template "
                << describe(seen.templateClient);
            EXPECT_TRUE(seen.openAfterOtherNotification);
            EXPECT_TRUE(seen.iconLoaded);
            for (const std::string& line : seen.clipped)
                ADD_FAILURE() << "text does not fit: " << line;
            EXPECT_GT(seen.iconColours.red, 10);
            EXPECT_GT(seen.iconColours.blue, 10);
            EXPECT_TRUE(seen.closedByUser);
            if (c.screenshot && !dialog_test::screenshotPath.empty()) {
                EXPECT_TRUE(seen.screenshotSaved) << dialog_test::screenshotPath;
            }
        }
        if (owner != nullptr) {
            EXPECT_TRUE(IsWindowEnabled(owner)); // the modal loop gave the owner back
            DestroyWindow(owner);
        }
        // Clears what destroying the owner left in the queue before the next case starts.
        pumpMessages();
    }
}

} // namespace
