// The plug-in's exports through Quorvane.dll beside the program, looked up by name and called
// with the interface's own records, as a host built against include/quorvane does.
#include <windows.h>

#include <cstring>

#include "common/PlugInCalls.h"
#include "common/Results.h"
#include "common/Win32Text.h"
#include "quorvane/Exports.h"

namespace host {

// The eleven exports, and the alpha and frame extensions' and the failure reason when the DLL
// has them (an older one does not: its pictures then have no alpha and one frame, its failures
// no reason).
struct Library {
    // Owned by this object and released by LibraryRelease. The function pointers below point into
    // this module and are dead once it is freed.
    HMODULE module = nullptr;
    // The pointer types are taken from the declared exports, so parameters and calling convention
    // follow quorvane/Exports.h. The pointers down to showPlugInDialog are all non-null in a
    // Library that load returned.
    decltype(&IDP_CloseImage) closeImage = nullptr;
    decltype(&IDP_GetImageInfo) getImageInfo = nullptr;
    decltype(&IDP_GetPageInfo) getPageInfo = nullptr;
    decltype(&IDP_GetPlugInInfo) getPlugInInfo = nullptr;
    decltype(&IDP_Init) init = nullptr;
    decltype(&IDP_OpenImage) openImage = nullptr;
    decltype(&IDP_PageDecode) pageDecode = nullptr;
    decltype(&IDP_PageDecodeStart) pageDecodeStart = nullptr;
    decltype(&IDP_PageDecodeStep) pageDecodeStep = nullptr;
    decltype(&IDP_PageDecodeStop) pageDecodeStop = nullptr;
    decltype(&IDP_ShowPlugInDialog) showPlugInDialog = nullptr;
    // From here on a pointer may be null after a successful load, so each use needs a check or a
    // precondition.
    decltype(&IDP_GetAlphaKind) getAlphaKind = nullptr;
    decltype(&IDP_GetRowAlpha) getRowAlpha = nullptr;
    decltype(&IDP_GetFrameCount) getFrameCount = nullptr;
    decltype(&IDP_SelectFrame) selectFrame = nullptr;
    decltype(&IDP_GetFrameDelay) getFrameDelay = nullptr;
    decltype(&IDP_GetFrameLoop) getFrameLoop = nullptr;
    decltype(&IDP_GetFailureReason) getFailureReason = nullptr;

    // Stores null in `to` when the DLL lacks the name, so a failed lookup doubles as the mark of a
    // missing extension. The name must match the exported one exactly; nothing else ties it to the
    // type F.
    template <typename F> bool find(F& to, const char* name) const {
        to = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
        return to != nullptr;
    }
    // The eleven, without which the DLL is not the plug-in.
    bool bind() {
        // Stops at the first missing name and leaves the later pointers null, so a Library whose
        // bind returned false must not be called through.
        return find(closeImage, "IDP_CloseImage") && find(getImageInfo, "IDP_GetImageInfo") &&
               find(getPageInfo, "IDP_GetPageInfo") && find(getPlugInInfo, "IDP_GetPlugInInfo") &&
               find(init, "IDP_Init") && find(openImage, "IDP_OpenImage") &&
               find(pageDecode, "IDP_PageDecode") && find(pageDecodeStart, "IDP_PageDecodeStart") &&
               find(pageDecodeStep, "IDP_PageDecodeStep") &&
               find(pageDecodeStop, "IDP_PageDecodeStop") &&
               find(showPlugInDialog, "IDP_ShowPlugInDialog");
    }
    // The three are used together or not at all, so a DLL with only some of them is treated as
    // having one frame. getFrameLoop is left out because frameLoop has its own fallback.
    bool frames() const {
        return getFrameCount != nullptr && selectFrame != nullptr && getFrameDelay != nullptr;
    }
};

void LibraryRelease::operator()(Library* library) const {
    // The module is freed first, since its handle is read from the object deleted next. A null
    // library is accepted.
    if (library != nullptr && library->module != nullptr)
        FreeLibrary(library->module);
    delete library;
}

namespace {

// Undoes the cast made in open, where the plug-in's pointer became an integer.
ImageHandle handleOf(std::uintptr_t handle) { return reinterpret_cast<ImageHandle>(handle); }

// The plug-in asks here for the file's bytes up to `end`; `user` is the Download set in open. It
// returns 0 when they cannot be delivered. It is cdecl while progressCall is stdcall: on 32-bit
// x86 these clean the stack differently, so each must keep the convention of its record field.
std::int32_t IDP_CDECL needBytes(void* user, std::uint32_t end, std::uint32_t* available) {
    Download& file = *static_cast<Download*>(user);
    if (!file.deliver(end))
        return 0;
    if (available != nullptr)
        *available = file.valid();
    return 1;
}

// Nothing may unwind through the plug-in's frames: a host callback that throws cancels.
std::int32_t IDP_STDCALL progressCall(void* user, std::int32_t done, std::int32_t total) {
    try {
        // Reduces the host's answer to exactly 1 for go on or 0 for stop.
        return (*static_cast<const PageProgress*>(user))(done, total) ? 1 : 0;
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

// Returns a library the caller must release with LibraryRelease, or null with `problem` filled in.
// The order is load, bind the required exports, look up the optional ones, then initialise.
Library* load(std::string& problem) {
    // The full path makes Windows load the copy in the program's folder rather than search for the
    // name elsewhere.
    const std::wstring path = programFolder() + L"Quorvane.dll";
    HMODULE module = LoadLibraryW(path.c_str());
    if (module == nullptr) {
        problem = "cannot load " + narrow(path) + ": " + systemMessage(GetLastError());
        return nullptr;
    }
    auto* library = new Library;
    library->module = module;
    if (!library->bind()) {
        problem = narrow(path) + " is not the Quorvane plug-in: it lacks the IDP_ exports";
        // Releases both the module and the object, so a DLL that loaded but lacks an export does
        // not stay loaded.
        LibraryRelease()(library);
        return nullptr;
    }
    // These results are ignored on purpose: a missing export leaves a null pointer, which the
    // functions below test for.
    library->find(library->getAlphaKind, "IDP_GetAlphaKind");
    library->find(library->getRowAlpha, "IDP_GetRowAlpha");
    library->find(library->getFrameCount, "IDP_GetFrameCount");
    library->find(library->selectFrame, "IDP_SelectFrame");
    library->find(library->getFrameDelay, "IDP_GetFrameDelay");
    library->find(library->getFrameLoop, "IDP_GetFrameLoop");
    library->find(library->getFailureReason, "IDP_GetFailureReason");
    // Comes after all lookups, so a DLL that is turned away is never initialised, and before any
    // other export is called.
    library->init(0);
    return library;
}

std::string name(const Library& library) {
    PlugInInfo* info = nullptr;
    if (library.getPlugInInfo(&info) != IDP_OK || info == nullptr)
        return {};
    // Bounded by the array's size, so a name that fills the field without a terminating zero ends
    // at the field's edge.
    return std::string(info->plugInName, strnlen(info->plugInName, sizeof info->plugInName));
}

std::vector<FormatDescription> formats(const Library& library) {
    PlugInInfo* info = nullptr;
    std::vector<FormatDescription> found;
    if (library.getPlugInInfo(&info) != IDP_OK || info == nullptr)
        return found;
    const FormatInfo* format = info->formats;
    // Ends at the smaller of formatCount and kMaxFormats, so a wild count cannot run on without
    // limit. The null test covers a plug-in that gives a count but no table.
    for (std::uint32_t i = 0; format != nullptr && i < info->formatCount && i < kMaxFormats;
         ++i, ++format)
        found.push_back({std::string(format->formatDescription,
                                     strnlen(format->formatDescription,
                                             sizeof format->formatDescription)),
                         extensionList(format->extensions, 1024)});
    return found;
}

std::string path(const Library& library) {
    std::wstring path(MAX_PATH, L'\0');
    const DWORD length = GetModuleFileNameW(library.module, path.data(), MAX_PATH);
    // The call returns 0 on failure and MAX_PATH when the path was cut short. Both give an empty
    // string, so a truncated path is never reported.
    path.resize(length < MAX_PATH ? length : 0);
    return narrow(path);
}

// Reads the four-part file version from the DLL's version resource; empty when there is none or a
// step fails.
std::string version(const Library& library) {
    const std::wstring file = widen(path(library));
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(file.c_str(), &ignored);
    std::vector<std::uint8_t> block(size);
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT fixedSize = 0;
    // The order matters: the size is tested first, then the block is filled, and only then is it
    // searched. `fixed` points into `block`, so it is valid only while the vector lives and is not
    // resized.
    if (size == 0 || !GetFileVersionInfoW(file.c_str(), 0, size, block.data()) ||
        !VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &fixedSize) ||
        fixedSize < sizeof *fixed)
        return {};
    return std::to_string(HIWORD(fixed->dwFileVersionMS)) + "." +
           std::to_string(LOWORD(fixed->dwFileVersionMS)) + "." +
           std::to_string(HIWORD(fixed->dwFileVersionLS)) + "." +
           std::to_string(LOWORD(fixed->dwFileVersionLS));
}

void showAbout(const Library& library, void* window) { library.showPlugInDialog(window); }

// The source record is local, but its `user` field holds the address of `file`. That Download must
// therefore not move or be destroyed while the plug-in may still ask for bytes through needBytes.
std::int32_t open(const Library& library, Download& file, std::uintptr_t& handle) {
    StreamSource source{};
    source.data = file.buffer();
    source.fileSize = file.size();
    source.needBytes = &needBytes;
    source.user = &file;
    ImageHandle opened = nullptr;
    const std::int32_t answer = library.openImage(&source, &opened);
    // Written on failure as well; it is 0 then unless the plug-in stored a handle.
    handle = reinterpret_cast<std::uintptr_t>(opened);
    return answer;
}

void close(const Library& library, std::uintptr_t handle) {
    library.closeImage(handleOf(handle));
}

// The image record gives size, samples and page count, the page record of page 0 the colour kind.
// The second query runs only if the first succeeded, and `facts` is left alone unless both did.
std::int32_t describe(const Library& library, std::uintptr_t handle, Facts& facts) {
    ImageInfo image{};
    PageInfo page{};
    std::int32_t answer = library.getImageInfo(handleOf(handle), &image);
    if (answer == IDP_OK)
        answer = library.getPageInfo(handleOf(handle), 0, &page);
    if (answer != IDP_OK)
        return answer;
    facts.width = image.width;
    facts.height = image.height;
    facts.bitsPerSample = image.bitsPerSample;
    facts.samplesPerPixel = image.samplesPerPixel;
    facts.pages = image.pageCount;
    facts.colourKind = page.colorKind;
    return IDP_OK;
}

std::int32_t decodePage(const Library& library, std::uintptr_t handle, const PageProgress& progress,
                        const TakeBlock& take) {
    DecodeParams params{};
    params.progress = &progressCall;
    // The field is not const, so the cast removes const only for the trip; progressCall restores
    // it. `progress` must last until pageDecode returns, which the caller's reference ensures.
    params.progressUser = const_cast<PageProgress*>(&progress);
    PageBitmap bitmap{};
    const std::int32_t answer = library.pageDecode(handleOf(handle), &params, &bitmap);
    // Made before the bytes are touched, so the block is freed on every way out, including a
    // `take` that throws.
    const OwnedBlock owned{bitmap.dibHandle};
    // Looks at the block, not the answer, so rows from a decode that broke off reach `take` if the
    // plug-in handed them over. The caller learns of the failure from the return value.
    if (owned.block != nullptr) {
        const auto* bytes = static_cast<const std::uint8_t*>(GlobalLock(owned.block));
        // GlobalLock can fail; `take` is then not called although the answer may still be IDP_OK.
        if (bytes != nullptr) {
            // GlobalSize may be larger than the size the plug-in asked for, so `take` must not
            // work out the picture's dimensions from it. The pointer is valid only during the
            // call.
            take(bytes, GlobalSize(owned.block));
            GlobalUnlock(owned.block);
        }
    }
    return answer;
}

// Starts page 0 row by row: this call, then stepRow for the rows, then stopRows. On failure
// `start` keeps its old contents.
std::int32_t startRows(const Library& library, std::uintptr_t handle, RowsStart& start) {
    DecodeStartInfo info{};
    const std::int32_t answer = library.pageDecodeStart(handleOf(handle), 0, &info);
    if (answer != IDP_OK)
        return answer;
    start.width = info.width;
    start.height = info.height;
    start.bitsPerPixel = std::uint32_t(info.bitsPerPixel);
    start.colours = std::uint32_t(info.paletteCount);
    // The length is that of the destination, so info.palette must be no smaller. The whole table
    // is copied, whatever paletteCount says.
    std::memcpy(start.palette, info.palette, sizeof start.palette);
    return IDP_OK;
}

std::int32_t stepRow(const Library& library, std::uintptr_t handle, const std::uint8_t*& pixels) {
    RowBand band{};
    const std::int32_t answer = library.pageDecodeStep(handleOf(handle), &band);
    // Null when the plug-in set no row, since the band was zeroed. It replaces the caller's
    // pointer even on failure, so the answer has to be checked first.
    pixels = band.rowPixels;
    return answer;
}

void stopRows(const Library& library, std::uintptr_t handle) {
    library.pageDecodeStop(handleOf(handle));
}

std::int32_t alphaKind(const Library& library, std::uintptr_t handle) {
    std::int32_t kind = IDP_ALPHA_NONE;
    // Both exports are required: a kind reported without getRowAlpha would promise rows that
    // rowAlpha could not fetch.
    if (library.getAlphaKind == nullptr || library.getRowAlpha == nullptr ||
        library.getAlphaKind(handleOf(handle), &kind) != IDP_OK)
        return IDP_ALPHA_NONE;
    return kind;
}

// Call only after alphaKind has returned something other than IDP_ALPHA_NONE. That answer proves
// getRowAlpha is present, and it is not tested again here.
std::int32_t rowAlpha(const Library& library, std::uintptr_t handle, std::uint8_t* alpha,
                      std::int32_t room) {
    return library.getRowAlpha(handleOf(handle), alpha, room);
}

std::int32_t frameCount(const Library& library, std::uintptr_t handle, std::int32_t& frames) {
    // Set first so that a DLL without the frame exports answers IDP_OK with one frame.
    frames = 1;
    return library.frames() ? library.getFrameCount(handleOf(handle), &frames) : IDP_OK;
}

std::int32_t selectFrame(const Library& library, std::uintptr_t handle, std::int32_t frame) {
    // Without the frame exports the picture is its own frame 0: selecting 0 succeeds with nothing
    // to do, and selecting 1 gives IDP_ERR_NO_PAGE, as for a missing page.
    if (!library.frames())
        return frame == 0 ? IDP_OK : IDP_ERR_NO_PAGE;
    return library.selectFrame(handleOf(handle), frame);
}

std::int32_t frameDelay(const Library& library, std::uintptr_t handle, std::int32_t frame,
                        std::int32_t& milliseconds) {
    // A picture with a single frame has no delay, so frame 0 of an older DLL reports 0
    // milliseconds.
    milliseconds = 0;
    if (!library.frames())
        return frame == 0 ? IDP_OK : IDP_ERR_NO_PAGE;
    return library.getFrameDelay(handleOf(handle), frame, &milliseconds);
}

// When the DLL cannot tell the loop, the answer is the total from frameCount, which is 1 if the
// frame exports are missing too.
std::int32_t frameLoop(const Library& library, std::uintptr_t handle, std::int32_t& frames) {
    if (library.frames() && library.getFrameLoop != nullptr)
        return library.getFrameLoop(handleOf(handle), &frames);
    return frameCount(library, handle, frames);
}

std::string failureReason(const Library& library, std::uintptr_t handle) {
    char text[kReasonRoom] = {};
    // A missing export and a failed query look the same to the caller: an empty string.
    if (library.getFailureReason == nullptr ||
        library.getFailureReason(handleOf(handle), text, sizeof text) != IDP_OK)
        return {};
    return std::string(text, strnlen(text, sizeof text));
}

} // namespace calls
} // namespace host
