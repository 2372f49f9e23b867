// The exported entry points and the plug-in's two description records.
#include <cstring>
#include <new>

#include "handle/IffDecoder.h"
#include "plugin/Module.h"
#include "quorvane/Exports.h"

HINSTANCE moduleHandle = nullptr;

namespace {

// Zero from load until IDP_Init fills them; FormatInfo is cleared first.
FormatInfo formatInfo{};
PlugInInfo plugInInfo{};

constexpr char kExtensions[] = "IFF\0LBM\0ILBM\0";
static_assert(sizeof kExtensions == 14, "three extensions, each NUL-terminated, and an empty one");

constexpr UINT kPlugInNameString = 1;
constexpr UINT kFormatDescriptionString = 2;

} // namespace

extern "C" {

IdpResult IDP_STDCALL IDP_Init(std::uintptr_t) {
    formatInfo.formatTag = 0x00464649;
    formatInfo.extensions = kExtensions;
    formatInfo.constant68 = 0x00D7D7F0;
    formatInfo.reserved72 = 0;
    LoadStringA(moduleHandle, kFormatDescriptionString, formatInfo.formatDescription,
                sizeof formatInfo.formatDescription);
    lstrcpyA(formatInfo.typeName, "IFF");
    lstrcpyA(formatInfo.shortName, "IFF");

    plugInInfo.constant4 = 100;
    plugInInfo.reserved48 = 0;
    plugInInfo.formatCount = 1;
    plugInInfo.formats = &formatInfo;
    LoadStringA(moduleHandle, kPlugInNameString, plugInInfo.plugInName,
                sizeof plugInInfo.plugInName);
    return IDP_OK;
}

IdpResult IDP_STDCALL IDP_GetPlugInInfo(PlugInInfo** info) {
    if (info == nullptr)
        return IDP_ERR_FAIL;
    *info = &plugInInfo;
    return IDP_OK;
}

IdpResult IDP_STDCALL IDP_OpenImage(const StreamSource* source, ImageHandle* handle) {
    if (handle == nullptr)
        return IDP_ERR_UNKNOWN_FORMAT;
    *handle = nullptr;
    if (source == nullptr || source->needBytes == nullptr)
        return IDP_ERR_UNKNOWN_FORMAT;
    // A file shorter than the probe cannot hold a group identifier; asking for it would have the
    // host vouch for bytes outside its buffer.
    if (source->fileSize < 4 || source->needBytes(source->user, 4, nullptr) == 0)
        return IDP_ERR_UNKNOWN_FORMAT;
    // A CAT or LIST holds its picture in a member FORM, which the header walk finds.
    if (std::memcmp(source->data, "FORM", 4) != 0 && std::memcmp(source->data, "FOR4", 4) != 0 &&
        std::memcmp(source->data, "CAT ", 4) != 0 && std::memcmp(source->data, "LIST", 4) != 0)
        return IDP_ERR_UNKNOWN_FORMAT;

    IffDecoder* decoder = new (std::nothrow) IffDecoder(*source);
    if (decoder == nullptr)
        return IDP_ERR_FAIL;
    ImageInfo scratch{};
    ImageDecoder* image = decoder;
    if (image->GetImageInfo(&scratch) != IDP_OK) {
        delete image;
        return IDP_ERR_UNKNOWN_FORMAT;
    }
    *handle = image;
    return IDP_OK;
}

IdpResult IDP_STDCALL IDP_CloseImage(ImageHandle handle) {
    // Not from inside a call into the same handle, whose decode would go on in freed memory.
    if (handle != nullptr && static_cast<IffDecoder*>(handle)->inCall)
        return IDP_ERR_FAIL;
    delete handle;
    return IDP_OK;
}

IdpResult IDP_STDCALL IDP_GetImageInfo(ImageHandle handle, ImageInfo* info) {
    if (handle == nullptr || info == nullptr)
        return IDP_ERR_FAIL;
    return handle->GetImageInfo(info);
}

IdpResult IDP_STDCALL IDP_GetPageInfo(ImageHandle handle, std::int32_t page, PageInfo* info) {
    if (handle == nullptr || info == nullptr)
        return IDP_ERR_FAIL;
    return handle->GetPageInfo(page, info);
}

IdpResult IDP_STDCALL IDP_PageDecode(ImageHandle handle, const DecodeParams* params,
                                     PageBitmap* bitmap) {
    if (handle == nullptr || params == nullptr || bitmap == nullptr)
        return IDP_ERR_FAIL;
    return handle->PageDecode(params, bitmap);
}

IdpResult IDP_STDCALL IDP_PageDecodeStart(ImageHandle handle, std::uintptr_t hostArg,
                                          DecodeStartInfo* info) {
    if (handle == nullptr || info == nullptr)
        return IDP_ERR_FAIL;
    return handle->PageDecodeStart(hostArg, info);
}

IdpResult IDP_STDCALL IDP_PageDecodeStep(ImageHandle handle, RowBand* band) {
    if (handle == nullptr || band == nullptr)
        return IDP_ERR_FAIL;
    return handle->PageDecodeStep(band);
}

IdpResult IDP_STDCALL IDP_PageDecodeStop(ImageHandle handle) {
    if (handle == nullptr)
        return IDP_ERR_FAIL;
    return handle->PageDecodeStop();
}

} // extern "C"

IdpResult IDP_STDCALL IDP_GetAlphaKind(ImageHandle handle, std::int32_t* kind) {
    if (handle == nullptr || kind == nullptr || static_cast<IffDecoder*>(handle)->inCall)
        return IDP_ERR_FAIL;
    *kind = static_cast<IffDecoder*>(handle)->alphaKind();
    return IDP_OK;
}

IdpResult IDP_STDCALL IDP_GetRowAlpha(ImageHandle handle, std::uint8_t* alpha, std::int32_t room) {
    if (handle == nullptr || alpha == nullptr)
        return IDP_ERR_FAIL;
    return static_cast<IffDecoder*>(handle)->rowAlpha(alpha, room);
}

IdpResult IDP_STDCALL IDP_GetFrameCount(ImageHandle handle, std::int32_t* frames) {
    if (handle == nullptr || frames == nullptr)
        return IDP_ERR_FAIL;
    return static_cast<IffDecoder*>(handle)->frameCount(*frames).code();
}

IdpResult IDP_STDCALL IDP_SelectFrame(ImageHandle handle, std::int32_t frame) {
    if (handle == nullptr)
        return IDP_ERR_FAIL;
    return static_cast<IffDecoder*>(handle)->selectFrame(frame).code();
}

IdpResult IDP_STDCALL IDP_GetFrameDelay(ImageHandle handle, std::int32_t frame,
                                        std::int32_t* milliseconds) {
    if (handle == nullptr || milliseconds == nullptr)
        return IDP_ERR_FAIL;
    return static_cast<IffDecoder*>(handle)->frameDelay(frame, *milliseconds).code();
}

IdpResult IDP_STDCALL IDP_GetFrameLoop(ImageHandle handle, std::int32_t* frames) {
    if (handle == nullptr || frames == nullptr)
        return IDP_ERR_FAIL;
    return static_cast<IffDecoder*>(handle)->frameLoop(*frames).code();
}
