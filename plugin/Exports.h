// The eleven exported entry points, each in the standard Windows calling convention.
#pragma once

#include <cstdint>

#include "plugin/ImageDecoder.h"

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
}

// The module's own instance handle, kept at process attach for loading resources.
extern HINSTANCE moduleHandle;
