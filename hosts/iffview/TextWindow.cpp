/*
 * Shows read-only text in a top-level window filled by one multi-line edit control. showTextWindow
 * makes the window and returns at once, for a program with its own message loop; runTextWindow
 * brings a loop along. textProc hands the focus to the edit control, so Escape is addressed to
 * that child, and a loop has to offer each message to closesTextWindow before dispatching it.
 */
#include "iffview/TextWindow.h"

#include <algorithm>

#include "iffview/ViewerIds.h"

namespace viewer {

namespace {

constexpr wchar_t kClass[] = TEXT_WINDOW_CLASS;
constexpr int kMargin = 8;

// Windows' edit control breaks lines at CR LF only.
std::wstring withCarriageReturns(const std::wstring& text) {
    // A CR goes before every LF, so the text should come in with bare LFs.
    std::wstring out;
    for (const wchar_t c : text) {
        if (c == L'\n')
            out += L'\r';
        out += c;
    }
    return out;
}

LRESULT CALLBACK textProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SIZE:
        MoveWindow(GetWindow(window, GW_CHILD), 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
        return 0;
    case WM_SETFOCUS:
        // With the focus in the edit control, the keys for scrolling and copying work there.
        SetFocus(GetWindow(window, GW_CHILD));
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

void registerClass(HINSTANCE instance) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = textProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszClassName = kClass;
    RegisterClassExW(&windowClass); // fails harmlessly when already registered
}

// The window's size for `text` in `font`, within the work area.
SIZE sizeFor(HWND edit, HFONT font, const std::wstring& text) {
    // A DC from GetDC starts with the system font, so the text's own font is selected for
    // measuring and the old one put back before release.
    HDC dc = GetDC(edit);
    const HGDIOBJ previous = SelectObject(dc, font);
    RECT need{0, 0, 0, 0};
    // DT_CALCRECT only measures. DT_NOPREFIX counts an ampersand as a character, as the edit
    // control shows it.
    DrawTextW(dc, text.c_str(), -1, &need, DT_CALCRECT | DT_NOPREFIX | DT_EXPANDTABS);
    SelectObject(dc, previous);
    ReleaseDC(edit, dc);
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    // Room for both margins and the vertical scroll bar; AdjustWindowRectEx then adds the caption
    // and borders.
    RECT frame{0, 0, need.right + 2 * kMargin + GetSystemMetrics(SM_CXVSCROLL),
               need.bottom + 2 * kMargin};
    AdjustWindowRectEx(&frame, WS_OVERLAPPEDWINDOW, FALSE, 0);
    // At most nine tenths of the work area: 1728 pixels on a width of 1920. Longer text scrolls.
    return {std::min(frame.right - frame.left, (work.right - work.left) * 9 / 10),
            std::min(frame.bottom - frame.top, (work.bottom - work.top) * 9 / 10)};
}

} // namespace

HWND showTextWindow(HINSTANCE instance, HWND owner, const std::wstring& title,
                    const std::wstring& text) {
    registerClass(instance);
    HWND window = CreateWindowExW(0, kClass, title.c_str(), WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                  CW_USEDEFAULT, 400, 300, owner, nullptr, instance, nullptr);
    if (window == nullptr)
        return nullptr;
    // Made at 0 x 0; textProc sizes it on the WM_SIZE that follows when the window is sized and
    // shown.
    HWND edit = CreateWindowExW(0, L"EDIT", nullptr,
                                WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_READONLY |
                                    ES_AUTOVSCROLL,
                                0, 0, 0, 0, window, nullptr, instance, nullptr);
    // A stock font, which nobody has to delete.
    const auto font = static_cast<HFONT>(GetStockObject(ANSI_FIXED_FONT));
    SendMessageW(edit, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    SendMessageW(edit, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELPARAM(kMargin, kMargin));
    const std::wstring shown = withCarriageReturns(text);
    SetWindowTextW(edit, shown.c_str());
    const SIZE size = sizeFor(edit, font, text);
    RECT place{};
    // Without an owner, the offset is from where Windows first placed the window.
    GetWindowRect(owner != nullptr ? owner : window, &place);
    SetWindowPos(window, nullptr, place.left + 24, place.top + 24, size.cx, size.cy, SWP_NOZORDER);
    ShowWindow(window, SW_SHOW);
    return window;
}

bool closesTextWindow(const MSG& message) {
    if (message.message != WM_KEYDOWN || message.wParam != VK_ESCAPE || message.hwnd == nullptr)
        return false;
    // GA_ROOT climbs parents but not owners, so this finds the text window and not the window that
    // owns it. The class name then tells it from the program's other windows.
    HWND top = GetAncestor(message.hwnd, GA_ROOT);
    wchar_t name[32] = {};
    GetClassNameW(top, name, 32);
    if (std::wstring(name) != kClass)
        return false;
    DestroyWindow(top);
    return true;
}

void runTextWindow(HINSTANCE instance, const std::wstring& title, const std::wstring& text) {
    HWND window = showTextWindow(instance, nullptr, title, text);
    MSG message;
    // Closing the window posts no WM_QUIT, so IsWindow ends the loop; GetMessageW alone would go
    // on waiting.
    while (window != nullptr && IsWindow(window) && GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (closesTextWindow(message))
            continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

} // namespace viewer
