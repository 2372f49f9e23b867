// The exported entry points, each in the standard Windows calling convention: the eleven of the
// host contract, then the alpha extension, the frame extension and the failure reason.
#pragma once

#include <cstdint>

#include "quorvane/Records.h"
#include "quorvane/ResultCodes.h"

// A picture opened by IDP_OpenImage; hosts only pass it back.
class ImageDecoder;
using ImageHandle = ImageDecoder*;

extern "C" {
IdpResult IDP_STDCALL IDP_Init(std::uintptr_t hostValue);
IdpResult IDP_STDCALL IDP_GetPlugInInfo(PlugInInfo** info);
IdpResult IDP_STDCALL IDP_OpenImage(const StreamSource* source, ImageHandle* handle);
IdpResult IDP_STDCALL IDP_CloseImage(ImageHandle handle);
IdpResult IDP_STDCALL IDP_GetImageInfo(ImageHandle handle, ImageInfo* info);
IdpResult IDP_STDCALL IDP_GetPageInfo(ImageHandle handle, std::int32_t page, PageInfo* info);
IdpResult IDP_STDCALL IDP_PageDecode(ImageHandle handle, const DecodeParams* params,
                                     PageBitmap* bitmap);
IdpResult IDP_STDCALL IDP_PageDecodeStart(ImageHandle handle, std::uintptr_t hostArg,
                                          DecodeStartInfo* info);
IdpResult IDP_STDCALL IDP_PageDecodeStep(ImageHandle handle, RowBand* band);
IdpResult IDP_STDCALL IDP_PageDecodeStop(ImageHandle handle);
// Shows the plug-in's About box over `owner`, an HWND (null for none), until it is closed.
IdpResult IDP_STDCALL IDP_ShowPlugInDialog(void* owner);

// The alpha extension, for hosts that look for it; the eleven entry points do not change.
// How the picture's colours relate to its alpha: IDP_ALPHA_NONE, IDP_ALPHA_STRAIGHT or
// IDP_ALPHA_PREMULTIPLIED (colours already multiplied by alpha, as the rows give them).
IdpResult IDP_STDCALL IDP_GetAlphaKind(ImageHandle handle, std::int32_t* kind);
// The alpha of the row the last successful IDP_PageDecodeStep produced: one byte a pixel, 0
// transparent to 255 opaque, into `room` bytes at `alpha`.
IdpResult IDP_STDCALL IDP_GetRowAlpha(ImageHandle handle, std::uint8_t* alpha, std::int32_t room);

// The frame extension, for hosts that look for it; the eleven entry points do not change and an
// unselected handle decodes frame 0. Frames are every FORM of an ANIM, or each picture of a CAT
// or LIST; a still picture is one frame. Each may ask the host for the bytes it needs.
// The number of frames in the file.
IdpResult IDP_STDCALL IDP_GetFrameCount(ImageHandle handle, std::int32_t* frames);
// The frame the next IDP_PageDecode or IDP_PageDecodeStart delivers, composed as a player shows
// it (IDP_ERR_NO_PAGE for one that does not exist). Forward one frame applies one delta; an
// earlier frame is replayed from the first. IDP_GetImageInfo and IDP_GetPageInfo then describe
// the picture the frame belongs to; a row-by-row decode under way ends.
IdpResult IDP_STDCALL IDP_SelectFrame(ImageHandle handle, std::int32_t frame);
// How long the frame stays before the next shows, in milliseconds: the wait the next frame's ANHD
// gives (the last frame keeps its own), from a DPAN's rate where the file keeps it there; 0 for
// the pictures of a CAT or LIST.
IdpResult IDP_STDCALL IDP_GetFrameDelay(ImageHandle handle, std::int32_t frame,
                                        std::int32_t* milliseconds);
// How many frames one turn of a loop shows. A looping ANIM stores its first two frames again at
// its end, so that a double-buffered player runs on without a reload; a player that selects
// frames shows frames 0 to `frames` - 1 and then frame 0 again, so that the two are not shown
// twice. `frames` is the frame count, or two fewer where the last two frames equal the first two
// (planes and palette); finding out composes every frame once, and ends a row-by-row decode
// under way.
IdpResult IDP_STDCALL IDP_GetFrameLoop(ImageHandle handle, std::int32_t* frames);

// Why a call failed, in a short English sentence for people ("the pixel data ends at row 104 of
// 256"), to show beside the result code. Look it up with GetProcAddress (ordinal 17) and carry on
// without it if it is missing. Copies the reason of the last call on `handle` that failed, or
// an empty text when none has, into `room` bytes at `text`, cut short to fit and always
// NUL-terminated. A null handle asks for the reason of the calling thread's last failed
// IDP_OpenImage, which answers only IDP_ERR_UNKNOWN_FORMAT whatever went wrong. Answers IDP_OK,
// or IDP_ERR_FAIL (writing nothing) for a null `text` or a `room` of 0 or less. It calls no host
// callback and changes nothing any other call answers.
IdpResult IDP_STDCALL IDP_GetFailureReason(ImageHandle handle, char* text, std::int32_t room);
}

#ifndef _WIN32
// Outside Windows the native build stands in for the system's global memory, in which the page
// bitmap's block is handed over; hosts lock and free it as they would on Windows.
void* GlobalLock(void* block);
int GlobalUnlock(void* block);
void* GlobalFree(void* block);
#endif
