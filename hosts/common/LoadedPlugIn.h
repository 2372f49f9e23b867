// The plug-in as both hosts drive it, in the order its exports expect: loaded and initialised
// once; then, for each picture, opened, described, decoded whole or row by row, and closed.
// Only the calls themselves differ between the DLL (Windows) and the core library (native);
// they live behind PlugInCalls.h.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/Download.h"
#include "common/Page.h"

namespace host {

// What IDP_GetImageInfo and IDP_GetPageInfo report.
struct Facts {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t bitsPerSample = 0;
    std::int32_t samplesPerPixel = 0;
    std::int32_t colourKind = 0;
    std::int32_t pages = 0;
};

// A format the plug-in says it reads: its description and file extensions ("IFF", "LBM").
struct FormatDescription {
    std::string description;
    std::vector<std::string> extensions;
};

// "indexed" or "RGB"; a picture whose kind the plug-in leaves unspecified (0) is delivered as
// RGB, and "unspecified" is left for codes it does not publish.
std::string colourKindName(std::int32_t kind);

// The plug-in's answer with its reason for a failure, and a reason of the host's own when an
// answer of IDP_OK came with something it cannot use.
struct Outcome {
    std::int32_t code = 0;
    std::string reason;
    std::string problem;
    bool ok() const { return code == 0 && problem.empty(); }
    // What went wrong, in words: the problem, or what the code means for a decode and why.
    std::string message() const;
};

// Before each row of a whole-page decode: rows done counting this one, and the total; false
// cancels the decode.
using PageProgress = std::function<bool(std::int32_t done, std::int32_t total)>;
// After each row of a row-by-row decode: rows now in the page; false stops the decode.
using RowArrived = std::function<bool(std::int32_t rows)>;

struct Library;
// Unloads the plug-in; defined with the calls of each platform.
struct LibraryRelease {
    void operator()(Library* library) const;
};

class LoadedPlugIn {
  public:
    LoadedPlugIn();
    ~LoadedPlugIn();
    LoadedPlugIn(const LoadedPlugIn&) = delete;
    LoadedPlugIn& operator=(const LoadedPlugIn&) = delete;

    // Loads the plug-in and calls IDP_Init; false, with the reason, when it cannot be had.
    bool load(std::string& problem);
    // The name its PlugInInfo record gives, empty when it gives none.
    std::string name() const;
    // "Quorvane.dll 1.0.0.26, C:\\...\\Quorvane.dll", or natively that the core is built in.
    std::string identity() const;
    // The formats its FormatInfo records describe, as a host builds its Open filter from.
    std::vector<FormatDescription> formats() const;
    // IDP_ShowPlugInDialog with `window` as the owner (a no-op natively).
    void showAbout(void* window) const;

    const Library& library() const { return *library_; }

  private:
    std::unique_ptr<Library, LibraryRelease> library_;
};

// One picture opened through IDP_OpenImage and closed when it goes. The file must stay in
// place until then, as the plug-in reads it where it lies.
class OpenedPicture {
  public:
    OpenedPicture(const LoadedPlugIn& plugIn, Download& file);
    ~OpenedPicture();
    OpenedPicture(const OpenedPicture&) = delete;
    OpenedPicture& operator=(const OpenedPicture&) = delete;

    // IDP_OpenImage's answer; the other calls need IDP_OK here.
    std::int32_t openAnswer() const { return openAnswer_; }
    std::int32_t describe(Facts& facts) const;
    // IDP_PageDecode, the block copied into `page`. After a failure the page holds the rows
    // decoded before it, when the plug-in handed over a block.
    Outcome decodePage(Page& page, const PageProgress& progress) const;
    // IDP_PageDecodeStart, one IDP_PageDecodeStep a row, IDP_PageDecodeStop; with `withAlpha`
    // and a picture that has alpha, IDP_GetRowAlpha after each step as well.
    Outcome decodeRows(Page& page, const RowArrived& arrived, bool withAlpha = false) const;
    // IDP_GetAlphaKind: IDP_ALPHA_NONE, IDP_ALPHA_STRAIGHT or IDP_ALPHA_PREMULTIPLIED.
    std::int32_t alphaKind() const;
    // The plug-in's reason for the open's failure, or for the last call on the picture that
    // failed; empty when it gives none.
    std::string failureReason() const;
    // The frame extension: how many frames, which one the next decode delivers, and how long
    // each stays on show. Without it a picture has one frame of no delay.
    std::int32_t frameCount(std::int32_t& frames) const;
    std::int32_t selectFrame(std::int32_t frame) const;
    std::int32_t frameDelay(std::int32_t frame, std::int32_t& milliseconds) const;
    // Frames one turn of a loop shows: without the last two where they repeat the first two.
    std::int32_t frameLoop(std::int32_t& frames) const;

  private:
    const Library& library_;
    std::uintptr_t handle_ = 0;
    std::int32_t openAnswer_ = -1;
    std::string openReason_; // asked for at once: the thread's next open would replace it
};

} // namespace host
