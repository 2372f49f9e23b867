// The About box's resources as the built DLL holds them, read by hand from the raw bytes: the
// dialog template, the icon group and its images, the version block and the string table.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dialog/DialogSupport.h"

namespace {

using dialog_test::Bytes;
using dialog_test::plugIn;
using dialog_test::Reader;

constexpr WORD kUsEnglish = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);

// Copies one resource of the loaded DLL, asked for by type and ordinal. One that is not found or
// cannot be locked gives an empty vector, which the size checks in the tests turn into a failure.
Bytes resource(LPCSTR type, WORD name) {
    HRSRC found = FindResourceExA(plugIn(), type, MAKEINTRESOURCEA(name), kUsEnglish);
    if (found == nullptr)
        return {};
    HGLOBAL loaded = LoadResource(plugIn(), found);
    const auto* data = static_cast<const std::uint8_t*>(LockResource(loaded));
    if (data == nullptr)
        return {};
    return Bytes(data, data + SizeofResource(plugIn(), found));
}

// The fields stand in the order the template stores them, less the extended style and the creation
// data, which the test expects to be 0 for every control.
struct ExpectedControl {
    std::uint32_t style;
    std::int16_t x, y, cx, cy;
    std::uint16_t id;
    std::uint16_t classAtom;
    const wchar_t* text; // null: the title is the icon's ordinal
};

constexpr std::uint16_t kButtonAtom = 0x0080;
constexpr std::uint16_t kStaticAtom = 0x0082;
constexpr std::uint32_t kShown = WS_CHILD | WS_VISIBLE;

// In the template's own order, since the test reads control after control. The id 0xFFFF is -1 in
// 16 bits, shared by the four controls other than the OK button.
const ExpectedControl kControls[] = {
    {kShown | BS_DEFPUSHBUTTON | WS_TABSTOP, 38, 93, 50, 14, 1, kButtonAtom, L"OK"},
    {kShown | SS_CENTER | WS_GROUP, 27, 72, 72, 8, 0xFFFF, kStaticAtom, L"\u00A9 2026 Quorvane"},
    {kShown | BS_GROUPBOX, 10, 8, 108, 78, 0xFFFF, kButtonAtom, L"IFF Image Decoding Plug-in"},
    {kShown | SS_LEFT | WS_GROUP, 44, 19, 36, 8, 0xFFFF, kStaticAtom, L"Version 1.0"},
    {kShown | SS_ICON, 53, 39, 20, 20, 0xFFFF, kStaticAtom, nullptr},
};

// Reads the template front to back with one cursor, so a text of the wrong length also shifts all
// that follows it: the first failure reported is the one to look at.
TEST(AboutResources, DialogTemplateFieldByField) {
    const Bytes bytes = resource(RT_DIALOG, 101);
    ASSERT_FALSE(bytes.empty());
    Reader in{bytes};
    EXPECT_EQ(in.u32(),
              std::uint32_t(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT));
    EXPECT_EQ(in.u32(), 0u); // extended style
    // Fatal, because the loop below reads exactly the five controls of kControls, whatever the
    // template holds.
    ASSERT_EQ(in.u16(), 5u);
    EXPECT_EQ(in.i16(), 0);
    EXPECT_EQ(in.i16(), 0);
    EXPECT_EQ(in.i16(), 127);
    EXPECT_EQ(in.i16(), 113);
    const auto menu = in.nameOrOrdinal();
    EXPECT_FALSE(menu.isOrdinal);
    EXPECT_EQ(menu.text, L"");
    const auto windowClass = in.nameOrOrdinal();
    EXPECT_FALSE(windowClass.isOrdinal);
    EXPECT_EQ(windowClass.text, L"");
    EXPECT_EQ(in.text(), L"About Quorvane");
    // DS_SETFONT in the style is what puts a point size and a typeface name after the title.
    EXPECT_EQ(in.u16(), 8u);
    EXPECT_EQ(in.text(), L"MS Sans Serif");

    for (const ExpectedControl& want : kControls) {
        SCOPED_TRACE(::testing::Message() << "control at " << want.x << ", " << want.y);
        // Controls start on multiples of 4, counted from the first byte of the template. The
        // header takes 18 bytes, then 2 for the menu, 2 for the class, 30 for the title, 2 for the
        // point size and 28 for the typeface: 82, so the first control lies at 84.
        in.alignTo4();
        EXPECT_EQ(in.u32(), want.style);
        EXPECT_EQ(in.u32(), 0u);
        EXPECT_EQ(in.i16(), want.x);
        EXPECT_EQ(in.i16(), want.y);
        EXPECT_EQ(in.i16(), want.cx);
        EXPECT_EQ(in.i16(), want.cy);
        EXPECT_EQ(in.u16(), want.id);
        const auto controlClass = in.nameOrOrdinal();
        EXPECT_TRUE(controlClass.isOrdinal);
        EXPECT_EQ(controlClass.ordinal, want.classAtom);
        const auto title = in.nameOrOrdinal();
        if (want.text != nullptr) {
            EXPECT_FALSE(title.isOrdinal);
            EXPECT_EQ(title.text, want.text);
        } else {
            EXPECT_TRUE(title.isOrdinal);
            EXPECT_EQ(title.ordinal, 101u);
        }
        EXPECT_EQ(in.u16(), 0u); // no creation data
    }
    // A read past the end answers 0, which would satisfy the checks for 0 above; this flag catches
    // a template cut short.
    EXPECT_FALSE(in.overrun);
    EXPECT_LE(bytes.size() - in.pos, 3u); // nothing after the last control but padding
}

struct ExpectedIcon {
    std::uint8_t size;
    std::uint8_t colourCount; // 0 stands for 256 and more
    std::uint16_t bits;
};

const ExpectedIcon kIcons[] = {{32, 16, 4}, {16, 16, 4}, {32, 0, 8}};

// One RT_ICON image: a header with twice the height, a full palette, the colour bits and an
// AND mask whose transparent corner and opaque centre show the picture is masked.
void checkIconImage(const Bytes& image, const ExpectedIcon& want) {
    const std::size_t side = want.size;
    // Four bytes a palette entry, 2^bits entries: 64 bytes at 4 bits, 1024 at 8.
    const std::size_t paletteBytes = std::size_t(4) << want.bits;
    // Rows are padded to whole 32-bit words: 16 pixels of 4 bits make 64 bits, (64 + 31) / 32 = 2
    // words, so 8 bytes a row and 128 for 16 rows. The mask, at one bit a pixel, takes 4 bytes a
    // row for both sizes.
    const std::size_t colourBytes = (side * want.bits + 31) / 32 * 4 * side;
    const std::size_t maskStride = (side + 31) / 32 * 4;
    // Guards the lambda below, which indexes the image without a check. A failure leaves this
    // function alone; the caller's loop goes on to the next icon.
    ASSERT_GE(image.size(), 40 + paletteBytes + colourBytes + maskStride * side);
    Reader in{image};
    EXPECT_EQ(in.u32(), 40u);
    EXPECT_EQ(std::int32_t(in.u32()), std::int32_t(side));
    EXPECT_EQ(std::int32_t(in.u32()), std::int32_t(2 * side));
    EXPECT_EQ(in.u16(), 1u);
    EXPECT_EQ(in.u16(), want.bits);
    EXPECT_EQ(in.u32(), std::uint32_t(BI_RGB));

    const std::size_t mask = 40 + paletteBytes + colourBytes;
    const auto transparent = [&](std::size_t x, std::size_t yFromTop) {
        // Rows are stored bottom first and the leftmost pixel is the highest bit of its byte. The
        // centre of a 32-pixel icon, (16, 16), is thus row 15, byte 2, bit 7.
        const std::size_t row = side - 1 - yFromTop;
        return (image[mask + row * maskStride + x / 8] >> (7 - x % 8) & 1) != 0;
    };
    EXPECT_TRUE(transparent(0, 0));
    EXPECT_FALSE(transparent(side / 2, side / 2));
}

TEST(AboutResources, IconGroupHoldsThreeMaskedImages) {
    const Bytes group = resource(RT_GROUP_ICON, 101);
    ASSERT_FALSE(group.empty());
    Reader in{group};
    EXPECT_EQ(in.u16(), 0u);
    EXPECT_EQ(in.u16(), 1u);
    ASSERT_EQ(in.u16(), 3u);
    for (const ExpectedIcon& want : kIcons) {
        SCOPED_TRACE(::testing::Message() << int(want.size) << " px, " << want.bits << " bits");
        EXPECT_EQ(in.number(1), want.size);
        EXPECT_EQ(in.number(1), want.size);
        EXPECT_EQ(in.number(1), want.colourCount);
        EXPECT_EQ(in.number(1), 0u);
        EXPECT_EQ(in.u16(), 1u);
        EXPECT_EQ(in.u16(), want.bits);
        const std::uint32_t imageSize = in.u32();
        // The directory entry ends with the ordinal of its RT_ICON resource, so the size has to be
        // read before it.
        const Bytes image = resource(RT_ICON, in.u16());
        EXPECT_EQ(image.size(), imageSize);
        checkIconImage(image, want);
    }
    EXPECT_FALSE(in.overrun);
}

// The version resource, read from the DLL by file name. Pointers answered by `value` lead into
// block_, so they hold only as long as this object, and queries need loaded() to be true first.
class VersionBlock {
  public:
    VersionBlock() {
        DWORD ignored = 0;
        const DWORD size = GetFileVersionInfoSizeA("Quorvane.dll", &ignored);
        block_.resize(size);
        if (size == 0 || !GetFileVersionInfoA("Quorvane.dll", 0, size, block_.data()))
            block_.clear();
    }
    bool loaded() const { return !block_.empty(); }

    const void* value(const std::string& path, UINT& length) {
        void* found = nullptr;
        // Cleared first, so that a failed query does not leave the length of an earlier one.
        length = 0;
        if (!VerQueryValueA(block_.data(), path.c_str(), &found, &length))
            return nullptr;
        return found;
    }
    std::string text(const char* name) {
        UINT length = 0;
        // The key is the language and the code page in hexadecimal, 0x0409 and 0x04B0, the pair
        // the test also expects under Translation.
        const void* found = value(std::string("\\StringFileInfo\\040904B0\\") + name, length);
        return found != nullptr ? std::string(static_cast<const char*>(found)) : "(missing)";
    }

  private:
    Bytes block_;
};

TEST(AboutResources, VersionBlockNumbersAndTexts) {
    VersionBlock version;
    ASSERT_TRUE(version.loaded());
    UINT length = 0;
    const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(version.value("\\", length));
    ASSERT_NE(fixed, nullptr);
    ASSERT_GE(length, sizeof(VS_FIXEDFILEINFO));
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    // Two 16-bit numbers a word: 0x00010000 is 1 and 0, 0x0000001A is 0 and 26, the same four as
    // in the text "1, 0, 0, 26".
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00010000u);
    EXPECT_EQ(fixed->dwFileVersionLS, 0x0000001Au);
    EXPECT_EQ(fixed->dwProductVersionMS, 0x00010000u);
    EXPECT_EQ(fixed->dwProductVersionLS, 0x0000001Au);
    EXPECT_EQ(fixed->dwFileOS, DWORD(VOS_NT_WINDOWS32));
    EXPECT_EQ(fixed->dwFileType, DWORD(VFT_DLL));

    const auto* translation =
        static_cast<const std::uint8_t*>(version.value("\\VarFileInfo\\Translation", length));
    ASSERT_NE(translation, nullptr);
    ASSERT_EQ(length, 4u);
    const Bytes pair(translation, translation + 4);
    Reader in{pair};
    EXPECT_EQ(in.u16(), 0x0409u);
    EXPECT_EQ(in.u16(), 0x04B0u);

    EXPECT_EQ(version.text("FileDescription"), "Quorvane");
    EXPECT_EQ(version.text("InternalName"), "Quorvane");
    EXPECT_EQ(version.text("ProductName"), "Quorvane");
    EXPECT_EQ(version.text("OriginalFilename"), "Quorvane.dll");
    EXPECT_EQ(version.text("FileVersion"), "1, 0, 0, 26");
    EXPECT_EQ(version.text("ProductVersion"), "1, 0, 0, 26");

    // The About box names the same version by its first two numbers; the block has all four.
    const std::wstring named = L"Version " + std::to_wstring(HIWORD(fixed->dwProductVersionMS)) +
                               L"." + std::to_wstring(LOWORD(fixed->dwProductVersionMS));
    // rfind from position 0 can match only at the start, so this finds the control whose text
    // begins with "Version "; the null text of the icon is passed over.
    const auto shown = std::find_if(std::begin(kControls), std::end(kControls), [](const auto& c) {
        return c.text != nullptr && std::wstring(c.text).rfind(L"Version ", 0) == 0;
    });
    ASSERT_NE(shown, std::end(kControls));
    EXPECT_EQ(shown->text, named);
}

TEST(AboutResources, StringsInUsEnglish) {
    const struct {
        UINT id;
        const char* text;
    } strings[] = {{1, "IFF Image Import Library"}, {2, "Interchange File Format image (ILBM)"}};

    // Block 1 holds strings 0 to 15 as counted UTF-16 texts; it must exist in language 1033.
    const Bytes block = resource(RT_STRING, 1);
    ASSERT_FALSE(block.empty());
    Reader in{block};
    std::wstring held[3];
    // Each string is a count and that many units, with no terminator; a count of 0 is an unused
    // id. Three are read, for ids 0, 1 and 2.
    for (std::wstring& text : held)
        for (std::uint16_t count = in.u16(); count > 0 && !in.overrun; --count)
            text += wchar_t(in.u16());
    EXPECT_TRUE(held[0].empty());

    // LoadStringA takes no language, so the thread's is set to make it choose the US English
    // block.
    SetThreadUILanguage(kUsEnglish);
    for (const auto& want : strings) {
        EXPECT_EQ(held[want.id], std::wstring(want.text, want.text + strlen(want.text)));
        char loaded[64] = {};
        EXPECT_EQ(LoadStringA(plugIn(), want.id, loaded, sizeof loaded), int(strlen(want.text)));
        EXPECT_STREQ(loaded, want.text);
    }
}

} // namespace
