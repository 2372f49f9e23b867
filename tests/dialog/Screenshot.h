// Pictures of the screen: a 24-bit capture of a rectangle, saved as a BMP file.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace dialog_test {

// Where the dialog's picture goes; empty when none is asked for.
inline std::string screenshotPath;

// Bottom-up rows of blue, green, red, each padded to a multiple of four bytes.
struct Capture {
    LONG width = 0;
    LONG height = 0;
    std::vector<std::uint8_t> pixels;

    // For a width of 5, 15 bytes of colour become (15 + 3) / 4 * 4 = 16.
    std::size_t stride() const { return std::size_t(width * 3 + 3) / 4 * 4; }
    // The top row is stored last: with a height of 10, yFromTop 0 selects stored row 9.
    // Coordinates are not checked here, so callers must stay inside the picture.
    const std::uint8_t* at(LONG x, LONG yFromTop) const {
        return pixels.data() + std::size_t(height - 1 - yFromTop) * stride() + std::size_t(x) * 3;
    }
};

// Copies a screen rectangle into memory the caller owns. An empty pixels vector means no picture,
// whether the area was empty or the bitmap could not be created; in the second case width and
// height are still set.
inline Capture captureScreen(const RECT& area) {
    Capture shot;
    shot.width = area.right - area.left;
    shot.height = area.bottom - area.top;
    if (shot.width <= 0 || shot.height <= 0)
        return {};
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = shot.width;
    // A positive height asks for bottom-up rows, the order that at() assumes and saveBmp writes
    // out unchanged.
    info.bmiHeader.biHeight = shot.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap != nullptr) {
        const HGDIOBJ previous = SelectObject(memory, bitmap);
        // CAPTUREBLT brings in layered windows lying over the area as well.
        BitBlt(memory, 0, 0, shot.width, shot.height, screen, area.left, area.top,
               SRCCOPY | CAPTUREBLT);
        // GDI may batch drawing calls; the copy must be finished before the bits are read
        // directly.
        GdiFlush();
        const auto* first = static_cast<const std::uint8_t*>(bits);
        shot.pixels.assign(first, first + shot.stride() * std::size_t(shot.height));
        // A bitmap cannot be deleted while selected, and deleting it frees the bits, so the pixels
        // are copied out first.
        SelectObject(memory, previous);
        DeleteObject(bitmap);
    }
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return shot;
}

// Strongly red and strongly blue pixels inside `part`, a screen rectangle within `area`.
struct IconColours {
    int red = 0;
    int blue = 0;
};

// The area must be the one the shot was taken from, since it turns screen coordinates into picture
// ones. Pixels of the part that fall outside the shot are skipped.
inline IconColours iconColours(const Capture& shot, const RECT& area, const RECT& part) {
    IconColours found;
    if (shot.pixels.empty())
        return found;
    for (LONG y = part.top; y < part.bottom; ++y) {
        for (LONG x = part.left; x < part.right; ++x) {
            if (x < area.left || y < area.top || x - area.left >= shot.width ||
                y - area.top >= shot.height)
                continue;
            const std::uint8_t* p = shot.at(x - area.left, y - area.top);
            // Each comparison adds 1 or 0; p holds blue, green, red in that order.
            found.red += p[2] > 180 && p[1] < 90 && p[0] < 90;
            found.blue += p[0] > 180 && p[1] < 140 && p[2] < 90;
        }
    }
    return found;
}

// Appends the lowest byte first, as BMP fields require: the value 54 in 4 bytes becomes 36 00 00
// 00 in hexadecimal.
inline void put(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(std::uint8_t(value >> (8 * i)));
}

// Writes the capture as a 24-bit BMP file, making its folder first.
inline bool saveBmp(const Capture& shot, const std::string& path) {
    if (shot.pixels.empty())
        return false;
    const std::size_t slash = path.find_last_of("/\\");
    if (slash != std::string::npos)
        CreateDirectoryA(path.substr(0, slash).c_str(), nullptr);
    const std::uint32_t headers = 14 + 40;
    std::vector<std::uint8_t> file;
    file.push_back('B');
    file.push_back('M');
    put(file, headers + std::uint32_t(shot.pixels.size()), 4);
    put(file, 0, 4);
    put(file, headers, 4);
    put(file, 40, 4);
    put(file, std::uint32_t(shot.width), 4);
    put(file, std::uint32_t(shot.height), 4);
    put(file, 1, 2);
    put(file, 24, 2);
    put(file, BI_RGB, 4);
    put(file, std::uint32_t(shot.pixels.size()), 4);
    put(file, 2835, 4); // 72 dots per inch
    put(file, 2835, 4);
    put(file, 0, 4);
    put(file, 0, 4);
    file.insert(file.end(), shot.pixels.begin(), shot.pixels.end());
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr)
        return false;
    const bool written = std::fwrite(file.data(), 1, file.size(), out) == file.size();
    // fclose comes first in the expression so that the file is closed even after a short write; it
    // also reports errors from flushing buffered data.
    return std::fclose(out) == 0 && written;
}

} // namespace dialog_test
