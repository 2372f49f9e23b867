// iffview: a small Windows picture viewer over the Quorvane plug-in. It opens a picture named
// on its command line, chosen with File > Open or dropped on its window, decodes it with
// IDP_PageDecode while a progress bar follows, or row by row with IDP_PageDecodeStep as the
// bytes arrive (--feed), and shows it scaled to fit, at 1:1 or at 2x.
//
//   iffview [--feed N] [--delay MS] [PICTURE]
#include <windows.h>

#include <commctrl.h>

#include <string>
#include <vector>

#include "common/Platform.h"
#include "common/Win32Text.h"
#include "iffview/TextWindow.h"
#include "iffview/Viewer.h"
#include "iffview/ViewerIds.h"

namespace {

// Shown by --help, after the error text for a bad command line, and from the Help menu; helpText
// adds the plug-in line to it.
constexpr wchar_t kUsage[] =
    L"Quorvane Viewer " QUORVANE_VERSION_TEXT L", pictures through the Quorvane IFF plug-in\n"
    L"\n"
    L"Usage: iffview [--feed N] [--delay MS] [PICTURE]\n"
    L"\n"
    L"  --feed N     the plug-in gets N more bytes at each request, as from a slow\n"
    L"               download, and the picture is decoded and shown row by row\n"
    L"  --delay MS   wait MS milliseconds before each row, to watch a decode\n"
    L"\n"
    L"Keys:\n"
    L"  Ctrl+O       open a picture (or drop one on the window)\n"
    L"  Alt+Enter    the picture's properties: kind, shape, what it says of itself\n"
    L"  F  1  2      fit to the window, actual size, double size\n"
    L"  S            square pixels, instead of the shape the picture was drawn for\n"
    L"  Space        play or pause an animation\n"
    L"  Left Right   the previous or next frame;  Home  the first\n"
    L"  Tab          cycle a picture's colour ranges, or stop them\n"
    L"  Esc          cancel a decode, keeping the rows decoded\n"
    L"  F1           about the plug-in\n"
    L"\n"
    L"Transparent parts of a picture show over a grey checkerboard.\n";

// A non-empty error ends the reading and makes WinMain show it with the help text instead of
// opening the viewer.
struct CommandLine {
    viewer::JobSettings settings;
    std::wstring picture;
    std::wstring error;
    bool help = false;
};

// Takes plain digits only, at most 9 of them, so the largest value, 999999999, fits 32 bits and
// stoul cannot throw. "007" gives 7, while "", "-1" and "+5" are refused. A number below least is
// still written to value: "0" with a least of 1 stores 0 and returns false.
bool parseNumber(const std::string& text, std::uint32_t& value, std::uint32_t least) {
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != text.npos)
        return false;
    value = std::uint32_t(std::stoul(text));
    return value >= least;
}

CommandLine readCommandLine() {
    const std::vector<std::string> arguments = host::programArguments(0, nullptr);
    CommandLine line;
    bool optionsEnded = false;
    // Stops at the first error, so that one is reported. For "--feed 512 a.iff", the feed branch
    // moves i on to the value, and the next turn takes a.iff as the picture.
    for (std::size_t i = 0; i < arguments.size() && line.error.empty(); ++i) {
        const std::string& a = arguments[i];
        // Tested before ++i in the branches below, so an option at the very end reports its
        // missing value instead of reading past the list.
        const bool hasValue = i + 1 < arguments.size();
        // After "--" each argument counts as a picture name, which lets a name such as -sky.iff be
        // opened. A lone "-" is a name even without it.
        if (!optionsEnded && a == "--")
            optionsEnded = true;
        else if (!optionsEnded && (a == "--help" || a == "-h" || a == "/?"))
            line.help = true;
        else if (!optionsEnded && a == "--feed")
            line.error = hasValue && parseNumber(arguments[++i], line.settings.feed, 1)
                             ? L""
                             : L"--feed needs a number of bytes above 0.";
        else if (!optionsEnded && a == "--delay")
            line.error = hasValue && parseNumber(arguments[++i], line.settings.delay, 0)
                             ? L""
                             : L"--delay needs a number of milliseconds.";
        else if (!optionsEnded && a.size() > 1 && a[0] == '-')
            line.error = L"Unknown option " + host::widen(a) + L".";
        else if (line.picture.empty())
            line.picture = host::widen(a);
        else
            line.error = L"Name one picture only.";
    }
    return line;
}

// The usage, then which plug-in the viewer is using, or why it has none.
std::wstring helpText(const host::LoadedPlugIn& plugIn, const std::string& problem) {
    // An empty problem means the plug-in was loaded; only then is its identity asked for.
    return kUsage +
           (L"\nPlug-in: " +
            host::widen(problem.empty() ? plugIn.identity() : "missing: " + problem)) +
           L"\n";
}

} // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show) {
    const CommandLine line = readCommandLine();
    host::LoadedPlugIn plugIn;
    std::string problem;
    // Loaded before the help test because the help text names the plug-in or the problem. A
    // failure ends the program only further down, so help works without a plug-in.
    const bool loaded = plugIn.load(problem);
    if (line.help || !line.error.empty()) {
        viewer::runTextWindow(instance, L"Quorvane Viewer Help",
                              line.error + (line.error.empty() ? L"" : L"\n\n") +
                                  helpText(plugIn, problem));
        // If --help was read before a faulty argument, the result is still 0.
        return line.help ? 0 : 2;
    }
    // Registers the status bar and progress bar classes, which must exist before WM_CREATE makes
    // those controls.
    const INITCOMMONCONTROLSEX controls{sizeof controls, ICC_BAR_CLASSES | ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&controls);

    if (!loaded) {
        MessageBoxW(nullptr, host::widen("The plug-in is missing: " + problem).c_str(),
                    L"Quorvane Viewer", MB_ICONERROR);
        return 1;
    }
    // Declared after plugIn, so it is destroyed before the plug-in it points to.
    viewer::Viewer v;
    v.instance = instance;
    v.plugIn = &plugIn;
    v.settings = line.settings;
    v.help = helpText(plugIn, problem);
    if (viewer::createViewerWindow(v, show) == nullptr)
        return 1;
    if (!line.picture.empty())
        viewer::openPicture(v, line.picture);

    HACCEL keys = LoadAcceleratorsW(instance, MAKEINTRESOURCEW(IDR_VIEWER_KEYS));
    MSG message;
    // GetMessageW gives 0 for WM_QUIT and -1 for an error, and the comparison ends the loop on
    // both.
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        // Either call returning true means the message is dealt with. An accelerator has already
        // been sent to the window as a command, so dispatching its key as well would act twice.
        if (viewer::closesTextWindow(message) || TranslateAcceleratorW(v.window, keys, &message))
            continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    // The code passed to PostQuitMessage, which is 0 when the main window is destroyed.
    return int(message.wParam);
}
