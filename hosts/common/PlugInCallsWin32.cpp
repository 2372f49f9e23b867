// The plug-in's exports through Quorvane.dll beside the program, called as a separately built
// host does: records are byte arrays read and written by offset.
#include <windows.h>

#include <cstring>

#include "common/PlugInCalls.h"
#include "common/PlugInHost.h"
#include "common/Results.h"
#include "common/Win32Text.h"

namespace host {

using AlphaKindExport = std::int32_t(__stdcall*)(std::uint32_t, std::uint32_t);
using RowAlphaExport = std::int32_t(__stdcall*)(std::uint32_t, std::uint32_t, std::int32_t);
using FailureReasonExport = std::int32_t(__stdcall*)(std::uint32_t, std::uint32_t, std::int32_t);
using FrameCountExport = std::int32_t(__stdcall*)(std::uint32_t, std::uint32_t);
using SelectFrameExport = std::int32_t(__stdcall*)(std::uint32_t, std::int32_t);
using FrameDelayExport = std::int32_t(__stdcall*)(std::uint32_t, std::int32_t, std::uint32_t);
using FrameLoopExport = std::int32_t(__stdcall*)(std::uint32_t, std::uint32_t);

// The eleven exports, and the alpha and frame extensions' and the failure reason when the DLL
// has them (an older one does not: its pictures then have no alpha and one frame, its failures
// no reason).
struct Library {
    PlugIn exports;
    AlphaKindExport getAlphaKind = nullptr;
    RowAlphaExport getRowAlpha = nullptr;
    FailureReasonExport getFailureReason = nullptr;
    FrameCountExport getFrameCount = nullptr;
    SelectFrameExport selectFrame = nullptr;
    FrameDelayExport getFrameDelay = nullptr;
    FrameLoopExport getFrameLoop = nullptr;
    bool frames() const {
        return getFrameCount != nullptr && selectFrame != nullptr && getFrameDelay != nullptr;
    }
};

void LibraryRelease::operator()(Library* library) const {
    if (library != nullptr && library->exports.module != nullptr)
        FreeLibrary(library->exports.module);
    delete library;
}

namespace {

std::int32_t __cdecl needBytes(std::uint32_t user, std::uint32_t end, std::uint32_t* available) {
    Download& file = *ptr<Download>(user);
    if (!file.deliver(end))
        return 0;
    if (available != nullptr)
        *available = file.valid();
    return 1;
}

// Nothing may unwind through the plug-in's frames: a host callback that throws cancels.
std::int32_t __stdcall progressCall(std::uint32_t user, std::int32_t done, std::int32_t total) {
    try {
        return (*ptr<const PageProgress>(user))(done, total) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

// Frees the page bitmap the plug-in handed over, whatever happens to its bytes.
struct OwnedBlock {
    HGLOBAL block;
    ~OwnedBlock() {
        if (block != nullptr)
            GlobalFree(block);
    }
};

} // namespace

namespace calls {

Library* load(std::string& problem) {
    const std::wstring path = programFolder() + L"Quorvane.dll";
    HMODULE module = LoadLibraryW(path.c_str());
    if (module == nullptr) {
        problem = "cannot load " + narrow(path) + ": " + systemMessage(GetLastError());
        return nullptr;
    }
    auto* library = new Library;
    library->exports.module = module;
    if (!library->exports.bind()) {
        problem = narrow(path) + " is not the Quorvane plug-in: it lacks the IDP_ exports";
        LibraryRelease()(library);
        return nullptr;
    }
    library->exports.find(library->getAlphaKind, "IDP_GetAlphaKind");
    library->exports.find(library->getRowAlpha, "IDP_GetRowAlpha");
    library->exports.find(library->getFailureReason, "IDP_GetFailureReason");
    library->exports.find(library->getFrameCount, "IDP_GetFrameCount");
    library->exports.find(library->selectFrame, "IDP_SelectFrame");
    library->exports.find(library->getFrameDelay, "IDP_GetFrameDelay");
    library->exports.find(library->getFrameLoop, "IDP_GetFrameLoop");
    library->exports.init(0);
    return library;
}

std::string name(const Library& library) {
    std::uint32_t record = 0;
    if (library.exports.getPlugInInfo(addr(&record)) != IDP_OK || record == 0)
        return {};
    const char* text = ptr<const char>(record) + 8;
    return std::string(text, strnlen(text, 40));
}

std::vector<FormatDescription> formats(const Library& library) {
    std::uint32_t record = 0;
    std::vector<FormatDescription> found;
    if (library.exports.getPlugInInfo(addr(&record)) != IDP_OK || record == 0)
        return found;
    const std::uint32_t count = get32(ptr<void>(record), 52);
    const auto* format = ptr<const std::uint8_t>(get32(ptr<void>(record), 56));
    for (std::uint32_t i = 0; format != nullptr && i < count && i < kMaxFormats;
         ++i, format += 80) {
        const char* description = reinterpret_cast<const char*>(format + 8);
        found.push_back({std::string(description, strnlen(description, 40)),
                         extensionList(ptr<const char>(get32(format, 56)), 1024)});
    }
    return found;
}

std::string path(const Library& library) {
    std::wstring path(MAX_PATH, L'\0');
    const DWORD length = GetModuleFileNameW(library.exports.module, path.data(), MAX_PATH);
    path.resize(length < MAX_PATH ? length : 0);
    return narrow(path);
}

std::string version(const Library& library) {
    const std::wstring file = widen(path(library));
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(file.c_str(), &ignored);
    std::vector<std::uint8_t> block(size);
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT fixedSize = 0;
    if (size == 0 || !GetFileVersionInfoW(file.c_str(), 0, size, block.data()) ||
        !VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &fixedSize) ||
        fixedSize < sizeof *fixed)
        return {};
    return std::to_string(HIWORD(fixed->dwFileVersionMS)) + "." +
           std::to_string(LOWORD(fixed->dwFileVersionMS)) + "." +
           std::to_string(HIWORD(fixed->dwFileVersionLS)) + "." +
           std::to_string(LOWORD(fixed->dwFileVersionLS));
}

void showAbout(const Library& library, void* window) {
    library.exports.showPlugInDialog(addr(window));
}

std::int32_t open(const Library& library, Download& file, std::uintptr_t& handle) {
    std::uint8_t source[24] = {};
    put32(source, 8, addr(file.buffer()));
    put32(source, 12, file.size());
    put32(source, 16, addr(reinterpret_cast<void*>(&needBytes)));
    put32(source, 20, addr(&file));
    std::uint32_t opened = 0;
    const std::int32_t answer = library.exports.openImage(addr(source), addr(&opened));
    handle = opened;
    return answer;
}

void close(const Library& library, std::uintptr_t handle) {
    library.exports.closeImage(std::uint32_t(handle));
}

std::int32_t describe(const Library& library, std::uintptr_t handle, Facts& facts) {
    std::uint8_t image[28] = {};
    std::uint8_t page[64] = {};
    std::int32_t answer = library.exports.getImageInfo(std::uint32_t(handle), addr(image));
    if (answer == IDP_OK)
        answer = library.exports.getPageInfo(std::uint32_t(handle), 0, addr(page));
    if (answer != IDP_OK)
        return answer;
    facts.width = geti32(image, 8);
    facts.height = geti32(image, 12);
    facts.bitsPerSample = geti32(image, 16);
    facts.samplesPerPixel = geti32(image, 20);
    facts.pages = geti32(image, 24);
    facts.colourKind = geti32(page, 0);
    return IDP_OK;
}

std::int32_t decodePage(const Library& library, std::uintptr_t handle, const PageProgress& progress,
                        const TakeBlock& take) {
    std::uint8_t params[44] = {};
    put32(params, 36, addr(reinterpret_cast<void*>(&progressCall)));
    put32(params, 40, addr(&progress));
    std::uint8_t bitmap[12] = {};
    const std::int32_t answer =
        library.exports.pageDecode(std::uint32_t(handle), addr(params), addr(bitmap));
    const OwnedBlock owned{ptr<void>(get32(bitmap, 4))};
    if (owned.block != nullptr) {
        const auto* bytes = static_cast<const std::uint8_t*>(GlobalLock(owned.block));
        if (bytes != nullptr) {
            take(bytes, GlobalSize(owned.block));
            GlobalUnlock(owned.block);
        }
    }
    return answer;
}

std::int32_t startRows(const Library& library, std::uintptr_t handle, RowsStart& start) {
    std::uint8_t info[1060] = {};
    const std::int32_t answer =
        library.exports.pageDecodeStart(std::uint32_t(handle), 0, addr(info));
    if (answer != IDP_OK)
        return answer;
    start.width = geti32(info, 20);
    start.height = geti32(info, 24);
    start.bitsPerPixel = get32(info, 28);
    start.colours = get32(info, 32);
    std::memcpy(start.palette, info + 36, sizeof start.palette);
    return IDP_OK;
}

std::int32_t stepRow(const Library& library, std::uintptr_t handle, const std::uint8_t*& pixels) {
    std::uint8_t band[40] = {};
    const std::int32_t answer = library.exports.pageDecodeStep(std::uint32_t(handle), addr(band));
    pixels = ptr<const std::uint8_t>(get32(band, 20));
    return answer;
}

void stopRows(const Library& library, std::uintptr_t handle) {
    library.exports.pageDecodeStop(std::uint32_t(handle));
}

std::int32_t alphaKind(const Library& library, std::uintptr_t handle) {
    std::int32_t kind = IDP_ALPHA_NONE;
    if (library.getAlphaKind == nullptr || library.getRowAlpha == nullptr ||
        library.getAlphaKind(std::uint32_t(handle), addr(&kind)) != IDP_OK)
        return IDP_ALPHA_NONE;
    return kind;
}

std::int32_t rowAlpha(const Library& library, std::uintptr_t handle, std::uint8_t* alpha,
                      std::int32_t room) {
    return library.getRowAlpha(std::uint32_t(handle), addr(alpha), room);
}

std::string failureReason(const Library& library, std::uintptr_t handle) {
    char text[kReasonRoom] = {};
    if (library.getFailureReason == nullptr ||
        library.getFailureReason(std::uint32_t(handle), addr(text), sizeof text) != IDP_OK)
        return {};
    return std::string(text, strnlen(text, sizeof text));
}

std::int32_t frameCount(const Library& library, std::uintptr_t handle, std::int32_t& frames) {
    frames = 1;
    return library.frames() ? library.getFrameCount(std::uint32_t(handle), addr(&frames)) : IDP_OK;
}

std::int32_t selectFrame(const Library& library, std::uintptr_t handle, std::int32_t frame) {
    if (!library.frames())
        return frame == 0 ? IDP_OK : IDP_ERR_NO_PAGE;
    return library.selectFrame(std::uint32_t(handle), frame);
}

std::int32_t frameDelay(const Library& library, std::uintptr_t handle, std::int32_t frame,
                        std::int32_t& milliseconds) {
    milliseconds = 0;
    if (!library.frames())
        return frame == 0 ? IDP_OK : IDP_ERR_NO_PAGE;
    return library.getFrameDelay(std::uint32_t(handle), frame, addr(&milliseconds));
}

std::int32_t frameLoop(const Library& library, std::uintptr_t handle, std::int32_t& frames) {
    if (library.frames() && library.getFrameLoop != nullptr)
        return library.getFrameLoop(std::uint32_t(handle), addr(&frames));
    return frameCount(library, handle, frames);
}

} // namespace calls
} // namespace host
