// The interface behind every image handle.
#pragma once

#include <cstdint>

#include "base/Result.h"
#include "quorvane/Records.h"

class ImageDecoder {
  public:
    virtual ~ImageDecoder() = default;
    virtual Result GetImageInfo(ImageInfo* info) = 0;
    virtual Result GetPageInfo(std::int32_t page, PageInfo* info) = 0;
    virtual Result PageDecode(const DecodeParams* params, PageBitmap* bitmap) = 0;
    virtual Result ReservedA(std::uintptr_t, std::uintptr_t) { return notProvided(); }
    virtual Result PageDecodeStart(std::uintptr_t, DecodeStartInfo*) { return notProvided(); }
    virtual Result PageDecodeStep(RowBand*) { return notProvided(); }
    virtual Result PageDecodeStop() { return notProvided(); }
    virtual Result ReservedB(std::uintptr_t) { return notProvided(); }

    // The alpha extension, after the nine: the picture's kind of alpha, and the alpha of the row
    // the last step gave, `room` bytes at `alpha`.
    virtual std::int32_t alphaKind() const { return IDP_ALPHA_NONE; }
    virtual Result rowAlpha(std::uint8_t*, std::int32_t) {
        return {IDP_ERR_UNSUPPORTED, "the picture has no alpha"};
    }

    // The handle's last failed call, whose reason IDP_GetFailureReason gives; success when none
    // has failed.
    const Result& lastFailure() const { return lastFailure_; }
    void keepFailure(const Result& failure) { lastFailure_ = failure; }

  private:
    static Result notProvided() {
        return {IDP_ERR_UNSUPPORTED, "the decoder does not provide this operation"};
    }

    Result lastFailure_;
};
