// The exported entry points, each in the standard Windows calling convention: the eleven of the
// host contract, then the alpha extension and the failure reason.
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
