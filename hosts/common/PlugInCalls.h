// The plug-in's exports, one function each, for LoadedPlugIn: through the DLL's exports by
// record offsets on Windows (PlugInCallsWin32.cpp), through the core's exported functions
// natively (PlugInCallsNative.cpp).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/Download.h"
#include "common/LoadedPlugIn.h"

namespace host {

// What IDP_PageDecodeStart reports.
struct RowsStart {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint32_t bitsPerPixel = 0;
    std::uint32_t colours = 0;
    std::uint8_t palette[1024] = {};
};

// The records describe at most this many formats, each with at most kMaxExtensions
// extensions, as far as a host reads them.
constexpr std::uint32_t kMaxFormats = 16;
constexpr std::size_t kMaxExtensions = 32;

// The NUL-terminated extensions one after another, ended by an empty one, that a FormatInfo
// record points to; `limit` bytes at most are read.
std::vector<std::string> extensionList(const char* list, std::size_t limit);

namespace calls {

Library* load(std::string& problem);
std::string name(const Library& library);
// The file the plug-in was loaded from and its version resource's file version ("1.0.0.26");
// natively, where the core is built in, both empty.
std::string path(const Library& library);
std::string version(const Library& library);
std::vector<FormatDescription> formats(const Library& library);
void showAbout(const Library& library, void* window);

std::int32_t open(const Library& library, Download& file, std::uintptr_t& handle);
void close(const Library& library, std::uintptr_t handle);
std::int32_t describe(const Library& library, std::uintptr_t handle, Facts& facts);

// IDP_PageDecode; `take` sees the block's bytes (and its size as allocated) before it is freed.
using TakeBlock = std::function<void(const std::uint8_t* dib, std::uint64_t size)>;
std::int32_t decodePage(const Library& library, std::uintptr_t handle, const PageProgress& progress,
                        const TakeBlock& take);

std::int32_t startRows(const Library& library, std::uintptr_t handle, RowsStart& start);
// One step; `pixels` then points at the plug-in's row buffer.
std::int32_t stepRow(const Library& library, std::uintptr_t handle, const std::uint8_t*& pixels);
void stopRows(const Library& library, std::uintptr_t handle);

// IDP_GetAlphaKind; IDP_ALPHA_NONE as well when the plug-in lacks the export or fails it.
std::int32_t alphaKind(const Library& library, std::uintptr_t handle);
// IDP_GetRowAlpha for the row last stepped: `room` bytes at `alpha`.
std::int32_t rowAlpha(const Library& library, std::uintptr_t handle, std::uint8_t* alpha,
                      std::int32_t room);

// IDP_GetFailureReason: why the last call on `handle` failed, or with a handle of 0 the thread's
// last failed open; empty when the plug-in lacks the export or gives no reason.
constexpr std::size_t kReasonRoom = 256;
std::string failureReason(const Library& library, std::uintptr_t handle);

// The frame extension: IDP_GetFrameCount, IDP_SelectFrame, IDP_GetFrameDelay and
// IDP_GetFrameLoop. A plug-in without it answers one frame of no delay, and IDP_ERR_NO_PAGE for
// any other; one without the loop export shows every frame in a loop.
std::int32_t frameCount(const Library& library, std::uintptr_t handle, std::int32_t& frames);
std::int32_t selectFrame(const Library& library, std::uintptr_t handle, std::int32_t frame);
std::int32_t frameDelay(const Library& library, std::uintptr_t handle, std::int32_t frame,
                        std::int32_t& milliseconds);
std::int32_t frameLoop(const Library& library, std::uintptr_t handle, std::int32_t& frames);

} // namespace calls
} // namespace host
