/*
 * Runs the main window: it creates the status bar, progress bar and view, and turns menu, key,
 * wheel, drop, timer and job messages into calls on the shared Viewer. openPicture replaces the
 * current job with a new DecodeJob, whose messages come back to viewerProc. The opened message
 * prepares the display and sizes the window, progress messages update the counts and show arriving
 * rows, and the finished message takes the job out, settles the status text and may start
 * playback. createViewerWindow must succeed before openPicture is called.
 */
#include <windows.h>

#include <commctrl.h>
#include <commdlg.h>
#include <shellapi.h>

#include <algorithm>
#include <cwctype>

#include "common/PictureNames.h"
#include "common/Platform.h"
#include "common/Win32Text.h"
#include "iffview/TextWindow.h"
#include "iffview/ViewerIds.h"
#include "iffview/ViewerParts.h"

namespace viewer {

namespace {

constexpr wchar_t kTitle[] = L"Quorvane Viewer";

Viewer& viewerOf(HWND window) {
    return *reinterpret_cast<Viewer*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

std::wstring capitalised(const std::string& sentence) {
    std::wstring text = host::widen(sentence);
    if (!text.empty())
        text[0] = wchar_t(std::towupper(text[0]));
    return text;
}

void onJobOpened(Viewer& v) {
    const DecodeJob& job = *v.job;
    // A job that could not open its picture changes nothing here; onJobFinished reports its
    // failure.
    if (!job.opened())
        return;
    const host::Facts& f = job.facts();
    if (!v.display.start({f.width, f.height})) {
        v.message = L"The picture is too large to show (" + std::to_wstring(f.width) + L" \u00D7 " +
                    std::to_wstring(f.height) + L")";
        // The job stays in v.job after the cancel, so viewerProc still accepts its finished
        // message, and onJobFinished can use v.message as the final state.
        v.job->cancel();
        return;
    }
    // These are kept in the Viewer because the job is destroyed when onJobFinished returns, while
    // painting and the properties need them for as long as the picture is shown.
    v.summary = job.summary();
    v.facts = f;
    v.alphaKind = job.alphaKind();
    v.shape = host::pixelShape(job.summary());
    v.transparentIndex = host::transparentIndex(job.summary());
    setStatus(v, STATUS_PART_PICTURE, pictureLine(job.summary(), f, v.alphaKind));
    setStatus(v, STATUS_PART_STATE, job.rowByRow() ? L"Arriving\u2026" : L"Decoding\u2026");
    showProgress(v, true, f.height);
    v.scroll = {};
    // Needs the started display and v.shape, which shapedPicture reads. The refresh after it
    // computes scale and scroll bars for the new window size.
    fitWindowTo(v, shapedPicture(v));
    refresh(v);
}

void onJobProgress(Viewer& v) {
    DecodeJob& job = *v.job;
    job.acknowledge();
    const std::int32_t total = job.facts().height;
    // A row-by-row job reports the rows that are ready to show. Otherwise a rowsReached of 41 is
    // reported as 40 rows, and the display gets none of them until onJobFinished.
    const std::int32_t rows = job.rowByRow() ? job.rowsReady() : job.rowsReached() - 1;
    if (job.rowByRow())
        showRows(v, job.page(), rows);
    SendMessageW(v.progress, PBM_SETPOS, WPARAM(rows), 0);
    setStatus(v, STATUS_PART_STATE,
              std::wstring(job.rowByRow() ? L"Arriving\u2026 " : L"Decoding\u2026 ") +
                  std::to_wstring(rows) + L" of " + std::to_wstring(total));
}

void onJobFinished(Viewer& v) {
    // Emptying v.job first makes viewerProc drop further job messages and menuOpening grey the
    // cancel item. The local pointer keeps the job alive to the end of this function, as its page
    // and texts are still read below.
    const std::unique_ptr<DecodeJob> job = std::move(v.job);
    job->finish();
    showProgress(v, false, 0);
    // Takes the rows that no progress message has shown yet; for a job that is not row by row,
    // these are all it decoded.
    showRows(v, job->page(), job->page().rowsDecoded);
    const std::int32_t rows = v.display.rowsShown();
    const std::int32_t total = v.display.size().height;
    std::wstring state = L"Decoded";
    // The order of these tests decides which text wins. A picture too large to show was also
    // cancelled by onJobOpened, so it must be tested before the plain cancellation.
    if (!job->failure().empty())
        state = capitalised(job->failure());
    else if (job->opened() && v.display.empty())
        state = v.message; // too large to show
    else if (job->cancelled())
        state = L"Cancelled after " + std::to_wstring(rows) + L" of " + std::to_wstring(total) +
                L" rows";
    // With no picture to draw, paint writes v.message in the view, so the view and the status bar
    // give the same reason.
    if (v.display.empty())
        v.message = state;
    setStatus(v, STATUS_PART_STATE, state);
    refresh(v);
    // Only a decode with no failure or cancellation may play. The test compares the status text
    // itself, so the word here must stay the same as the one state starts with.
    if (state == L"Decoded" && !v.display.empty())
        startPlayback(v, *job);
}

// The names pictures go by, grouped; extensions the plug-in declares that the list lacks join
// the first group.
std::wstring openFilter(const Viewer& v) {
    std::vector<host::NameGroup> groups = host::pictureNameGroups();
    std::vector<std::string> declared;
    for (const host::FormatDescription& format : v.plugIn->formats())
        for (const std::string& extension : format.extensions)
            if (!host::isPictureName("." + extension))
                declared.push_back(extension);
    // The dialog expects pairs of description and patterns, each ended by a null. A declared
    // extension "xyz" adds ";*.xyz" to the first group's patterns, and so to its description as
    // well.
    std::wstring filter;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        std::wstring patterns;
        for (const char* extension : groups[g].extensions)
            patterns += (patterns.empty() ? L"*." : L";*.") + host::widen(extension);
        for (std::size_t i = 0; g == 0 && i < declared.size(); ++i)
            patterns += L";*." + host::widen(declared[i]);
        filter +=
            host::widen(groups[g].description) + L" (" + patterns + L")" + L'\0' + patterns + L'\0';
    }
    // The nulls are added as single characters, because one inside a literal would end the text
    // there. The second null that closes the whole list is the terminator c_str() supplies.
    filter += std::wstring(L"All files (*.*)") + L'\0' + L"*.*" + L'\0';
    return filter;
}

void askForPicture(Viewer& v) {
    // The dialog reads this buffer as the initial file name, so it must start out empty.
    wchar_t path[MAX_PATH * 4] = {};
    const std::wstring filter = openFilter(v);
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = v.window;
    dialog.lpstrFilter = filter.c_str();
    dialog.lpstrFile = path;
    dialog.nMaxFile = DWORD(std::size(path));
    dialog.lpstrTitle = L"Open Picture";
    dialog.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_EXPLORER;
    // A zero result means the user cancelled or the dialog failed; the picture shown then stays as
    // it is.
    if (GetOpenFileNameW(&dialog))
        openPicture(v, path);
}

void setZoom(Viewer& v, Zoom zoom) {
    v.zoom = zoom;
    v.scroll = {};
    refresh(v);
}

void command(Viewer& v, int id) {
    switch (id) {
    case ID_FILE_OPEN:
        return askForPicture(v);
    case ID_FILE_EXIT:
        DestroyWindow(v.window);
        return;
    case ID_VIEW_FIT:
        return setZoom(v, Zoom::Fit);
    case ID_VIEW_ACTUAL:
        return setZoom(v, Zoom::Actual);
    case ID_VIEW_DOUBLE:
        return setZoom(v, Zoom::Double);
    case ID_VIEW_SQUARE:
        v.squarePixels = !v.squarePixels;
        // Setting the same zoom again puts the scroll position back to the top left, since the old
        // one belonged to a picture of another shape.
        return setZoom(v, v.zoom);
    case ID_FILE_PROPERTIES:
        if (!v.display.empty())
            showTextWindow(v.instance, v.window, v.fileName + L" \u2013 Properties",
                           propertiesText(v));
        return;
    case ID_HELP_VIEWER:
        showTextWindow(v.instance, v.window, L"Quorvane Viewer Help", v.help);
        return;
    case ID_HELP_ABOUT:
        return v.plugIn->showAbout(v.window);
    case ID_DECODE_CANCEL:
        if (v.job != nullptr)
            v.job->cancel();
        return;
    default:
        playbackCommand(v, id);
        return;
    }
}

void menuOpening(const Viewer& v, HMENU menu) {
    const int zoomItem = v.zoom == Zoom::Fit      ? ID_VIEW_FIT
                         : v.zoom == Zoom::Actual ? ID_VIEW_ACTUAL
                                                  : ID_VIEW_DOUBLE;
    // Marks one item and clears the others from ID_VIEW_FIT to ID_VIEW_DOUBLE, so the ids of the
    // three zoom items must stay together with ID_VIEW_ACTUAL between them.
    CheckMenuRadioItem(menu, ID_VIEW_FIT, ID_VIEW_DOUBLE, UINT(zoomItem), MF_BYCOMMAND);
    CheckMenuItem(menu, ID_VIEW_SQUARE, v.squarePixels ? MF_CHECKED : MF_UNCHECKED);
    EnableMenuItem(menu, ID_DECODE_CANCEL, v.job != nullptr ? MF_ENABLED : MF_GRAYED);
    playbackMenu(v, menu);
}

// Opens the first dropped file only. The first query gives the length without the terminator,
// which the second one writes too: "a.iff" has length 5, needs a buffer of 6 and is cut back to 5.
// DragFinish frees the drop data, so the path is copied before it.
void dropped(Viewer& v, HDROP drop) {
    const UINT length = DragQueryFileW(drop, 0, nullptr, 0);
    std::wstring path(length + 1, L'\0');
    DragQueryFileW(drop, 0, path.data(), length + 1);
    DragFinish(drop);
    path.resize(length);
    if (!path.empty())
        openPicture(v, path);
}

void created(Viewer& v, HWND window) {
    // Set here because CreateWindowExW has not returned yet, and createView below needs it as the
    // parent.
    v.window = window;
    v.status = CreateWindowExW(0, STATUSCLASSNAMEW, nullptr,
                               WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP | SBT_TOOLTIPS, 0, 0, 0, 0,
                               window, nullptr, v.instance, nullptr);
    v.statusFont = makeStatusFont();
    SendMessageW(v.status, WM_SETFONT, reinterpret_cast<WPARAM>(v.statusFont), FALSE);
    // A child of the status bar, created without WS_VISIBLE so that it stays hidden until
    // showProgress is asked to show it.
    v.progress = CreateWindowExW(0, PROGRESS_CLASSW, nullptr, WS_CHILD, 0, 0, 0, 0, v.status,
                                 nullptr, v.instance, nullptr);
    createView(v);
    DragAcceptFiles(window, TRUE);
    v.message = L"Open a picture with File \u203A Open, or drop one here.";
    layoutStatus(v);
    layoutView(v);
}

LRESULT CALLBACK viewerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        auto* v = static_cast<Viewer*>(create->lpCreateParams);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(v));
    }
    // Windows sends WM_GETMINMAXINFO before WM_NCCREATE, when no Viewer is stored yet and viewerOf
    // would dereference null.
    if (GetWindowLongPtrW(window, GWLP_USERDATA) == 0)
        return DefWindowProcW(window, message, wParam, lParam);
    Viewer& v = viewerOf(window);
    switch (message) {
    case WM_CREATE:
        created(v, window);
        return 0;
    case WM_SIZE:
        // layoutView subtracts the status bar's height, so the bar is laid out first.
        layoutStatus(v);
        layoutView(v);
        refresh(v);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_COMMAND:
        command(v, LOWORD(wParam));
        return 0;
    case WM_INITMENUPOPUP:
        menuOpening(v, reinterpret_cast<HMENU>(wParam));
        return 0;
    case WM_DROPFILES:
        dropped(v, reinterpret_cast<HDROP>(wParam));
        return 0;
    case WM_KEYDOWN:
        // Playback is asked first, so a key that both could use scrolls only when playbackKey
        // declines it.
        if (!playbackKey(v, wParam) && !keyScroll(v, wParam))
            return DefWindowProcW(window, message, wParam, lParam);
        return 0;
    case WM_MOUSEWHEEL:
        wheelScroll(v, wParam);
        return 0;
    case kJobOpened:
    case kJobProgress:
    case kJobFinished:
        // Messages still queued from a replaced job carry its old number: with job 5 current, one
        // from job 4 is dropped. After onJobFinished the pointer is null, which drops the rest.
        if (v.job == nullptr || wParam != v.jobNumber)
            return 0;
        if (message == kJobOpened)
            onJobOpened(v);
        else if (message == kJobProgress)
            onJobProgress(v);
        else
            onJobFinished(v);
        return 0;
    case WM_TIMER:
        playbackTimer(v, wParam);
        return 0;
    case WM_DESTROY:
        stopPlayback(v);
        v.job.reset();
        DeleteObject(v.statusFont);
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

} // namespace

// Needs v.instance to be set, and returns null when a class cannot be registered or the window
// cannot be created.
HWND createViewerWindow(Viewer& v, int show) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = viewerProc;
    windowClass.hInstance = v.instance;
    windowClass.hIcon = LoadIconW(v.instance, MAKEINTRESOURCEW(IDI_VIEWER));
    windowClass.hIconSm = windowClass.hIcon;
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.lpszMenuName = MAKEINTRESOURCEW(IDR_VIEWER_MENU);
    windowClass.lpszClassName = VIEWER_CLASS;
    if (RegisterClassExW(&windowClass) == 0 || !registerView(v.instance))
        return nullptr;
    // WM_CREATE is handled inside this call, so v.window and the child windows are set up by the
    // time it returns.
    HWND window = CreateWindowExW(WS_EX_ACCEPTFILES, VIEWER_CLASS, kTitle,
                                  WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, CW_USEDEFAULT,
                                  CW_USEDEFAULT, 640, 480, nullptr, nullptr, v.instance, &v);
    if (window != nullptr) {
        ShowWindow(window, show);
        UpdateWindow(window);
    }
    return window;
}

// Clears all that belongs to the old picture before the new job starts. With the display and the
// message both empty, the view shows only its background until the job reports.
void openPicture(Viewer& v, const std::wstring& path) {
    stopPlayback(v);
    v.job.reset();
    v.display.reset();
    v.message.clear();
    v.fileName = host::widen(host::baseName(host::narrow(path)));
    SetWindowTextW(v.window, (v.fileName + L" - " + kTitle).c_str());
    setStatus(v, STATUS_PART_PICTURE, L"");
    setStatus(v, STATUS_PART_STATE, L"Opening\u2026");
    refresh(v);
    // Raising the number sets this job's messages apart from those of the job destroyed above.
    v.job = std::make_unique<DecodeJob>(*v.plugIn, v.window, ++v.jobNumber, path, v.settings);
}

} // namespace viewer
