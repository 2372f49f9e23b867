// What the About box tests share: the loaded DLL and a bounds-checked reader of resource bytes.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace dialog_test {

using Bytes = std::vector<std::uint8_t>;

// The DLL from the build tree, loaded once for the whole run.
inline HMODULE plugIn() {
    static HMODULE module = LoadLibraryA("Quorvane.dll");
    return module;
}

struct NameOrOrdinal {
    bool isOrdinal = false;
    std::uint16_t ordinal = 0;
    std::wstring text;
};

// Little-endian fields read one after another; a read past the end yields 0 and sets overrun.
struct Reader {
    const Bytes& bytes;
    std::size_t pos = 0;
    bool overrun = false;

    std::uint32_t number(std::size_t width) {
        if (width > bytes.size() - pos) {
            overrun = true;
            pos = bytes.size();
            return 0;
        }
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < width; ++i)
            value |= std::uint32_t(bytes[pos + i]) << (8 * i);
        pos += width;
        return value;
    }
    std::uint16_t u16() { return std::uint16_t(number(2)); }
    std::uint32_t u32() { return number(4); }
    std::int16_t i16() { return std::int16_t(u16()); }

    // A NUL-terminated UTF-16 text, starting with `first` when that was already read.
    std::wstring text(std::uint16_t first) {
        std::wstring result;
        for (std::uint16_t c = first; c != 0 && !overrun; c = u16())
            result += wchar_t(c);
        return result;
    }
    std::wstring text() { return text(u16()); }

    // 0xFFFF and an ordinal, or a text (empty when the first unit is 0).
    NameOrOrdinal nameOrOrdinal() {
        NameOrOrdinal result;
        const std::uint16_t first = u16();
        if (first == 0xFFFF) {
            result.isOrdinal = true;
            result.ordinal = u16();
        } else {
            result.text = text(first);
        }
        return result;
    }

    void alignTo4() {
        const std::size_t aligned = (pos + 3) & ~std::size_t(3);
        pos = aligned < bytes.size() ? aligned : bytes.size();
    }
};

} // namespace dialog_test
