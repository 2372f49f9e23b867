// The module as a host finds it: the export table, each export's stack discipline, the
// description records by byte offset, and the life of handles.
#include <cstring>

#include "host/HostSupport.h"
#include "host/Pictures.h"
#include "host/StackCall.h"

namespace {

using namespace hosttest;
using host::get32;

// The host contract's eleven: ordinal order is the alphabetical order of their names.
const char* const kExports[] = {
    "IDP_CloseImage",     "IDP_GetImageInfo",   "IDP_GetPageInfo",      "IDP_GetPlugInInfo",
    "IDP_Init",           "IDP_OpenImage",      "IDP_PageDecode",       "IDP_PageDecodeStart",
    "IDP_PageDecodeStep", "IDP_PageDecodeStop", "IDP_ShowPlugInDialog",
};
// The alpha, frame and failure-reason extensions after them, by ordinal.
const struct {
    const char* name;
    std::uint32_t ordinal;
} kExtension[] = {{"IDP_GetAlphaKind", 12},  {"IDP_GetRowAlpha", 13},      {"IDP_GetFrameCount", 14},
                  {"IDP_SelectFrame", 15},   {"IDP_GetFrameDelay", 16},    {"IDP_GetFailureReason", 17},
                  {"IDP_GetFrameLoop", 18}};
constexpr std::uint32_t kNamed = 11 + sizeof kExtension / sizeof kExtension[0];

using ExportsTest = HostTest;

// The export directory read from the loaded image, as a loader reads it.
TEST_F(ExportsTest, ElevenWithOrdinalsOneToElevenThenTheExtensions) {
    const auto* base = reinterpret_cast<const std::uint8_t*>(plugIn.module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(base + dos->e_lfanew);
    ASSERT_EQ(nt->FileHeader.Machine, IMAGE_FILE_MACHINE_I386);
    ASSERT_TRUE(nt->FileHeader.Characteristics & IMAGE_FILE_DLL);
    const IMAGE_DATA_DIRECTORY& entry =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    ASSERT_NE(entry.VirtualAddress, 0u);
    const auto* dir = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + entry.VirtualAddress);
    EXPECT_STREQ(reinterpret_cast<const char*>(base + dir->Name), "Quorvane.dll");
    EXPECT_EQ(dir->Base, 1u);
    ASSERT_EQ(dir->NumberOfFunctions, 18u);
    ASSERT_EQ(dir->NumberOfNames, kNamed);
    const auto* names = reinterpret_cast<const DWORD*>(base + dir->AddressOfNames);
    for (std::uint32_t i = 1; i < kNamed; ++i) // sorted, as a loader's search needs
        EXPECT_LT(std::strcmp(reinterpret_cast<const char*>(base + names[i - 1]),
                              reinterpret_cast<const char*>(base + names[i])),
                  0);
    for (std::uint32_t i = 0; i < kNamed; ++i) {
        const char* name = i < 11 ? kExports[i] : kExtension[i - 11].name;
        const std::uint32_t ordinal = i < 11 ? i + 1 : kExtension[i - 11].ordinal;
        SCOPED_TRACE(name);
        const FARPROC byName = GetProcAddress(plugIn.module, name);
        const FARPROC byOrdinal = GetProcAddress(plugIn.module, MAKEINTRESOURCEA(ordinal));
        ASSERT_NE(byName, nullptr);
        EXPECT_EQ(byName, byOrdinal);
    }
    EXPECT_EQ(GetProcAddress(plugIn.module, MAKEINTRESOURCEA(19)), nullptr);
    EXPECT_EQ(GetProcAddress(plugIn.module, "IDP_Init@4"), nullptr) << "names are undecorated";
}

// Each export removes exactly its own argument words. The arguments are ones that return at
// once; the About box's export is measured by the dialog tests, where a window can be closed.
TEST_F(ExportsTest, EveryExportRemovesItsArguments) {
    std::uint8_t record[1060] = {};
    const std::uint32_t r = host::addr(record);
    std::uint32_t handle = 0;
    hostfile::HostFile file;
    file.data = iff::id("LIST");
    const std::uint32_t source = host::addr(file.streamSource());
    const struct {
        const char* name;
        std::vector<std::uint32_t> words;
        std::int32_t answer;
    } cases[] = {
        {"IDP_CloseImage", {0}, IDP_OK},
        {"IDP_GetImageInfo", {0, r}, IDP_ERR_FAIL},
        {"IDP_GetPageInfo", {0, 0, r}, IDP_ERR_FAIL},
        {"IDP_GetPlugInInfo", {r}, IDP_OK},
        {"IDP_Init", {0x1234}, IDP_OK},
        {"IDP_OpenImage", {source, host::addr(&handle)}, IDP_ERR_UNKNOWN_FORMAT},
        {"IDP_PageDecode", {0, r, r}, IDP_ERR_FAIL},
        {"IDP_PageDecodeStart", {0, 0, r}, IDP_ERR_FAIL},
        {"IDP_PageDecodeStep", {0, r}, IDP_ERR_FAIL},
        {"IDP_PageDecodeStop", {0}, IDP_ERR_FAIL},
        {"IDP_GetFrameCount", {0, r}, IDP_ERR_FAIL},
        {"IDP_SelectFrame", {0, 0}, IDP_ERR_FAIL},
        {"IDP_GetFrameDelay", {0, 0, r}, IDP_ERR_FAIL},
        {"IDP_GetFrameLoop", {0, r}, IDP_ERR_FAIL},
        {"IDP_GetFailureReason", {0, 0, 0}, IDP_ERR_FAIL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto* function = reinterpret_cast<const void*>(GetProcAddress(plugIn.module, c.name));
        ASSERT_NE(function, nullptr);
        std::int32_t answer = 12345;
        EXPECT_EQ(stackCall(function, c.words.data(), std::uint32_t(c.words.size()), &answer),
                  std::int32_t(4 * c.words.size()));
        EXPECT_EQ(answer, c.answer);
    }
}

// The width bounds the search for the terminator, so a field without one cannot run on into the
// next.
std::string textAt(const std::uint8_t* record, std::size_t offset, std::size_t width) {
    const char* start = reinterpret_cast<const char*>(record + offset);
    return std::string(start, strnlen(start, width));
}

// The range excludes its end, and an empty range counts as zero.
bool zeroFrom(const std::uint8_t* record, std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i)
        if (record[i] != 0)
            return false;
    return true;
}

// One test from load on, in this order: the records are zero until IDP_Init fills them, and a
// second IDP_Init leaves them byte for byte the same.
TEST(DescriptionRecords, ZeroBeforeInitThenFilledAndStable) {
    host::PlugIn fresh;
    ASSERT_TRUE(loadPlugIn(fresh));
    std::uint32_t address = 0;
    ASSERT_EQ(fresh.getPlugInInfo(host::addr(&address)), IDP_OK);
    ASSERT_NE(address, 0u);
    const auto* info = host::ptr<const std::uint8_t>(address);
    EXPECT_TRUE(zeroFrom(info, 0, 60)) << "before IDP_Init";

    ASSERT_EQ(fresh.init(0xCAFE), IDP_OK);
    std::uint32_t again = 0;
    ASSERT_EQ(fresh.getPlugInInfo(host::addr(&again)), IDP_OK);
    EXPECT_EQ(again, address) << "the record is read in place";
    EXPECT_EQ(get32(info, 0), 0u);
    EXPECT_EQ(get32(info, 4), 100u);
    EXPECT_EQ(textAt(info, 8, 40), "IFF Image Import Library");
    EXPECT_TRUE(zeroFrom(info, 8 + 24, 48));
    EXPECT_EQ(get32(info, 48), 0u);
    EXPECT_EQ(get32(info, 52), 1u);
    ASSERT_NE(get32(info, 56), 0u);

    const auto* format = host::ptr<const std::uint8_t>(get32(info, 56));
    EXPECT_EQ(get32(format, 0), 0u);
    EXPECT_EQ(get32(format, 4), 0x00464649u);
    EXPECT_EQ(textAt(format, 8, 40), "Interchange File Format image (ILBM)");
    EXPECT_TRUE(zeroFrom(format, 8 + 36, 48));
    const std::uint8_t iffName[8] = {'I', 'F', 'F', 0, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(format + 48, iffName, 8), 0) << "shortName";
    EXPECT_EQ(std::memcmp(format + 60, iffName, 8), 0) << "typeName";
    const std::uint8_t constant[4] = {0xF0, 0xD7, 0xD7, 0x00};
    EXPECT_EQ(std::memcmp(format + 68, constant, 4), 0);
    EXPECT_EQ(get32(format, 72), 0u);
    EXPECT_EQ(get32(format, 76), 0u);
    const std::uint8_t extensions[14] = {'I', 'F', 'F', 0,   'L', 'B', 'M',
                                         0,   'I', 'L', 'B', 'M', 0,   0};
    ASSERT_NE(get32(format, 56), 0u);
    EXPECT_EQ(std::memcmp(host::ptr<const std::uint8_t>(get32(format, 56)), extensions, 14), 0);

    Bytes first(info, info + 60);
    Bytes firstFormat(format, format + 80);
    ASSERT_EQ(fresh.init(0), IDP_OK);
    EXPECT_EQ(Bytes(info, info + 60), first);
    EXPECT_EQ(Bytes(format, format + 80), firstFormat);
    unloadPlugIn(fresh);
}

// Handles are independent: two open pictures are described and decoded in turn, and closing
// one leaves the other working.
TEST_F(ExportsTest, HandlesAreIndependent) {
    const pictures::Picture a = pictures::make({"HandleA", false, 5, 3, 3, false, true, 0, 8});
    const pictures::Picture b = pictures::make({"HandleB", true, 9, 2, 8, false, false, 0, 256});
    const auto first = open(plugIn, a.file);
    auto second = open(plugIn, b.file);
    ASSERT_EQ(first->answer, IDP_OK);
    ASSERT_EQ(second->answer, IDP_OK);
    EXPECT_NE(first->handle, 0u);
    EXPECT_NE(first->handle, second->handle);
    Bytes start(1060, kUntouched);
    ASSERT_EQ(plugIn.pageDecodeStart(first->handle, 0, host::addr(start.data())), IDP_OK);
    EXPECT_EQ(decodePage(plugIn, second->handle).answer, IDP_OK);
    second.reset();
    Bytes band(40, kUntouched);
    EXPECT_EQ(plugIn.pageDecodeStep(first->handle, host::addr(band.data())), IDP_OK);
    const auto* row = host::ptr<const std::uint8_t>(get32(band.data(), 20));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(Bytes(row, row + a.stride), a.rows[0]);
}

} // namespace
