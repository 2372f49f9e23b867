// The interface behind every image handle: no data, the nine operations in their order, then
// the extensions after them.
#pragma once

#include <cstdint>

#include "base/Result.h"
#include "quorvane/Records.h"
#include "quorvane/ResultCodes.h"

class ImageDecoder {
  public:
    virtual ~ImageDecoder() = default;
    virtual IdpResult GetImageInfo(ImageInfo* info) = 0;
    virtual IdpResult GetPageInfo(std::int32_t page, PageInfo* info) = 0;
    virtual IdpResult PageDecode(const DecodeParams* params, PageBitmap* bitmap) = 0;
    virtual IdpResult ReservedA(std::uintptr_t, std::uintptr_t) { return IDP_ERR_UNSUPPORTED; }
    virtual IdpResult PageDecodeStart(std::uintptr_t, DecodeStartInfo*) {
        return IDP_ERR_UNSUPPORTED;
    }
    virtual IdpResult PageDecodeStep(RowBand*) { return IDP_ERR_UNSUPPORTED; }
    virtual IdpResult PageDecodeStop() { return IDP_ERR_UNSUPPORTED; }
    virtual IdpResult ReservedB(std::uintptr_t) { return IDP_ERR_UNSUPPORTED; }

    // The alpha extension: the picture's kind of alpha, and the alpha of the row the last step
    // gave, `room` bytes at `alpha`.
    virtual std::int32_t alphaKind() const { return IDP_ALPHA_NONE; }
    virtual IdpResult rowAlpha(std::uint8_t*, std::int32_t) { return IDP_ERR_UNSUPPORTED; }

    // The frame extension: the file's frames, the one the next decode gives, and their timing.
    virtual IdpResult frameCount(std::int32_t& count) = 0;
    virtual IdpResult selectFrame(std::int32_t frame) = 0;
    virtual IdpResult frameDelay(std::int32_t frame, std::int32_t& milliseconds) = 0;
    virtual IdpResult frameLoop(std::int32_t& count) = 0;

    // A call into the handle is under way: the host called back into it from a callback.
    virtual bool busy() const { return false; }

    // The handle's last failed operation, whose reason IDP_GetFailureReason gives (success when
    // none has failed), and a failure the exports found before reaching an operation.
    virtual Result lastFailure() const { return kOk; }
    virtual void keepFailure(const Result&) {}
};
