// The exported entry points and the plug-in's two description records.
#include <cstring>
#include <new>

#include "handle/IffDecoder.h"
#include "plugin/Module.h"
#include "quorvane/Exports.h"

// Null until DllMain stores the instance at process attach; IDP_Init needs it to load its strings.
HINSTANCE moduleHandle = nullptr;

namespace {

// Zero from load until IDP_Init fills them; FormatInfo is cleared first.
FormatInfo formatInfo{};
// Static, because IDP_GetPlugInInfo hands out its address and the host reads it after the call has
// returned.
PlugInInfo plugInInfo{};

constexpr char kExtensions[] = "IFF\0LBM\0ILBM\0";
// 4 + 4 + 5 bytes for the three names with their NULs, and 1 for the NUL the compiler adds, which
// closes the list as an empty string.
static_assert(sizeof kExtensions == 14, "three extensions, each NUL-terminated, and an empty one");

constexpr UINT kPlugInNameString = 1;
constexpr UINT kFormatDescriptionString = 2;

// The reason of each thread's last failed IDP_OpenImage, which left no handle to keep it: its
// text and numbers in three of the system's thread-local slots. The C runtime's thread_local
// would allocate on a thread's first use, memory the host sees the plug-in keep.
class OpenFailures {
  public:
    OpenFailures() : slots_{TlsAlloc(), TlsAlloc(), TlsAlloc()} {}
    // Gives the slots back when the module unloads; they belong to the process, so a host that
    // loads and unloads repeatedly would otherwise use them up.
    ~OpenFailures() {
        for (const DWORD slot : slots_)
            TlsFree(slot);
    }
    // A copy would free the same three slots a second time.
    OpenFailures(const OpenFailures&) = delete;
    OpenFailures& operator=(const OpenFailures&) = delete;

    // Stores the pointer to the text, not the text, so the reason must outlive this call, as a
    // string literal does. The code in `why` is not stored.
    void keep(const Result& why) const {
        TlsSetValue(slots_[0], const_cast<char*>(why.reasonFormat()));
        TlsSetValue(slots_[1], wordOf(why.first()));
        TlsSetValue(slots_[2], wordOf(why.second()));
    }
    // The open answers IDP_ERR_UNKNOWN_FORMAT whatever failed; only the reason is kept.
    Result last() const {
        const auto* reason = static_cast<const char*>(TlsGetValue(slots_[0]));
        // A new slot reads null on every thread, so null here means that this thread has had no
        // open refused.
        if (reason == nullptr)
            return kOk;
        return {IDP_ERR_UNKNOWN_FORMAT, reason, numberOf(TlsGetValue(slots_[1])),
                numberOf(TlsGetValue(slots_[2]))};
    }

  private:
    // Goes through the unsigned 32-bit type so that a negative number is not sign-extended in a
    // 64-bit word: -1 is kept as 0xFFFFFFFF, and numberOf turns that back into -1.
    static LPVOID wordOf(std::int32_t number) {
        return reinterpret_cast<LPVOID>(std::uintptr_t(std::uint32_t(number)));
    }
    static std::int32_t numberOf(LPVOID word) {
        return std::int32_t(std::uint32_t(reinterpret_cast<std::uintptr_t>(word)));
    }

    DWORD slots_[3];
};

// Built while the module loads, so the slots exist before the first open. It can be const because
// what changes lies in the system's slots.
const OpenFailures openFailures;

// `code` is what the host gets and may differ from the code inside `why`: when the first 4 bytes
// cannot be read, `why` carries IDP_ERR_READ while the host sees IDP_ERR_UNKNOWN_FORMAT.
IdpResult refuseOpen(IdpResult code, const Result& why) {
    openFailures.keep(why);
    return code;
}

// A call given a null pointer where it writes or reads a record: the failure stays with the
// handle for IDP_GetFailureReason, unless the handle is inside a call, which nothing changes.
IdpResult notGiven(ImageDecoder& decoder, const char* reason) {
    if (!decoder.busy())
        decoder.keepFailure({IDP_ERR_FAIL, reason});
    return IDP_ERR_FAIL;
}

} // namespace

extern "C" {

// Fills both records in place, so a repeated call writes them again and pointers the host already
// holds stay valid.
IdpResult IDP_STDCALL IDP_Init(std::uintptr_t) {
    formatInfo.formatTag = kIffFormatTag;
    formatInfo.extensions = kExtensions;
    formatInfo.constant68 = 0x00D7D7F0;
    formatInfo.reserved72 = 0;
    // The size passed is that of the whole array, and LoadStringA cuts a longer text to fit it,
    // NUL included.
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

// Answers the record itself, not a copy, so the host must not free it. Before IDP_Init it reads as
// zeros, with no formats listed.
IdpResult IDP_STDCALL IDP_GetPlugInInfo(PlugInInfo** info) {
    if (info == nullptr)
        return IDP_ERR_FAIL;
    *info = &plugInInfo;
    return IDP_OK;
}

// Checks run from cheapest to dearest: the pointers, the file size, the 4-byte identifier, then a
// full reading of the description. `*handle` is set to null first and filled only at the end, so a
// refused open leaves null there.
IdpResult IDP_STDCALL IDP_OpenImage(const StreamSource* source, ImageHandle* handle) {
    if (handle == nullptr)
        return refuseOpen(IDP_ERR_UNKNOWN_FORMAT, {IDP_ERR_FAIL, "no handle variable was given"});
    *handle = nullptr;
    if (source == nullptr || source->needBytes == nullptr)
        return refuseOpen(IDP_ERR_UNKNOWN_FORMAT,
                          {IDP_ERR_FAIL, "no stream source with a needBytes callback was given"});
    // A file shorter than the probe cannot hold a group identifier; asking for it would have the
    // host vouch for bytes outside its buffer.
    if (source->fileSize < 4)
        return refuseOpen(IDP_ERR_UNKNOWN_FORMAT,
                          {IDP_ERR_UNKNOWN_FORMAT, "the file holds %d bytes, fewer than 4",
                           std::int32_t(source->fileSize)});
    // `data` is read only after this call has succeeded, as the host vouches here for the 4 bytes
    // that the comparisons below look at.
    if (source->needBytes(source->user, 4, nullptr) == 0)
        return refuseOpen(IDP_ERR_UNKNOWN_FORMAT,
                          {IDP_ERR_READ, "the host did not give the file's first 4 bytes"});
    // A CAT or LIST holds its picture in a member FORM, which the header walk finds.
    if (std::memcmp(source->data, "FORM", 4) != 0 && std::memcmp(source->data, "FOR4", 4) != 0 &&
        std::memcmp(source->data, "CAT ", 4) != 0 && std::memcmp(source->data, "LIST", 4) != 0)
        return refuseOpen(IDP_ERR_UNKNOWN_FORMAT,
                          {IDP_ERR_UNKNOWN_FORMAT,
                           "the file begins with none of FORM, FOR4, CAT and LIST: not IFF"});

    // The nothrow form answers null when memory runs out, where plain new would throw towards a
    // host that calls through a C interface.
    IffDecoder* decoder = new (std::nothrow) IffDecoder(*source);
    if (decoder == nullptr)
        return refuseOpen(IDP_ERR_FAIL, {IDP_ERR_FAIL, "no memory for a decoder"});
    // A trial description, thrown away: the host receives a handle only for a picture whose header
    // could be read.
    ImageInfo scratch{};
    ImageDecoder* image = decoder;
    if (image->GetImageInfo(&scratch) != IDP_OK) {
        // Copied before the delete, since the decoder that keeps the failure is about to go.
        const Result described = image->lastFailure();
        delete image;
        return refuseOpen(IDP_ERR_UNKNOWN_FORMAT, described);
    }
    *handle = image;
    return IDP_OK;
}

IdpResult IDP_STDCALL IDP_CloseImage(ImageHandle handle) {
    // Not from inside a call into the same handle, whose decode would go on in freed memory.
    if (handle != nullptr && handle->busy())
        return IDP_ERR_FAIL;
    // A null handle comes here too; deleting null does nothing, so closing it answers IDP_OK.
    delete handle;
    return IDP_OK;
}

// The pattern of the entry points below: a null handle fails with no reason kept, as there is no
// decoder to keep it; a null record fails with a reason kept in the handle; anything else goes to
// the decoder, whose answer is returned as it is.
IdpResult IDP_STDCALL IDP_GetImageInfo(ImageHandle handle, ImageInfo* info) {
    if (handle == nullptr)
        return IDP_ERR_FAIL;
    if (info == nullptr)
        return notGiven(*handle, "no ImageInfo record was given");
    return handle->GetImageInfo(info);
}

IdpResult IDP_STDCALL IDP_GetPageInfo(ImageHandle handle, std::int32_t page, PageInfo* info) {
    if (handle == nullptr)
        return IDP_ERR_FAIL;
    if (info == nullptr)
        return notGiven(*handle, "no PageInfo record was given");
    return handle->GetPageInfo(page, info);
}

// `params` is checked before `bitmap`, so when both are null the kept reason names DecodeParams.
IdpResult IDP_STDCALL IDP_PageDecode(ImageHandle handle, const DecodeParams* params,
                                     PageBitmap* bitmap) {
    if (handle == nullptr)
        return IDP_ERR_FAIL;
    if (params == nullptr)
        return notGiven(*handle, "no DecodeParams record was given");
    if (bitmap == nullptr)
        return notGiven(*handle, "no PageBitmap record was given");
    return handle->PageDecode(params, bitmap);
}

IdpResult IDP_STDCALL IDP_PageDecodeStart(ImageHandle handle, std::uintptr_t hostArg,
                                          DecodeStartInfo* info) {
    if (handle == nullptr)
        return IDP_ERR_FAIL;
    if (info == nullptr)
        return notGiven(*handle, "no DecodeStartInfo record was given");
    return handle->PageDecodeStart(hostArg, info);
}

IdpResult IDP_STDCALL IDP_PageDecodeStep(ImageHandle handle, RowBand* band) {
    if (handle == nullptr)
        return IDP_ERR_FAIL;
    if (band == nullptr)
        return notGiven(*handle, "no RowBand record was given");
    return handle->PageDecodeStep(band);
}

IdpResult IDP_STDCALL IDP_PageDecodeStop(ImageHandle handle) {
    if (handle == nullptr)
        return IDP_ERR_FAIL;
    return handle->PageDecodeStop();
}

} // extern "C"

// A busy handle is refused here, before `kind` is looked at, so `*kind` stays unwritten; the kind
// is read straight from the decoder and has no result code of its own to refuse with.
IdpResult IDP_STDCALL IDP_GetAlphaKind(ImageHandle handle, std::int32_t* kind) {
    if (handle == nullptr || handle->busy())
        return IDP_ERR_FAIL;
    if (kind == nullptr)
        return notGiven(*handle, "no place for the alpha kind was given");
    *kind = handle->alphaKind();
    return IDP_OK;
}

IdpResult IDP_STDCALL IDP_GetRowAlpha(ImageHandle handle, std::uint8_t* alpha, std::int32_t room) {
    if (handle == nullptr)
        return IDP_ERR_FAIL;
    if (alpha == nullptr)
        return notGiven(*handle, "no buffer for the alpha was given");
    return handle->rowAlpha(alpha, room);
}

// A failure here is not itself recorded, so the reason the host is asking for is not overwritten
// by a bad `text` or `room`.
IdpResult IDP_STDCALL IDP_GetFailureReason(ImageHandle handle, char* text, std::int32_t room) {
    if (text == nullptr || room <= 0)
        return IDP_ERR_FAIL;
    // Without a handle the reason comes from the calling thread's slots, so it must be asked for
    // on the thread whose open failed. A later successful open does not clear it.
    const Result failure = handle != nullptr ? handle->lastFailure() : openFailures.last();
    failure.describe(text, std::size_t(room));
    return IDP_OK;
}

IdpResult IDP_STDCALL IDP_GetFrameCount(ImageHandle handle, std::int32_t* frames) {
    if (handle == nullptr)
        return IDP_ERR_FAIL;
    if (frames == nullptr)
        return notGiven(*handle, "no place for the frame count was given");
    // The decoder takes a reference, so the null check has to come before this dereference.
    return handle->frameCount(*frames);
}

IdpResult IDP_STDCALL IDP_SelectFrame(ImageHandle handle, std::int32_t frame) {
    if (handle == nullptr)
        return IDP_ERR_FAIL;
    return handle->selectFrame(frame);
}

// With both `handle` and `milliseconds` null the handle check answers first, and no reason is
// kept.
IdpResult IDP_STDCALL IDP_GetFrameDelay(ImageHandle handle, std::int32_t frame,
                                        std::int32_t* milliseconds) {
    if (handle == nullptr)
        return IDP_ERR_FAIL;
    if (milliseconds == nullptr)
        return notGiven(*handle, "no place for the frame's delay was given");
    return handle->frameDelay(frame, *milliseconds);
}

IdpResult IDP_STDCALL IDP_GetFrameLoop(ImageHandle handle, std::int32_t* frames) {
    if (handle == nullptr)
        return IDP_ERR_FAIL;
    if (frames == nullptr)
        return notGiven(*handle, "no place for the loop's frames was given");
    return handle->frameLoop(*frames);
}
