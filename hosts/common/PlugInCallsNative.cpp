// The plug-in's exports as the core library provides them natively: the same functions the
// DLL exports, called with the records of quorvane/Records.h.
#include <malloc.h>

#include <cstring>

#include "common/PlugInCalls.h"
#include "quorvane/Exports.h"

namespace host {

// Empty because the exports are linked in directly and there is nothing to look up. An object
// still exists so that load can return something non-null and the other calls have the same
// parameter as with the DLL.
struct Library {};

// Stands after the definition of Library because delete needs the complete type.
void LibraryRelease::operator()(Library* library) const { delete library; }

namespace {

// Called by the plug-in when it wants the file's bytes up to `end`. `user` is the Download that
// open put in the source record. A refusal returns 0 and leaves `available` as it was; success
// reports valid(), which is read after deliver so that it counts the bytes just brought in.
std::int32_t needBytes(void* user, std::uint32_t end, std::uint32_t* available) {
    Download& file = *static_cast<Download*>(user);
    if (!file.deliver(end))
        return 0;
    if (available != nullptr)
        *available = file.valid();
    return 1;
}

// Nothing may unwind through the plug-in's frames: a host callback that throws cancels.
std::int32_t progressCall(void* user, std::int32_t done, std::int32_t total) {
    try {
        return (*static_cast<const PageProgress*>(user))(done, total) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

// Turns the integer that open gave out back into the plug-in's pointer type; 0 becomes a null
// handle.
ImageHandle handleOf(std::uintptr_t handle) { return reinterpret_cast<ImageHandle>(handle); }

// Frees the page bitmap the plug-in handed over, whatever happens to its bytes.
struct OwnedBlock {
    void* block;
    ~OwnedBlock() {
        if (block != nullptr)
            GlobalFree(block);
    }
};

} // namespace

namespace calls {

// Has no failure path, so the problem text stays untouched. IDP_Init runs here, before a caller
// has a Library to pass to the other calls.
Library* load(std::string&) {
    IDP_Init(0);
    return new Library;
}

std::string name(const Library&) {
    PlugInInfo* info = nullptr;
    if (IDP_GetPlugInInfo(&info) != IDP_OK || info == nullptr)
        return {};
    // The name sits in a fixed array. strnlen stops at the array's end, so a name that fills it
    // without a terminating zero is not read past.
    return std::string(info->plugInName, strnlen(info->plugInName, sizeof info->plugInName));
}

std::vector<FormatDescription> formats(const Library&) {
    PlugInInfo* info = nullptr;
    std::vector<FormatDescription> found;
    if (IDP_GetPlugInInfo(&info) != IDP_OK || info == nullptr)
        return found;
    // The count is believed only up to kMaxFormats, and a null table gives an empty list whatever
    // the count says.
    for (std::uint32_t i = 0; info->formats != nullptr && i < info->formatCount && i < kMaxFormats;
         ++i) {
        const FormatInfo& format = info->formats[i];
        found.push_back(
            {std::string(format.formatDescription,
                         strnlen(format.formatDescription, sizeof format.formatDescription)),
             extensionList(format.extensions, 1024)});
    }
    return found;
}

// There is no module file to ask natively, so path and version are empty strings.
std::string path(const Library&) { return {}; }
std::string version(const Library&) { return {}; }

void showAbout(const Library&, void*) {}

// Hands the plug-in the download's buffer together with a callback for more bytes. The record
// keeps the address of `file`, so the Download must stay where it is for as long as the plug-in
// may still call needBytes.
std::int32_t open(const Library&, Download& file, std::uintptr_t& handle) {
    StreamSource source{};
    source.data = file.buffer();
    source.fileSize = file.size();
    source.needBytes = &needBytes;
    source.user = &file;
    ImageHandle opened = nullptr;
    const IdpResult answer = IDP_OpenImage(&source, &opened);
    // Set on failure too: `opened` starts null, so the handle is 0 unless the plug-in stored one.
    handle = reinterpret_cast<std::uintptr_t>(opened);
    return answer;
}

void close(const Library&, std::uintptr_t handle) { IDP_CloseImage(handleOf(handle)); }

// Merges two records into one: the image's size and sample layout, and the colour kind of page 0.
// The facts are written only after both queries succeed, so a failure leaves them unchanged.
std::int32_t describe(const Library&, std::uintptr_t handle, Facts& facts) {
    ImageInfo image{};
    PageInfo page{};
    IdpResult answer = IDP_GetImageInfo(handleOf(handle), &image);
    if (answer == IDP_OK)
        answer = IDP_GetPageInfo(handleOf(handle), 0, &page);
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

std::int32_t decodePage(const Library&, std::uintptr_t handle, const PageProgress& progress,
                        const TakeBlock& take) {
    DecodeParams params{};
    params.progress = &progressCall;
    // The record's field is a plain void*, so const is cast away here; progressCall puts it back
    // before calling. The pointer refers to the caller's object, which outlives the decode.
    params.progressUser = const_cast<PageProgress*>(&progress);
    PageBitmap bitmap{};
    const IdpResult answer = IDP_PageDecode(handleOf(handle), &params, &bitmap);
    // Takes ownership before `take` runs, so the block is freed even if `take` throws. The record
    // was zeroed, so a decode that hands over nothing leaves null here.
    const OwnedBlock owned{bitmap.dibHandle};
    // Depends on the block and not on the answer: a decode that failed but still handed over a
    // bitmap has it passed to `take`. The usable size can exceed what was requested, so it is an
    // upper bound on the bytes, not the picture's exact size.
    if (owned.block != nullptr) {
        // Natively a block is a heap allocation, whose size the allocator knows.
        take(static_cast<const std::uint8_t*>(GlobalLock(owned.block)),
             malloc_usable_size(owned.block));
        GlobalUnlock(owned.block);
    }
    return answer;
}

// Begins row decoding of page 0; stepRow then fetches the rows and stopRows ends it. `start` is
// filled only on success.
std::int32_t startRows(const Library&, std::uintptr_t handle, RowsStart& start) {
    DecodeStartInfo info{};
    const IdpResult answer = IDP_PageDecodeStart(handleOf(handle), 0, &info);
    if (answer != IDP_OK)
        return answer;
    start.width = info.width;
    start.height = info.height;
    start.bitsPerPixel = std::uint32_t(info.bitsPerPixel);
    start.colours = std::uint32_t(info.paletteCount);
    // Copies as many bytes as the destination holds, so the plug-in's palette array must be at
    // least as large as RowsStart's.
    std::memcpy(start.palette, info.palette, sizeof start.palette);
    return IDP_OK;
}

std::int32_t stepRow(const Library&, std::uintptr_t handle, const std::uint8_t*& pixels) {
    RowBand band{};
    const IdpResult answer = IDP_PageDecodeStep(handleOf(handle), &band);
    // Assigned whatever the answer; null when the plug-in set no row, because the band starts
    // zeroed. Check the answer before reading the pixels.
    pixels = band.rowPixels;
    return answer;
}

void stopRows(const Library&, std::uintptr_t handle) { IDP_PageDecodeStop(handleOf(handle)); }

std::int32_t alphaKind(const Library&, std::uintptr_t handle) {
    std::int32_t kind = IDP_ALPHA_NONE;
    // Tests the answer as well as the value, so a failed query counts as no alpha even if it had
    // written to `kind`.
    return IDP_GetAlphaKind(handleOf(handle), &kind) == IDP_OK ? kind : IDP_ALPHA_NONE;
}

std::int32_t rowAlpha(const Library&, std::uintptr_t handle, std::uint8_t* alpha,
                      std::int32_t room) {
    return IDP_GetRowAlpha(handleOf(handle), alpha, room);
}

// Empty when the plug-in has no reason to give. The buffer starts zeroed and the length is bounded
// by its size, so the text needs no terminator to be read correctly.
std::string failureReason(const Library&, std::uintptr_t handle) {
    char text[kReasonRoom] = {};
    if (IDP_GetFailureReason(handleOf(handle), text, sizeof text) != IDP_OK)
        return {};
    return std::string(text, strnlen(text, sizeof text));
}

// The frame calls pass straight through: the functions are linked in, so the fallbacks for an
// older DLL have no counterpart here.
std::int32_t frameCount(const Library&, std::uintptr_t handle, std::int32_t& frames) {
    return IDP_GetFrameCount(handleOf(handle), &frames);
}

std::int32_t selectFrame(const Library&, std::uintptr_t handle, std::int32_t frame) {
    return IDP_SelectFrame(handleOf(handle), frame);
}

std::int32_t frameDelay(const Library&, std::uintptr_t handle, std::int32_t frame,
                        std::int32_t& milliseconds) {
    return IDP_GetFrameDelay(handleOf(handle), frame, &milliseconds);
}

std::int32_t frameLoop(const Library&, std::uintptr_t handle, std::int32_t& frames) {
    return IDP_GetFrameLoop(handleOf(handle), &frames);
}

} // namespace calls
} // namespace host
