// iffview's moving pictures under Wine and Xvfb: an animation stepped with the keys, its status
// bar naming the frame, the loop's repeated frames left out, playing on by itself (also as the
// bytes arrive); and a still picture's colour range cycling on the screen until Tab stops it.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cwchar>
#include <set>
#include <string>
#include <vector>

#include "support/AnimBuilder.h"
#include "viewer/ViewerSupport.h"

namespace {

using namespace viewer_test;

constexpr int kWidth = 160; // low resolution: shown at twice its size
constexpr int kHeight = 100;
constexpr int kBand = 20;
const std::wstring kPaused = L" \u00B7 paused";

std::wstring writeFile(const std::wstring& name, const iff::Bytes& bytes) {
    CreateDirectoryW(L"viewer-work", nullptr);
    wchar_t path[MAX_PATH] = {};
    GetFullPathNameW((L"viewer-work\\" + name).c_str(), MAX_PATH, path, nullptr);
    HANDLE file =
        CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    const bool ok = file != INVALID_HANDLE_VALUE &&
                    WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr) &&
                    written == bytes.size();
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
    EXPECT_TRUE(ok) << "cannot write the test picture";
    return L"\"" + std::wstring(path) + L"\"";
}

// Square pixels, so that the picture shows at exactly twice its size.
iff::Bytes squarePixels(iff::Bytes file) {
    const char id[] = "BMHD";
    const auto at = std::search(file.begin(), file.end(), id, id + 4);
    if (file.end() - at >= 28)
        at[8 + 14] = at[8 + 15] = 1;
    return file;
}

std::string narrow(const std::wstring& text) {
    std::string out;
    for (const wchar_t c : text)
        out += c < 0x80 ? char(c) : '?';
    return out;
}

const std::vector<iff::Rgb> kColours = {{0, 0, 0}, {255, 0, 0}, {0, 200, 0}, {0, 0, 255}};

// Frame k: bands of 20 pixels, band b in colour (b + k) mod 4.
std::uint32_t frameValue(int k, int x) { return std::uint32_t((x / kBand + k) % 4); }

anim::Planes framePlanes(int k) {
    std::vector<std::uint32_t> values;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            values.push_back(frameValue(k, x));
    return anim::Planes::fromValues(kWidth, kHeight, 2, values);
}

// Four frames, then the first two again: a loop of four; `chunks` in the first frame.
iff::Bytes loopingAnimation(const iff::Bytes& chunks = {}) {
    anim::Animation a;
    a.colours = kColours;
    a.firstChunks = chunks;
    for (const int k : {0, 1, 2, 3, 0, 1}) {
        anim::Frame f;
        f.picture = framePlanes(k);
        f.header.reltime = 6;
        a.frames.push_back(f);
    }
    return squarePixels(anim::write(a));
}

// The picture's top left on the screen, centred in the view at twice its size.
POINT origin(const RECT& view) {
    return {view.left + (view.right - view.left - 2 * kWidth) / 2,
            view.top + (view.bottom - view.top - 2 * kHeight) / 2};
}

void expectFrame(const RunningViewer& v, int k, const char* screenshot) {
    const RECT view = v.view();
    dialog_test::Capture shot;
    Comparison seen;
    const PictureColour colour = [k](int x, int) {
        const iff::Rgb c = kColours[frameValue(k, x)];
        return Rgb{c.r, c.g, c.b};
    };
    waitUntil(
        [&] {
            shot = dialog_test::captureScreen(view);
            seen = compareRows(shot, view, origin(view), 2, kWidth, 0, kHeight, colour);
            return seen.checked > 0 && seen.wrong == 0;
        },
        5s);
    // The whole window, so that the status bar's frame shows beside the frame.
    RECT window{};
    GetWindowRect(v.window(), &window);
    if (screenshot != nullptr)
        saveShot(dialog_test::captureScreen(window), screenshot);
    EXPECT_GT(seen.checked, 0);
    EXPECT_EQ(seen.wrong, 0) << "frame " << k << ": " << seen.wrong << " of " << seen.checked
                             << " pixels wrong, first " << seen.first;
}

// The frame number the state names, or 0.
int frameIn(const std::wstring& state) {
    const std::wstring prefix = L"frame ";
    return state.rfind(prefix, 0) == 0
               ? int(std::wcstol(state.c_str() + prefix.size(), nullptr, 10))
               : 0;
}

// Frames seen playing within a few seconds.
std::set<int> framesPlayed(const RunningViewer& v) {
    std::set<int> seen;
    waitUntil(
        [&] {
            if (const int frame = frameIn(v.status(STATUS_PART_STATE)); frame > 0)
                seen.insert(frame);
            return seen.size() >= 4;
        },
        10s);
    return seen;
}

TEST(Playback, StepsAnAnimationsFramesWithTheKeysAndLoopsWithoutTheRepeatedFrames) {
    RunningViewer v(writeFile(L"loop.anim", loopingAnimation()));
    ASSERT_TRUE(v.started());
    ASSERT_TRUE(v.waitForState(L"frame ")) << narrow(v.status(STATUS_PART_STATE));
    EXPECT_EQ(v.status(STATUS_PART_ZOOM), L"Fit 200%");

    v.key(VK_SPACE);
    ASSERT_TRUE(v.waitForState([](const std::wstring& s) {
        return s.size() > kPaused.size() && s.substr(s.size() - kPaused.size()) == kPaused;
    })) << narrow(v.status(STATUS_PART_STATE));
    v.key(VK_HOME);
    ASSERT_TRUE(v.waitForState(L"frame 1 of 4" + kPaused)) << narrow(v.status(STATUS_PART_STATE));
    expectFrame(v, 0, "viewer-anim-1.bmp");
    v.key(VK_RIGHT);
    ASSERT_TRUE(v.waitForState(L"frame 2 of 4" + kPaused)) << narrow(v.status(STATUS_PART_STATE));
    expectFrame(v, 1, "viewer-anim-2.bmp");
    v.key(VK_RIGHT);
    ASSERT_TRUE(v.waitForState(L"frame 3 of 4" + kPaused)) << narrow(v.status(STATUS_PART_STATE));
    expectFrame(v, 2, "viewer-anim-3.bmp");
    // Past the last frame of the loop comes the first, not the file's copies of the first two.
    v.key(VK_RIGHT);
    v.key(VK_RIGHT);
    ASSERT_TRUE(v.waitForState(L"frame 1 of 4" + kPaused)) << narrow(v.status(STATUS_PART_STATE));
    expectFrame(v, 0, nullptr);
    v.key(VK_LEFT);
    ASSERT_TRUE(v.waitForState(L"frame 4 of 4" + kPaused)) << narrow(v.status(STATUS_PART_STATE));
    expectFrame(v, 3, nullptr);

    v.key(VK_SPACE);
    EXPECT_EQ(framesPlayed(v), (std::set<int>{1, 2, 3, 4}));
}

TEST(Playback, AnAnimationsColourRangesCycleOnlyWhenAskedFor) {
    const iff::Bytes crng = iff::chunk(
        "CRNG", iff::cat({iff::be16(0), iff::be16(16384), iff::be16(1), iff::Bytes{1, 3}}));
    RunningViewer v(writeFile(L"ranges.anim", loopingAnimation(crng)));
    ASSERT_TRUE(v.started());
    ASSERT_TRUE(v.waitForState(L"frame ")) << narrow(v.status(STATUS_PART_STATE));
    const std::wstring cycling = L" · cycling colours";
    EXPECT_EQ(v.status(STATUS_PART_STATE).find(cycling), std::wstring::npos);
    v.key(VK_TAB);
    EXPECT_TRUE(v.waitForState([&](const std::wstring& s) {
        return s.size() > cycling.size() && s.substr(s.size() - cycling.size()) == cycling;
    })) << narrow(v.status(STATUS_PART_STATE));
}

// A solid picture of `colour` (register 1 of two).
iff::Bytes solidPicture(int width, int height, const iff::Rgb& colour) {
    const std::vector<std::uint32_t> values(std::size_t(width * height), 1);
    return iff::form("ILBM", {iff::bmhd(unsigned(width), unsigned(height), 1, 0, 1),
                              iff::cmap({{0, 0, 0}, colour}),
                              iff::body(iff::planarRows(width, height, 1, values), true)});
}

// The colour at the middle of the view.
Rgb middleColour(const RunningViewer& v) {
    const RECT view = v.view();
    const dialog_test::Capture shot = dialog_test::captureScreen(view);
    const std::uint8_t* p = shot.at((view.right - view.left) / 2, (view.bottom - view.top) / 2);
    return {p[2], p[1], p[0]};
}

TEST(Playback, StepsThroughTheDifferentlySizedPicturesOfAList) {
    const iff::Bytes list = iff::group(
        "CAT ", "ILBM", {solidPicture(160, 100, {250, 0, 0}), solidPicture(64, 48, {0, 0, 250})});
    RunningViewer v(writeFile(L"list.iff", squarePixels(list)));
    ASSERT_TRUE(v.started());
    // No delays: nothing plays until a key asks.
    ASSERT_TRUE(v.waitForState(L"frame 1 of 2" + kPaused)) << narrow(v.status(STATUS_PART_STATE));
    EXPECT_TRUE(waitUntil([&] { return middleColour(v) == Rgb{250, 0, 0}; }, 5s));
    v.key(VK_RIGHT);
    ASSERT_TRUE(v.waitForState(L"frame 2 of 2" + kPaused)) << narrow(v.status(STATUS_PART_STATE));
    EXPECT_TRUE(waitUntil([&] { return middleColour(v) == Rgb{0, 0, 250}; }, 5s));
    Sleep(300);
    EXPECT_EQ(v.status(STATUS_PART_STATE), L"frame 2 of 2" + kPaused);
}

TEST(Playback, PlaysTheFramesAsTheBytesArrive) {
    RunningViewer v(L"--feed 97 " + writeFile(L"arriving.anim", loopingAnimation()));
    ASSERT_TRUE(v.started());
    ASSERT_TRUE(v.waitForState(L"frame ")) << narrow(v.status(STATUS_PART_STATE));
    EXPECT_EQ(framesPlayed(v), (std::set<int>{1, 2, 3, 4}));
}

// Eight bands of registers 0-7; registers 1-4 cycle at 7.5 steps a second.
const std::vector<iff::Rgb> kCycled = {{10, 10, 10},  {250, 0, 0},    {0, 250, 0},
                                       {0, 0, 250},   {250, 250, 0},  {0, 250, 250},
                                       {250, 0, 250}, {250, 250, 250}};

iff::Bytes cyclingPicture() {
    std::vector<std::uint32_t> values;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            values.push_back(std::uint32_t(x / kBand));
    const iff::Bytes crng = iff::chunk(
        "CRNG", iff::cat({iff::be16(0), iff::be16(2048), iff::be16(1), iff::Bytes{1, 4}}));
    return squarePixels(
        iff::form("ILBM", {iff::bmhd(kWidth, kHeight, 3, 0, 1), iff::cmap(kCycled), crng,
                           iff::body(iff::planarRows(kWidth, kHeight, 3, values), true)}));
}

// The colour of each band's middle, as an index into kCycled, -1 for none of them.
std::vector<int> bandColours(const dialog_test::Capture& shot, const RECT& view) {
    const POINT at = origin(view);
    std::vector<int> bands;
    for (int b = 0; b < kWidth / kBand; ++b) {
        const std::uint8_t* p =
            shot.at(at.x - view.left + 2 * (b * kBand + kBand / 2), at.y - view.top + kHeight);
        int found = -1;
        for (std::size_t i = 0; i < kCycled.size(); ++i)
            if (kCycled[i].r == p[2] && kCycled[i].g == p[1] && kCycled[i].b == p[0])
                found = int(i);
        bands.push_back(found);
    }
    return bands;
}

TEST(Playback, CyclesAStillPicturesColourRangeUntilTabStopsIt) {
    RunningViewer v(writeFile(L"cycling.iff", cyclingPicture()));
    ASSERT_TRUE(v.started());
    ASSERT_TRUE(v.waitForState(L"Decoded \u00B7 cycling colours"))
        << narrow(v.status(STATUS_PART_STATE));
    std::set<std::vector<int>> seen;
    int wrong = 0;
    waitUntil(
        [&] {
            // The view is looked for each time: the window may still be taking its size.
            const RECT view = v.view();
            const dialog_test::Capture shot = dialog_test::captureScreen(view);
            const std::vector<int> bands = bandColours(shot, view);
            if (std::find(bands.begin(), bands.end(), -1) != bands.end())
                return false;
            // Registers outside the range keep their colours; those inside show a rotation.
            const int shift = bands[1] - 1;
            bool rotated = bands[0] == 0 && bands[5] == 5 && bands[6] == 6 && bands[7] == 7;
            for (int r = 1; r <= 4; ++r)
                rotated = rotated && bands[std::size_t(r)] == 1 + (r - 1 + shift) % 4;
            wrong += rotated ? 0 : 1;
            seen.insert(bands);
            if (seen.size() == 2)
                saveShot(shot, "viewer-cycle.bmp");
            return seen.size() >= 3;
        },
        10s);
    EXPECT_EQ(wrong, 0) << "the picture showed colours no rotation of the range gives";
    EXPECT_GE(seen.size(), 3u) << "the range does not cycle on the screen";

    v.key(VK_TAB);
    ASSERT_TRUE(v.waitForState([](const std::wstring& s) { return s == L"Decoded"; }))
        << narrow(v.status(STATUS_PART_STATE));
    // Stopped, the picture shows its own colours again.
    const RECT view = v.view();
    const std::vector<int> still = {0, 1, 2, 3, 4, 5, 6, 7};
    EXPECT_TRUE(waitUntil(
        [&] { return bandColours(dialog_test::captureScreen(view), view) == still; }, 5s));
    Sleep(300);
    EXPECT_EQ(bandColours(dialog_test::captureScreen(view), view), still);
}

} // namespace
