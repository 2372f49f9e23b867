// iffview under Wine and Xvfb, driven from outside: every kind of picture on the screen where
// and as it must be, fit, 1:1, 2x and scrolling with the scroll bars above the status bar, a
// decode cancelled with Escape, rows painted as the bytes arrive, File > Open, drops, damaged
// files with their whole message in the status bar or its tooltip, the help and the About box.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cwchar>
#include <string>

#include "host/Pictures.h"
#include "support/MayaBuilder.h"
#include "support/SamplePicture.h"
#include "viewer/ViewerSupport.h"

namespace {

using namespace viewer_test;

// Where the test pictures are written; set by main.
std::wstring workFolder() {
    // The call fails when the folder is already there, which suits this code, so its result is not
    // looked at. The path given back is relative; writePicture and the wide-pixels test make it
    // absolute.
    CreateDirectoryW(L"viewer-work", nullptr);
    return L"viewer-work\\";
}

// Resolved against the current directory of the tests, because the path goes to another process,
// on its command line or in a drop, and must not depend on that process's own current directory.
std::wstring fullPath(const std::wstring& relative) {
    wchar_t full[MAX_PATH] = {};
    GetFullPathNameW(relative.c_str(), MAX_PATH, full, nullptr);
    return full;
}

// The BMHD fields at `offset` of the chunk's data set to `bytes`; a file without BMHD as it is.
iff::Bytes withBitmapHeader(iff::Bytes file, std::size_t offset, const iff::Bytes& bytes) {
    // The array holds five bytes with its closing zero; the search takes four, so the zero is no
    // part of what is looked for. The first match is the one changed.
    const char id[] = "BMHD";
    const auto at = std::search(file.begin(), file.end(), id, id + 4);
    // 28 bytes are the chunk's id (4), its length (4) and the 20 bytes of a BMHD. Where nothing is
    // found, `at` is the end and the distance is 0, so the file stays as it is. Offset plus the
    // number of bytes must stay within those 20, since nothing here checks it.
    if (file.end() - at >= 28)
        std::copy(bytes.begin(), bytes.end(), at + 8 + long(offset));
    return file;
}

// The pictures the builders make have 10:11 pixels; the tests of placement and zoom take them
// square, so that whole-number scales stay whole.
iff::Bytes squarePixels(const iff::Bytes& file) { return withBitmapHeader(file, 14, {1, 1}); }

// Every picture written here gets square pixels first, whatever its header said, so a test of the
// pixel shape has to write its file itself. A failed write is recorded as a test failure, yet the
// path is still returned and the caller goes on.
std::wstring writePicture(const std::wstring& name, const iff::Bytes& picture) {
    const iff::Bytes bytes = squarePixels(picture);
    const std::wstring path = fullPath(workFolder() + name);
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    // The order matters: the handle is tested before it is written to, and a write that stops
    // short counts as a failure too.
    const bool ok = file != INVALID_HANDLE_VALUE &&
                    WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr) &&
                    written == bytes.size();
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
    EXPECT_TRUE(ok) << "cannot write the test picture";
    return path;
}

// The quotes keep a path with spaces in it one argument on the viewer's command line.
std::wstring quoted(const std::wstring& path) { return L"\"" + path + L"\""; }

// Each byte becomes one wide character, by way of unsigned char so that a byte above 0x7F does not
// turn into a negative number first. That is enough for the plain names of the test cases.
std::wstring widen(const char* text) {
    std::wstring wide;
    for (const char* p = text; *p != 0; ++p)
        wide += wchar_t(static_cast<unsigned char>(*p));
    return wide;
}

// Used for failure messages, where losing characters does no harm: anything outside ASCII becomes
// a question mark, so "160 × 100" prints as "160 ? 100".
std::string narrow(const std::wstring& text) {
    std::string out;
    for (const wchar_t c : text)
        out += c < 0x80 ? char(c) : '?';
    return out;
}

// The number after `prefix` in a state such as "Decoding… 17 of 100", or -1.
int rowsIn(const std::wstring& state, const std::wstring& prefix) {
    // Searching backwards from position 0 can match at the very start alone, which makes this a
    // "begins with" test. It is used the same way on the status texts further down.
    if (state.rfind(prefix, 0) != 0)
        return -1;
    // The conversion stops at the first character that is not a digit: "17 of 100" gives 17. A
    // state with the prefix but no number after it gives 0, not -1.
    return std::wcstol(state.c_str() + prefix.size(), nullptr, 10);
}

const std::wstring kDecoding = L"Decoding\u2026 ";
const std::wstring kArriving = L"Arriving\u2026 ";
// Serves twice: as the state to wait for after Escape, and as the prefix that rowsIn skips to read
// how many rows were kept.
const std::wstring kCancelled = L"Cancelled after ";

// The viewer's checkerboard behind transparent pixels: squares of 8 picture pixels.
Rgb checkerAt(int x, int y) {
    // Counted in picture pixels, so the squares grow with the zoom. Pixel (0, 0) is 204, (8, 0)
    // has the odd sum 1 and is 153, and (8, 8) with the sum 2 is 204 again.
    const std::uint8_t grey = (x / 8 + y / 8) % 2 == 0 ? 204 : 153;
    return {grey, grey, grey};
}

// Turns a built picture into the function that says what each pixel must look like on the screen.
// The function holds a reference to the picture, not a copy, so the picture has to outlive it.
PictureColour colourOf(const pictures::Picture& p) {
    return [&p](int x, int y) -> Rgb {
        // The mask has one entry for each pixel, row after row. An empty mask means the picture
        // has none, and every pixel is then opaque.
        if (!p.mask.empty() && p.mask[std::size_t(y) * std::size_t(p.width) + std::size_t(x)] == 0)
            return checkerAt(x, y); // the mask plane leaves it transparent
        const iff::Bytes& row = p.rows[std::size_t(y)];
        // Rows of 24 bits hold blue, green, red for each pixel, so red is the third byte.
        if (p.bitCount == 24)
            return {row[std::size_t(3 * x + 2)], row[std::size_t(3 * x + 1)],
                    row[std::size_t(3 * x)]};
        // One-bit rows are packed with the leftmost pixel in the highest bit: x = 10 is byte 1,
        // shifted right by 5. At the other depths a pixel is one whole byte.
        const std::uint32_t index =
            p.bitCount == 1 ? (row[std::size_t(x / 8)] >> (7 - x % 8)) & 1u : row[std::size_t(x)];
        // An index past the end of the colour table has no entry to read; such a pixel is expected
        // in black.
        if (index >= p.paletteCount)
            return {0, 0, 0};
        // Table entries are four bytes long with blue first; the fourth byte plays no part.
        const std::uint8_t* entry = p.table.data() + 4 * index;
        return {entry[2], entry[1], entry[0]};
    };
}

// The expected colour comes from the sample's own index function and colour table, so it owes
// nothing to what the viewer decoded.
Rgb sampleColour(int x, int y) {
    const iff::Rgb c = sample::colours()[sample::index(x, y)];
    return {c.r, c.g, c.b};
}

// The grey expected where a row has not been decoded yet, both after a cancel and while bytes
// still arrive.
const Rgb kNotArrived{96, 96, 96};

// The top left of a picture `size` drawn at `scale` in the viewer: centred in the view where
// it is smaller, scrolled by `scroll` where it is larger.
POINT pictureOrigin(const RECT& view, SIZE size, int scale, POINT scroll = {0, 0}) {
    // Each axis is decided by itself, so a picture can be centred across and scrolled down. The
    // result is in screen coordinates, like `view`. In a view 701 wide, 160 pixels at 2x leave 381
    // over, and the origin lies 190 from the left; the odd pixel falls on the right.
    const LONG width = size.cx * scale;
    const LONG height = size.cy * scale;
    const LONG viewWidth = view.right - view.left;
    const LONG viewHeight = view.bottom - view.top;
    return {view.left + (width <= viewWidth ? (viewWidth - width) / 2 : -scroll.x),
            view.top + (height <= viewHeight ? (viewHeight - height) / 2 : -scroll.y)};
}

// Rows [from, to) of the picture are on the screen, checked again until they are (a paint may
// still be on its way) or a few seconds have passed.
Comparison expectRows(const RunningViewer& v, SIZE size, int scale, int from, int to,
                      const PictureColour& colour, POINT scroll = {0, 0},
                      const char* screenshot = nullptr) {
    // Both live outside the retry loop so that the last attempt is what gets saved and reported.
    Comparison seen;
    dialog_test::Capture shot;
    const RECT view = v.view();
    // The result of the wait is dropped on purpose: when time runs out, the expectations below
    // fail with the counts and the first wrong pixel, which says more than a bare timeout.
    waitUntil(
        [&] {
            shot = dialog_test::captureScreen(view);
            seen = compareRows(shot, view, pictureOrigin(view, size, scale, scroll), scale, size.cx,
                               from, to, colour);
            // Without the test of `checked`, rows lying wholly outside the view would pass with
            // nothing compared.
            return seen.wrong == 0 && seen.checked > 0;
        },
        5s);
    // Saved before the expectations, so the picture is there to look at whether or not they hold.
    if (screenshot != nullptr)
        saveShot(shot, screenshot);
    EXPECT_GT(seen.checked, 0);
    EXPECT_EQ(seen.wrong, 0) << seen.wrong << " of " << seen.checked << " pixels wrong, first "
                             << seen.first;
    return seen;
}

// Pairs a picture to build with the start of the text expected for it. The text is compared as a
// prefix, since the status bar goes on with more, such as the number of colours and the alpha.
struct KindCase {
    pictures::Case picture;
    const wchar_t* line; // what the status bar's first part begins with
};

// 160 x 100: low-resolution, so each opens at twice its size.
const KindCase kKinds[] = {
    {{"one plane", false, 160, 100, 1, false, false, 0, 2},
     L"160 \u00D7 100 \u00B7 ILBM \u00B7 1 plane"},
    {{"five planes", false, 160, 100, 5, false, true, 0, 32},
     L"160 \u00D7 100 \u00B7 ILBM \u00B7 5 planes"},
    {{"sparse colour map", false, 160, 100, 4, false, true, 0, 5},
     L"160 \u00D7 100 \u00B7 ILBM \u00B7 4 planes"},
    {{"extra half brite", false, 160, 100, 6, false, true, iff::kCamgHalfBrite, 32},
     L"160 \u00D7 100 \u00B7 ILBM \u00B7 Extra-Half-Brite"},
    {{"ham6", false, 160, 100, 6, false, true, iff::kCamgHam, 16},
     L"160 \u00D7 100 \u00B7 ILBM \u00B7 HAM6"},
    {{"ham8", false, 160, 100, 8, false, false, iff::kCamgHam, 64},
     L"160 \u00D7 100 \u00B7 ILBM \u00B7 HAM8"},
    {{"true colour", false, 160, 100, 24, false, true, 0, 0},
     L"160 \u00D7 100 \u00B7 ILBM \u00B7 24 planes"},
    {{"mask plane", false, 160, 100, 3, true, true, 0, 8},
     L"160 \u00D7 100 \u00B7 ILBM \u00B7 3 planes"},
    {{"chunky", true, 160, 100, 8, false, true, 0, 256},
     L"160 \u00D7 100 \u00B7 PBM \u00B7 8 planes"},
    {{"for4 group", false, 160, 100, 3, false, false, 0, 8, true},
     L"160 \u00D7 100 \u00B7 ILBM \u00B7 3 planes"},
};

// Each kind gets a viewer of its own, started with the file on its command line. The status bar is
// read after "Decoded" is reached, when the size, kind and zoom are final, and then all 100 rows
// are compared on the screen.
TEST(Viewer, ShowsEveryKindAtTwiceItsSize) {
    for (const KindCase& c : kKinds) {
        SCOPED_TRACE(c.picture.name);
        const pictures::Picture p = pictures::make(c.picture);
        const std::wstring path = writePicture(widen(c.picture.name) + L".iff", p.file);
        RunningViewer v(quoted(path));
        ASSERT_TRUE(v.started());
        // A fatal failure leaves the whole test, so the kinds after the one that failed are not
        // run.
        ASSERT_TRUE(v.waitForState(L"Decoded")) << narrow(v.status(STATUS_PART_STATE));
        EXPECT_EQ(v.status(STATUS_PART_ZOOM), L"Fit 200%");
        EXPECT_EQ(v.status(STATUS_PART_PICTURE).rfind(c.line, 0), 0u)
            << narrow(v.status(STATUS_PART_PICTURE));
        expectRows(v, {160, 100}, 2, 0, 100, colourOf(p));
    }
}

// The pixels of a picture centred in the view, `across` and `down` view pixels for each picture
// pixel, checked at each pixel's centre. At a scale that is not a whole number, a pixel's
// centre may round to a neighbour of the same row, whose colour is then as good.
Comparison expectShaped(const RunningViewer& v, SIZE size, double across, double down,
                        const PictureColour& colour, const char* screenshot) {
    // At whole scales every centre falls inside its own pixel and must match exactly; the
    // neighbours to the left and right are accepted only when one of the scales has a fraction.
    const bool whole = across == std::floor(across) && down == std::floor(down);
    Comparison seen;
    dialog_test::Capture shot;
    const RECT view = v.view();
    // Rounded to whole view pixels before centring: 160 columns at 3.6375 across make 582. The
    // picture must fit in the view at this scale, since the points below are not clipped to the
    // capture.
    const LONG width = LONG(std::lround(size.cx * across));
    const LONG height = LONG(std::lround(size.cy * down));
    const POINT origin{view.left + (view.right - view.left - width) / 2,
                       view.top + (view.bottom - view.top - height) / 2};
    waitUntil(
        [&] {
            shot = dialog_test::captureScreen(view);
            // Cleared for every attempt, so that the counts belong to one capture and do not add
            // up over the retries.
            seen = {};
            for (int y = 0; y < size.cy; ++y)
                for (int x = 0; x < size.cx; ++x) {
                    // The half takes the point to the middle of the pixel: at 2 across, x = 3
                    // gives 7, within the view pixels 6 and 7 that it covers. Taking the view's
                    // edge off again turns screen coordinates into places in the capture.
                    const LONG sx = origin.x + LONG((x + 0.5) * across) - view.left;
                    const LONG sy = origin.y + LONG((y + 0.5) * down) - view.top;
                    const std::uint8_t* p = shot.at(sx, sy);
                    const Rgb want = colour(x, y);
                    const Rgb got{p[2], p[1], p[0]};
                    ++seen.checked;
                    if (got == want || (!whole && ((x > 0 && got == colour(x - 1, y)) ||
                                                   (x + 1 < size.cx && got == colour(x + 1, y)))))
                        continue;
                    // Every wrong pixel is counted, but only the first is described.
                    if (seen.wrong++ == 0)
                        seen.first = "(" + std::to_string(x) + ", " + std::to_string(y) +
                                     ") shows " + describe({p[2], p[1], p[0]}) + ", not " +
                                     describe(want);
                }
            return seen.wrong == 0;
        },
        5s);
    saveShot(shot, screenshot);
    EXPECT_EQ(seen.wrong, 0) << seen.wrong << " of " << seen.checked << " pixels wrong, first "
                             << seen.first;
    return seen;
}

// Columns of one colour each, wide enough that stretching keeps every column's middle its own.
constexpr int kStripe = 4;
// Green drops by 5 from column to column and tells them apart up to s = 51; red wraps round past
// 255 from s = 37, where 259 becomes 3. Blue flips between 0 and 200 every four rows as well, so a
// shift up or down shows too.
Rgb stripeColour(int x, int y) {
    const int s = x / kStripe;
    return {std::uint8_t(s * 7), std::uint8_t(255 - s * 5),
            std::uint8_t((s + y / kStripe) % 2 * 200)};
}

// The values run row by row from the top left, the order in which planarRows is given them. The
// picture is true colour, so no colour map is written.
iff::Bytes stripePicture(int width, int height) {
    std::vector<std::uint32_t> values;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const Rgb c = stripeColour(x, y);
            values.push_back(iff::trueColourValue(std::uint32_t(c.r) << 16 | c.g << 8 | c.b));
        }
    return iff::form("ILBM", {iff::bmhd(unsigned(width), unsigned(height), 24, 0, 1),
                              iff::body(iff::planarRows(width, height, 24, values), true)});
}

// Shows one file twice in the same viewer, first with its pixels in their true shape, then square
// after the menu command. The second comparison needs no wait of its own, because expectShaped
// tries again until the repaint is there.
TEST(Viewer, ShowsPixelsAtTheirShapeAndSquareOnRequest) {
    // 20:11, high resolution without interlace: pixels almost twice as wide as high.
    const int width = 160, height = 100;
    const iff::Bytes file = withBitmapHeader(stripePicture(width, height), 14, {20, 11});
    // Written here and not through writePicture, which would put 1:1 in place of the 20:11 under
    // test.
    const std::wstring path = fullPath(workFolder() + L"wide-pixels.iff");
    {
        HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        DWORD written = 0;
        ASSERT_TRUE(WriteFile(f, file.data(), DWORD(file.size()), &written, nullptr));
        // The file was opened without sharing, so the viewer could not read it while this handle
        // is open.
        CloseHandle(f);
    }
    RunningViewer v(quoted(path));
    ASSERT_TRUE(v.started());
    ASSERT_TRUE(v.waitForState(L"Decoded")) << narrow(v.status(STATUS_PART_STATE));
    // Low resolution: twice the shaped size, 291 x 100 at 1:1.
    EXPECT_EQ(v.status(STATUS_PART_ZOOM), L"Fit 200%");
    // 160 x 20 / 11 is 290.9, which is rounded to 291 before the zoom is applied, so the factor is
    // 291 / 160 = 1.81875 and not 20 / 11. At twice the size the picture is then 582 wide.
    const double stretch = std::lround(width * 20.0 / 11) / double(width);
    expectShaped(v, {width, height}, 2 * stretch, 2, stripeColour, "viewer-shape.bmp");
    RECT frame{};
    GetWindowRect(v.window(), &frame);
    saveShot(dialog_test::captureScreen(frame), "viewer-shape-window.bmp");

    v.command(ID_VIEW_SQUARE);
    expectShaped(v, {width, height}, 2, 2, stripeColour, "viewer-square.bmp");
}

TEST(Viewer, ShowsTransparencyOverACheckerboard) {
    // A brush whose colour 3 is transparent (masking 2).
    const pictures::Picture p = pictures::make({"brush", false, 160, 100, 5, false, true, 0, 32});
    // Offset 9 of the header is the masking byte and offset 12 the transparent colour, two bytes
    // with the high one first. The rows in `p` come from before the change, so they still hold the
    // plain colour indexes.
    const std::wstring path =
        writePicture(L"brush.iff", withBitmapHeader(withBitmapHeader(p.file, 9, {2}), 12, {0, 3}));
    RunningViewer v(quoted(path));
    ASSERT_TRUE(v.started());
    ASSERT_TRUE(v.waitForState(L"Decoded")) << narrow(v.status(STATUS_PART_STATE));
    const PictureColour opaque = colourOf(p);
    int transparentPixels = 0;
    // Pixels of colour 3 are expected as checkerboard and the rest as the palette has them. The
    // byte in the row is taken as the colour index, which holds for this depth.
    const PictureColour shown = [&](int x, int y) -> Rgb {
        if (p.rows[std::size_t(y)][std::size_t(x)] != 3)
            return opaque(x, y);
        // Counts calls, not pixels: a second capture counts them all again. Whether it is above
        // zero is all that is asked.
        ++transparentPixels;
        return checkerAt(x, y);
    };
    expectShaped(v, {160, 100}, 2, 2, shown, "viewer-transparent.bmp");
    // Had the picture no pixel of colour 3, the comparison would pass without having tested any
    // transparency.
    EXPECT_GT(transparentPixels, 0);
}

TEST(Viewer, ShowsTheSamplePicture) {
    const std::wstring path = writePicture(L"sample.iff", sample::file());
    RunningViewer v(quoted(path));
    ASSERT_TRUE(v.started());
    ASSERT_TRUE(v.waitForState(L"Decoded")) << narrow(v.status(STATUS_PART_STATE));
    // Compared as a whole, not as a prefix, so this also fixes the order and the separators of all
    // the pieces.
    EXPECT_EQ(v.status(STATUS_PART_PICTURE),
              L"320 \u00D7 200 \u00B7 ILBM \u00B7 5 planes \u00B7 32 colours \u00B7 no alpha");
    // The whole window, for people to look at.
    RECT frame{};
    GetWindowRect(v.window(), &frame);
    // A pause for painting to finish, since this screenshot is taken once and not compared; the
    // check that retries comes after it.
    Sleep(300);
    saveShot(dialog_test::captureScreen(frame), "viewer.bmp");
    expectRows(v, {sample::kWidth, sample::kHeight}, 2, 0, sample::kHeight, sampleColour);
}

// Large cells of one colour each, so that any scale shows each cell's colour at its centre.
constexpr int kCell = 60;
// At 1200 x 900 there are 20 x 15 cells. Red runs from 40 to 249 and green from 200 down to 74, so
// neither wraps and every cell has a colour of its own. A larger picture would need smaller steps.
Rgb cellColour(int x, int y) {
    const int cx = x / kCell, cy = y / kCell;
    return {std::uint8_t(40 + cx * 11), std::uint8_t(200 - cy * 9),
            std::uint8_t((cx * cy * 37) & 255)};
}

iff::Bytes cellPicture(int width, int height) {
    std::vector<std::uint32_t> values;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const Rgb c = cellColour(x, y);
            values.push_back(iff::trueColourValue(std::uint32_t(c.r) << 16 | c.g << 8 | c.b));
        }
    return iff::form("ILBM", {iff::bmhd(unsigned(width), unsigned(height), 24, 0, 1),
                              iff::body(iff::planarRows(width, height, 24, values), true)});
}

// The outer edges in screen coordinates, with borders and scroll bars; the view's client area
// leaves the bars out, and the scroll bar check rests on that difference.
RECT windowRect(HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    return r;
}

// The scroll bars belong to the view, not the main window, and the view's horizontal bar (the
// strip between its client area and its bottom edge) lies above the status bar.
void expectScrollBarsAboveTheStatusBar(const RunningViewer& v, const char* screenshot) {
    const LONG mainStyle = GetWindowLongW(v.window(), GWL_STYLE);
    EXPECT_EQ(mainStyle & (WS_HSCROLL | WS_VSCROLL), 0) << "the main window has scroll bars";
    const RECT view = windowRect(v.viewWindow());
    const RECT client = v.view();
    // A visible bar takes its room from the client area, so the client area ends above it. With no
    // bar the strip shrinks to less than a bar's height, and the next expectation fails.
    const RECT bar{view.left, client.bottom, client.right, view.bottom};
    const RECT status = windowRect(v.statusBar());
    EXPECT_GE(bar.bottom - bar.top, GetSystemMetrics(SM_CYHSCROLL)) << "no horizontal bar";
    EXPECT_GE(bar.top, view.top);
    EXPECT_LE(bar.bottom, status.top) << "the horizontal bar is not above the status bar";
    EXPECT_GE(view.right - client.right, GetSystemMetrics(SM_CXVSCROLL)) << "no vertical bar";
    Sleep(300);
    saveShot(dialog_test::captureScreen(windowRect(v.window())), screenshot);
}

TEST(Viewer, FitsALargePictureAndShowsItAtActualAndDoubleSizeWithScrolling) {
    const int width = 1200, height = 900;
    const std::wstring path = writePicture(L"large.iff", cellPicture(width, height));
    RunningViewer v(quoted(path));
    ASSERT_TRUE(v.started());
    ASSERT_TRUE(v.waitForState(L"Decoded")) << narrow(v.status(STATUS_PART_STATE));

    // Fit: the whole picture in the view, its shape kept, each cell's centre in its colour.
    const RECT view = v.view();
    const LONG viewWidth = view.right - view.left, viewHeight = view.bottom - view.top;
    // The smaller of the two ratios is the largest scale at which both sides still fit.
    const double scale = std::min(double(viewWidth) / width, double(viewHeight) / height);
    // The steps after this need a picture larger than the view; on a screen where it fitted at 1:1
    // there would be no shrinking to test.
    ASSERT_LT(scale, 1.0);
    // Rounded to the nearest percent: a scale of 0.574 is "Fit 57%", 0.576 is "Fit 58%".
    EXPECT_EQ(v.status(STATUS_PART_ZOOM), L"Fit " + std::to_wstring(int(scale * 100 + 0.5)) + L"%");
    const LONG shownWidth = LONG(width * scale + 0.5), shownHeight = LONG(height * scale + 0.5);
    const POINT origin{view.left + (viewWidth - shownWidth) / 2,
                       view.top + (viewHeight - shownHeight) / 2};
    // This capture is taken once and not retried, so the paint needs time to reach the screen.
    Sleep(300);
    const dialog_test::Capture shot = dialog_test::captureScreen(view);
    int wrong = 0;
    std::string first;
    for (int cy = 0; cy < height / kCell; ++cy)
        for (int cx = 0; cx < width / kCell; ++cx) {
            const int x = cx * kCell + kCell / 2, y = cy * kCell + kCell / 2;
            const std::uint8_t* p = shot.at(LONG(origin.x + x * scale) - view.left,
                                            LONG(origin.y + y * scale) - view.top);
            const Rgb want = cellColour(x, y);
            // Shrinking blends neighbours, which leave a cell's middle its own colour within
            // rounding.
            const bool close = std::abs(p[2] - want.r) <= 2 && std::abs(p[1] - want.g) <= 2 &&
                               std::abs(p[0] - want.b) <= 2;
            // The count goes up only for a wrong cell, and its old value of 0 picks out the first
            // one for the message.
            if (!close && wrong++ == 0)
                first = "cell (" + std::to_string(cx) + ", " + std::to_string(cy) + ") shows " +
                        describe({p[2], p[1], p[0]}) + ", not " + describe(want);
        }
    EXPECT_EQ(wrong, 0) << first;

    // Actual size: the top left of the picture at 1:1, then a page further down. The scroll
    // bars now take some of the view.
    v.command(ID_VIEW_ACTUAL);
    ASSERT_TRUE(waitUntil([&] { return v.status(STATUS_PART_ZOOM) == L"100%"; }, 10s));
    // Read again because the scroll bars have made the client area smaller; the earlier `view`
    // would give a page that is too long.
    const RECT scrolled = v.view();
    const LONG page = scrolled.bottom - scrolled.top;
    expectRows(v, {width, height}, 1, 0, std::min<int>(height, page), cellColour);
    expectScrollBarsAboveTheStatusBar(v, "viewer-actual.bmp");
    // Page Down moves a view's height, or as far as the picture goes.
    v.key(VK_NEXT);
    // With a page of 500, Page Down could go to 500, but the last full view starts at 900 - 500 =
    // 400, so rows 400 to 900 are expected. They are drawn from an origin moved up by the same
    // 400.
    const LONG down = std::min<LONG>(page, height - page);
    expectRows(v, {width, height}, 1, down, std::min<int>(height, down + page), cellColour,
               {0, down});

    // Double size, scrolled back to the top by the Home key.
    v.command(ID_VIEW_DOUBLE);
    ASSERT_TRUE(waitUntil([&] { return v.status(STATUS_PART_ZOOM) == L"200%"; }, 10s));
    // The view was scrolled down by the Page Down above, and the comparison below expects a scroll
    // of zero.
    v.key(VK_HOME);
    // At 2x each row takes two view lines, so half a page of rows fills the view; a last odd line
    // is left out.
    expectRows(v, {width, height}, 2, 0, page / 2, cellColour);
    expectScrollBarsAboveTheStatusBar(v, "viewer-double.bmp");
}

// How wide `text` is in the status bar's font, the non-client metrics' status font.
LONG statusTextWidth(const std::wstring& text) {
    NONCLIENTMETRICSW metrics{};
    // The size has to be filled in before the call, which goes by it to tell which form of the
    // structure it was given.
    metrics.cbSize = sizeof metrics;
    EXPECT_TRUE(SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0));
    HFONT font = CreateFontIndirectW(&metrics.lfStatusFont);
    HDC dc = GetDC(nullptr);
    const HGDIOBJ previous = SelectObject(dc, font);
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), int(text.size()), &size);
    // The old font goes back first, because a font still selected into a device context must not
    // be deleted.
    SelectObject(dc, previous);
    ReleaseDC(nullptr, dc);
    DeleteObject(font);
    return size.cx;
}

TEST(Viewer, GivesALongStatusRoomAndItsWholeTextInATooltip) {
    iff::Bytes cut = sample::file();
    // Half the file keeps the header, so the size is still known and shown, while the pixel data
    // stops before its last row.
    cut.resize(cut.size() / 2);
    const std::wstring path = writePicture(L"cut-status.iff", cut);
    RunningViewer v(quoted(path));
    ASSERT_TRUE(v.started());
    ASSERT_TRUE(v.waitForState(L"Damaged file: the pixel data ends before the last row"))
        << narrow(v.status(STATUS_PART_STATE));
    const std::wstring state = v.status(STATUS_PART_STATE);
    // The end of the message is looked for as well: it is the piece that a clipped text would
    // lose.
    EXPECT_NE(state.find(L"(IDP_ERR_READ)"), std::wstring::npos) << narrow(state);
    const std::wstring line = v.status(STATUS_PART_PICTURE);
    EXPECT_EQ(line.rfind(L"320 \u00D7 200", 0), 0u) << narrow(line);

    // However narrow the window, each part's tooltip holds its whole text.
    const RECT frame = windowRect(v.window());
    // The order of the widths matters: the window stays at the last one, 1000, and the checks of
    // the room for each part below rely on that.
    for (const LONG width : {LONG(360), LONG(1000)}) {
        SCOPED_TRACE(::testing::Message() << "window " << width << " wide");
        SetWindowPos(v.window(), nullptr, frame.left, frame.top, width, frame.bottom - frame.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        // The window belongs to another process, so the test waits until the new width is in force
        // before it asks for the tooltips.
        ASSERT_TRUE(
            waitUntil([&] { return windowRect(v.window()).right - frame.left == width; }, 10s));
        EXPECT_EQ(v.tip(STATUS_PART_STATE), state);
        EXPECT_EQ(v.tip(STATUS_PART_PICTURE), line);
    }
    // A window wide enough gives each text the room it needs, borders included.
    Sleep(300);
    saveShot(dialog_test::captureScreen(windowRect(v.window())), "viewer-damaged.bmp");
    // Listed from left to right, as the overlap check below compares each part with the one before
    // it.
    const struct {
        int part;
        std::wstring text;
    } parts[] = {{STATUS_PART_PICTURE, line},
                 {STATUS_PART_ZOOM, v.status(STATUS_PART_ZOOM)},
                 {STATUS_PART_STATE, state}};
    RECT previous{};
    for (const auto& p : parts) {
        SCOPED_TRACE(narrow(p.text));
        const RECT r = v.part(p.part);
        // The 6 extra pixels are for the part's borders and the space around the text.
        EXPECT_GE(r.right - r.left, statusTextWidth(p.text) + 6) << "the part clips its text";
        EXPECT_GE(r.left, previous.right) << "the parts overlap";
        previous = r;
    }
}

// The delay makes the decode slow enough to be caught halfway. Once Escape has been sent, the
// count in the status bar divides the picture: rows above it must show their colours, rows from it
// on the grey of kNotArrived.
TEST(Viewer, EscapeCancelsADecodeAndKeepsTheRowsDecoded) {
    const pictures::Picture p =
        pictures::make({"to cancel", false, 160, 100, 5, false, true, 0, 32});
    const std::wstring path = writePicture(L"cancel.iff", p.file);
    RunningViewer v(L"--delay 40 " + quoted(path));
    ASSERT_TRUE(v.started());
    ASSERT_TRUE(v.waitForState([](const std::wstring& s) { return rowsIn(s, kDecoding) >= 10; }))
        << narrow(v.status(STATUS_PART_STATE));
    v.key(VK_ESCAPE);
    ASSERT_TRUE(v.waitForState(kCancelled, 10s)) << narrow(v.status(STATUS_PART_STATE));
    const std::wstring state = v.status(STATUS_PART_STATE);
    const int rows = rowsIn(state, kCancelled);
    // At least the 10 rows seen before the key must still be there; fewer than 100 shows that the
    // decode was really cut short.
    EXPECT_GE(rows, 10);
    EXPECT_LT(rows, 100) << narrow(state);
    // Half a second leaves room for many more rows, so a decode still running behind the message
    // would change the text.
    Sleep(500);
    EXPECT_EQ(v.status(STATUS_PART_STATE), state) << "the decode went on";
    expectRows(v, {160, 100}, 2, 0, rows, colourOf(p));
    expectRows(
        v, {160, 100}, 2, rows, 100, [](int, int) { return kNotArrived; }, {0, 0},
        "viewer-cancelled.bmp");
}

TEST(Viewer, PaintsRowsAsTheBytesArrive) {
    const pictures::Picture p =
        pictures::make({"arriving", false, 160, 100, 6, false, true, iff::kCamgHam, 16});
    const std::wstring path = writePicture(L"arriving.iff", p.file);
    RunningViewer v(L"--feed 7 --delay 40 " + quoted(path));
    ASSERT_TRUE(v.started());
    // The upper bound leaves enough rows outstanding for the capture to be taken while some are
    // still missing.
    ASSERT_TRUE(v.waitForState([](const std::wstring& s) {
        const int rows = rowsIn(s, kArriving);
        return rows >= 10 && rows <= 60;
    })) << narrow(v.status(STATUS_PART_STATE));
    // The count is read on both sides of the capture, because rows go on arriving meanwhile. With
    // 20 before and 28 after, rows 0 to 19 must be painted and rows 29 to 99 must be grey; those
    // between may be either and are not checked.
    const int before = rowsIn(v.status(STATUS_PART_STATE), kArriving);
    // Gives the rows already counted the time to be painted before the capture.
    Sleep(300);
    const RECT view = v.view();
    const dialog_test::Capture shot = dialog_test::captureScreen(view);
    const int after = rowsIn(v.status(STATUS_PART_STATE), kArriving);
    // When the arriving is over, the state has another prefix and rowsIn gives -1, which is less
    // than `before`.
    ASSERT_GE(after, before) << "the rows were done before the picture was taken";
    saveShot(shot, "viewer-arriving.bmp");
    const POINT origin = pictureOrigin(view, {160, 100}, 2);
    const Comparison arrived = compareRows(shot, view, origin, 2, 160, 0, before, colourOf(p));
    EXPECT_EQ(arrived.wrong, 0) << arrived.first;
    const Comparison waiting = compareRows(shot, view, origin, 2, 160, after + 1, 100,
                                           [](int, int) { return kNotArrived; });
    EXPECT_GT(waiting.checked, 0);
    EXPECT_EQ(waiting.wrong, 0) << waiting.first;

    ASSERT_TRUE(v.waitForState(L"Decoded")) << narrow(v.status(STATUS_PART_STATE));
    expectRows(v, {160, 100}, 2, 0, 100, colourOf(p));
}

// "#32770" is the window class of the system's dialogs. Visibility and owner are tested too, so a
// dialog still being built, or one of the same title belonging to another window, gives null and
// the caller polls again.
HWND visibleDialog(const wchar_t* title, HWND owner) {
    HWND found = FindWindowW(L"#32770", title);
    return found != nullptr && IsWindowVisible(found) && GetWindow(found, GW_OWNER) == owner
               ? found
               : nullptr;
}

// The About box's placement rule, one axis: centre less half of one more than the size, kept
// on the screen.
LONG centredAxis(LONG low, LONG high, LONG span, LONG limit) {
    // An owner from 100 to 900 and a box 400 wide, passed as 401, give 500 - 200 = 300. On a
    // screen 600 wide the box would stick out, so it moves back to 199. A box larger than the
    // screen would come out negative and goes to 0.
    const LONG centred = (low + high) / 2 - span / 2;
    const LONG kept = std::min(centred, limit - span);
    return kept < 0 ? 0 : kept;
}

TEST(Viewer, HelpAboutShowsThePlugInsBoxCentredOverTheViewer) {
    const std::wstring path = writePicture(L"about.iff", sample::file());
    RunningViewer v(quoted(path));
    ASSERT_TRUE(v.started());
    ASSERT_TRUE(v.waitForState(L"Decoded"));
    v.command(ID_HELP_ABOUT);
    HWND about = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] { return (about = visibleDialog(L"About Quorvane", v.window())) != nullptr; }, 30s));
    // Measured once the box is active with its focus in it: visible comes a step before.
    EXPECT_TRUE(waitUntil(
        [&] {
            // Asks about the thread that owns the box, as the focus belongs to a thread and this
            // one is in another process.
            GUITHREADINFO info{};
            info.cbSize = sizeof info;
            return GetGUIThreadInfo(GetWindowThreadProcessId(about, nullptr), &info) &&
                   info.hwndFocus != nullptr && IsChild(about, info.hwndFocus);
        },
        30s));
    RECT box{}, owner{};
    GetWindowRect(about, &box);
    GetWindowRect(v.window(), &owner);
    // The metric is 0 where the system does not know it; then the size of the main screen is used
    // in place of the whole desktop's.
    const bool several = GetSystemMetrics(SM_CMONITORS) != 0;
    const LONG screenWidth = GetSystemMetrics(several ? SM_CXVIRTUALSCREEN : SM_CXSCREEN);
    const LONG screenHeight = GetSystemMetrics(several ? SM_CYVIRTUALSCREEN : SM_CYSCREEN);
    const LONG width = box.right - box.left, height = box.bottom - box.top;
    // One more than the width is passed, as the placement rule asks; with an odd width this moves
    // the expected edge by a pixel.
    EXPECT_EQ(box.left, centredAxis(owner.left, owner.right, width + 1, screenWidth));
    EXPECT_EQ(box.top, centredAxis(owner.top, owner.bottom, height + 1, screenHeight));
    EXPECT_FALSE(IsWindowEnabled(v.window())) << "the box is modal over the viewer";
    RECT both{};
    // The box may reach beyond the viewer's window, so the screenshot covers both.
    UnionRect(&both, &box, &owner);
    saveShot(dialog_test::captureScreen(both), "viewer-about.bmp");

    // Posted, not sent, so that the test does not wait inside the box's own handling of the
    // command; the waits below see it through.
    PostMessageW(about, WM_COMMAND, IDCANCEL, 0);
    EXPECT_TRUE(waitUntil([&] { return !IsWindow(about); }, 10s));
    EXPECT_TRUE(waitUntil([&] { return IsWindowEnabled(v.window()) != FALSE; }, 10s));
    EXPECT_EQ(v.status(STATUS_PART_STATE), L"Decoded");
}

// "1.0.0.26", from the version resource of iffview.exe.
std::wstring viewerVersion() {
    const std::wstring program = besideTests(L"iffview.exe");
    DWORD ignored = 0;
    // The size is 0 when the program is missing or has no version resource, and the empty block is
    // caught first below.
    std::vector<std::uint8_t> block(GetFileVersionInfoSizeW(program.c_str(), &ignored));
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    // The checks run in this order because each needs the one before. `fixed` points into `block`,
    // so it is good only as long as the block is.
    if (block.empty() ||
        !GetFileVersionInfoW(program.c_str(), 0, DWORD(block.size()), block.data()) ||
        !VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) ||
        length < sizeof *fixed)
        return L"(no version)";
    return std::to_wstring(HIWORD(fixed->dwProductVersionMS)) + L"." +
           std::to_wstring(LOWORD(fixed->dwProductVersionMS)) + L"." +
           std::to_wstring(HIWORD(fixed->dwProductVersionLS)) + L"." +
           std::to_wstring(LOWORD(fixed->dwProductVersionLS));
}

// The help names the product and its version first, and the plug-in in use.
void expectHelp(DWORD process, HWND owner) {
    // A fatal failure here returns from this helper alone; the calling test carries on with its
    // own steps.
    HWND help = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (help = windowOf(process, TEXT_WINDOW_CLASS)) != nullptr; },
                          kStartLimit));
    // Null for a help window opened from the command line, where there is no main window to own
    // it.
    EXPECT_EQ(GetWindow(help, GW_OWNER), owner);
    wchar_t title[64] = {};
    GetWindowTextW(help, title, 64);
    EXPECT_EQ(std::wstring(title), L"Quorvane Viewer Help");
    const std::wstring text = windowText(FindWindowExW(help, nullptr, L"EDIT", nullptr));
    // The comma after the version is part of the comparison, so a longer number that merely begins
    // the same does not match.
    EXPECT_EQ(text.rfind(L"Quorvane Viewer " + viewerVersion() + L", ", 0), 0u) << narrow(text);
    EXPECT_NE(text.find(L"Usage: iffview"), std::wstring::npos) << narrow(text);
    // The plug-in has to carry the same version as the viewer itself, on a line of its own.
    EXPECT_NE(text.find(L"\r\nPlug-in: Quorvane.dll " + viewerVersion() + L", "),
              std::wstring::npos)
        << narrow(text);
    PostMessageW(help, WM_CLOSE, 0, 0);
    EXPECT_TRUE(waitUntil([&] { return !IsWindow(help); }, 10s));
}

TEST(Viewer, HelpNamesTheProductItsVersionAndThePlugIn) {
    // Kept in a string that may be changed, since CreateProcessW is allowed to write into the
    // command line it is given.
    std::wstring line = L"\"" + besideTests(L"iffview.exe") + L"\" --help";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                               &startup, &process));
    CloseHandle(process.hThread);
    expectHelp(process.dwProcessId, nullptr);
    // Closing the help window must end the process, as --help has nothing else to show. The exit
    // code starts as 1, so a failed query cannot pass for success.
    EXPECT_EQ(WaitForSingleObject(process.hProcess, 10000), WAIT_OBJECT_0);
    DWORD code = 1;
    GetExitCodeProcess(process.hProcess, &code);
    EXPECT_EQ(code, 0u);
    CloseHandle(process.hProcess);

    // The same text again, now from the menu of a running viewer, which must then own the window.
    RunningViewer v(L"");
    ASSERT_TRUE(v.started());
    v.command(ID_HELP_VIEWER);
    expectHelp(v.processId(), v.window());
}

// A key typed into a window of the viewer's, as the keyboard delivers it to the focused control.
void typeKey(HWND window, WPARAM key) {
    // Bits 16 to 23 of the parameter hold the scan code and the low word the repeat count of 1.
    // Escape has scan code 1, so the press carries 0x00010001; the release adds the two top bits,
    // "was down" and "going up", for 0xC0010001.
    const LPARAM scan = LPARAM(MapVirtualKeyW(UINT(key), MAPVK_VK_TO_VSC)) << 16;
    // Posted so that the keys pass through the window's message loop, where a key can be acted on
    // before the control gets it.
    PostMessageW(window, WM_KEYDOWN, key, scan | 1);
    PostMessageW(window, WM_KEYUP, key, scan | LPARAM(0xC0000001u));
}

// F1 opens the viewer's help, not the plug-in's About box, and Escape typed into it closes it.
TEST(Viewer, F1OpensHelpAndEscapeClosesIt) {
    const std::wstring path = writePicture(L"help.iff", sample::file());
    RunningViewer v(quoted(path));
    ASSERT_TRUE(v.started());
    ASSERT_TRUE(v.waitForState(L"Decoded"));
    v.key(VK_F1);
    HWND help = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] { return (help = windowOf(v.processId(), TEXT_WINDOW_CLASS)) != nullptr; }, 30s));
    wchar_t title[64] = {};
    GetWindowTextW(help, title, 64);
    EXPECT_EQ(std::wstring(title), L"Quorvane Viewer Help");
    EXPECT_EQ(visibleDialog(L"About Quorvane", v.window()), nullptr);
    // Sent to the edit control, which fills the role of the focused window, and not to the help
    // window around it.
    typeKey(FindWindowExW(help, nullptr, L"EDIT", nullptr), VK_ESCAPE);
    EXPECT_TRUE(waitUntil([&] { return !IsWindow(help); }, 10s));
    // Escape must close the help alone: the viewer goes on running with its picture still decoded.
    EXPECT_FALSE(v.exited());
    EXPECT_EQ(v.status(STATUS_PART_STATE), L"Decoded");
}

// The text of the Properties window, which is closed again.
std::wstring propertiesShown(const RunningViewer& v) {
    // Properties opens in the same window class as the help and is found by that class, so no
    // other text window may be open when this is called.
    v.command(ID_FILE_PROPERTIES);
    HWND window = nullptr;
    if (!waitUntil([&] { return (window = windowOf(v.processId(), TEXT_WINDOW_CLASS)) != nullptr; },
                   30s))
        return L"(no Properties window)";
    const std::wstring text = windowText(FindWindowExW(window, nullptr, L"EDIT", nullptr));
    PostMessageW(window, WM_CLOSE, 0, 0);
    // The next call looks for the same class again and could find this window if it were still
    // closing.
    waitUntil([&] { return !IsWindow(window); }, 10s);
    return text;
}

// The status bar and Properties say what alpha the plug-in delivers, and whether pixels are
// being shown square.
TEST(Viewer, StatusAndPropertiesShowAlphaAndSquarePixels) {
    const maya::Image rgba = maya::image(5, 3, 4, 1, 11);
    // One case for each kind of alpha: none, straight from a mask plane, and premultiplied from a
    // Maya file.
    const struct {
        const wchar_t* name;
        iff::Bytes file;
        const wchar_t* line;  // the end of the picture's part of the status bar
        const wchar_t* alpha; // the Properties line
    } cases[] = {
        {L"sample.iff", sample::file(), L" \u00B7 no alpha", L"Alpha         none"},
        {L"mask-alpha.iff",
         pictures::make({"mask plane", false, 160, 100, 3, true, true, 0, 8}).file,
         L" \u00B7 straight alpha", L"Alpha         straight"},
        {L"maya-alpha.iff", maya::file(rgba, maya::tiling(2, 2, true)).bytes,
         L" \u00B7 premultiplied alpha", L"Alpha         premultiplied"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(narrow(c.name));
        RunningViewer v(quoted(writePicture(c.name, c.file)));
        ASSERT_TRUE(v.started());
        ASSERT_TRUE(v.waitForState(L"Decoded")) << narrow(v.status(STATUS_PART_STATE));
        const std::wstring line = v.status(STATUS_PART_PICTURE);
        const std::wstring end = c.line;
        // The length is compared first so that the subtraction cannot go below zero; it also asks
        // for some text in front of the alpha.
        EXPECT_TRUE(line.size() > end.size() &&
                    line.compare(line.size() - end.size(), end.size(), end) == 0)
            << narrow(line);
        const std::wstring shown = propertiesShown(v);
        // The line end is part of the search, so the line must stop right after the word.
        EXPECT_NE(shown.find(std::wstring(c.alpha) + L"\r\n"), std::wstring::npos) << narrow(shown);
        EXPECT_EQ(shown.find(L", shown square"), std::wstring::npos) << narrow(shown);
        // The text before the key is pressed is the measure for both presses: the first adds the
        // note about square pixels, the second must bring back exactly this text.
        const std::wstring zoom = v.status(STATUS_PART_ZOOM);
        EXPECT_EQ(zoom.find(L"square"), std::wstring::npos) << narrow(zoom);

        v.key('S');
        EXPECT_TRUE(waitUntil(
            [&] { return v.status(STATUS_PART_ZOOM) == zoom + L" \u00B7 square pixels"; }, 10s))
            << narrow(v.status(STATUS_PART_ZOOM));
        EXPECT_NE(propertiesShown(v).find(L", shown square"), std::wstring::npos);
        v.key('S');
        EXPECT_TRUE(waitUntil([&] { return v.status(STATUS_PART_ZOOM) == zoom; }, 10s));
    }
}

TEST(Viewer, OpensFromTheFileMenuAndFromDrops) {
    const pictures::Picture chunky =
        pictures::make({"dropped", true, 160, 100, 8, false, true, 0, 256});
    const std::wstring first = writePicture(L"opened.iff", sample::file());
    const std::wstring second = writePicture(L"dropped.iff", chunky.file);
    iff::Bytes cut = sample::file();
    cut.resize(cut.size() / 2);
    const std::wstring damaged = writePicture(L"cut.iff", cut);
    // The signature of a GIF and two more bytes. There is no BMHD in it, so writePicture leaves it
    // as it is.
    const std::wstring notIff =
        writePicture(L"not-iff.iff", iff::Bytes{'G', 'I', 'F', '8', '9', 'a', 0, 0});

    // Started without a picture; the same viewer then takes all four files in turn, so each step
    // also shows that the one before leaves nothing behind.
    RunningViewer v(L"");
    ASSERT_TRUE(v.started());
    v.command(ID_FILE_OPEN);
    HWND dialog = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] { return (dialog = visibleDialog(L"Open Picture", v.window())) != nullptr; }, 30s));
    // The file name box: cmb13 in the Explorer-style template, edt1 in the older one.
    HWND name = GetDlgItem(dialog, 0x47C);
    if (name == nullptr)
        name = GetDlgItem(dialog, 0x480);
    ASSERT_NE(name, nullptr);
    // The system carries the text of this message over to the other process. Sending waits until
    // the box has it, so the OK that follows finds the name in place.
    SendMessageW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(first.c_str()));
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
    ASSERT_TRUE(v.waitForState(L"Decoded")) << narrow(v.status(STATUS_PART_STATE));
    EXPECT_EQ(v.status(STATUS_PART_PICTURE).rfind(L"320 \u00D7 200 \u00B7 ILBM", 0), 0u);
    expectRows(v, {sample::kWidth, sample::kHeight}, 2, 0, sample::kHeight, sampleColour);

    ASSERT_TRUE(v.drop(second));
    // The state still reads "Decoded" from the picture before, so waiting for that alone could
    // succeed too early. The picture's own text has to change to PBM first.
    ASSERT_TRUE(waitUntil(
        [&] { return v.status(STATUS_PART_PICTURE).find(L"PBM") != std::wstring::npos; }, 30s));
    ASSERT_TRUE(v.waitForState(L"Decoded"));
    expectRows(v, {160, 100}, 2, 0, 100, colourOf(chunky));

    ASSERT_TRUE(v.drop(damaged));
    // Both ends of the message are tested on one and the same text, so the whole of it must be
    // there at once.
    EXPECT_TRUE(v.waitForState([](const std::wstring& s) {
        return s.rfind(L"Damaged file: the pixel data ends before the last row", 0) == 0 &&
               s.find(L"(IDP_ERR_READ)") != std::wstring::npos;
    })) << narrow(v.status(STATUS_PART_STATE));

    ASSERT_TRUE(v.drop(notIff));
    EXPECT_TRUE(v.waitForState(L"Not an IFF file: it is a GIF picture"))
        << narrow(v.status(STATUS_PART_STATE));
    // With no picture recognised, the part must be empty and not keep the size of the file before.
    EXPECT_EQ(v.status(STATUS_PART_PICTURE), L"");
}

} // namespace
