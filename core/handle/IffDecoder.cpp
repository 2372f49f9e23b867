#include "handle/IffDecoder.h"
#include "kinds/KindTable.h"

#include <cstring>
#include <new>

#include "decode/PageOutput.h"
#include "iff/HeaderWalk.h"

namespace {

// Marks the handle busy for the length of one call; `entered` is false for a call made from
// inside another.
class CallGuard {
  public:
    explicit CallGuard(bool& busy) : busy_(busy), entered_(!busy) { busy_ = true; }
    ~CallGuard() {
        if (entered_)
            busy_ = false;
    }
    CallGuard(const CallGuard&) = delete;
    CallGuard& operator=(const CallGuard&) = delete;
    bool entered() const { return entered_; }

  private:
    bool& busy_;
    bool entered_;
};

} // namespace

// Each operation of the interface answers the code of what it did, keeping a failure's reason
// for IDP_GetFailureReason; a call made from inside another is refused and changes nothing.
template <typename Operation> IdpResult IffDecoder::answered(Operation operation) {
    const CallGuard guard(inCall);
    if (!guard.entered())
        return IDP_ERR_FAIL;
    const Result result = operation();
    if (result.failed())
        lastFailure_ = result;
    return result.code();
}

IdpResult IffDecoder::GetImageInfo(ImageInfo* info) {
    return answered([&] { return describeImage(*info); });
}

IdpResult IffDecoder::GetPageInfo(std::int32_t page, PageInfo* info) {
    return answered([&] { return describePage(page, *info); });
}

IdpResult IffDecoder::PageDecode(const DecodeParams* params, PageBitmap* bitmap) {
    return answered([&] { return decodePage(*params, *bitmap); });
}

IdpResult IffDecoder::PageDecodeStart(std::uintptr_t, DecodeStartInfo* info) {
    return answered([&] { return startRows(*info); });
}

IdpResult IffDecoder::PageDecodeStep(RowBand* band) {
    return answered([&] { return stepRow(*band); });
}

IdpResult IffDecoder::PageDecodeStop() {
    return answered([] { return kOk; });
}

IdpResult IffDecoder::rowAlpha(std::uint8_t* alpha, std::int32_t room) {
    return answered([&] { return alphaOfRow(alpha, room); });
}

Result IffDecoder::describeImage(ImageInfo& image) {
    if (!headerRead) {
        header = PictureHeader{};
        QV_TRY(walkHeader(window, header, walkTable()));
        headerRead = true;
    }
    image.reserved0 = 0;
    image.formatTag = kIffFormatTag;
    image.width = header.info.width;
    image.height = header.info.height;
    image.bitsPerSample = header.info.bitsPerSample;
    image.samplesPerPixel = header.info.samplesPerPixel;
    image.pageCount = 1;
    return kOk;
}

Result IffDecoder::describePage(std::int32_t page, PageInfo& info) {
    if (page != 0)
        return {IDP_ERR_NO_PAGE, "the picture has only page 0, not page %d", page};
    std::memcpy(&info, &header.info, sizeof header.info);
    return kOk;
}

Result IffDecoder::prepareDecode() {
    stepsReady = false;
    stepFailure = kOk;
    rowStepped = false;
    rows.reset();
    rowBuffer.reset();
    QV_TRY(planDecode(header, plan));
    QV_TRY(checkInputHolds(header, plan));
    nextRow = 0;
    rows.reset(plan.kind->create(window, header, plan));
    if (rows == nullptr)
        return {IDP_ERR_FAIL, "no memory for the decode"};
    const Result started = rows->start();
    if (started.failed()) {
        rows.reset();
        return started;
    }
    window.rewindTo(header.pixelDataOffset); // every decode starts at the first stored row
    return kOk;
}

Result IffDecoder::decodePage(const DecodeParams& params, PageBitmap& bitmap) {
    QV_TRY(prepareDecode());
    return writePage(header, plan, {*rows, nextRow}, params, bitmap);
}

Result IffDecoder::startRows(DecodeStartInfo& info) {
    QV_TRY(prepareDecode());
    // Zeroed, so that a row's padding up to the stride never shows stale memory. A page without
    // rows needs no row, however wide, just as its bitmap needs no pixels.
    const std::int32_t rowRoom = plan.output.height > 0 ? plan.rowBufferSize : 0;
    rowBuffer = allocateArray<std::uint8_t>(std::size_t(rowRoom), true);
    if (rowBuffer == nullptr)
        return {IDP_ERR_FAIL, "no memory for a row of %d bytes", rowRoom};
    describeRows(header, plan, info);
    stepsReady = true;
    return kOk;
}

Result IffDecoder::stepRow(RowBand& band) {
    // Without a started decode there are no buffers; after the last row there is no stored row.
    if (!stepsReady) {
        rowStepped = false;
        return {IDP_ERR_FAIL, "no row-by-row decode has been started"};
    }
    if (nextRow >= plan.output.height) {
        rowStepped = false;
        return {IDP_ERR_FAIL, "all %d rows have been given", plan.output.height};
    }
    if (stepFailure.failed())
        return stepFailure;
    Result stepped = writeStep(plan, {*rows, nextRow}, rowBuffer.get(), band);
    rowStepped = stepped.ok();
    if (!rowStepped)
        stepFailure = stepped;
    return stepped;
}

std::int32_t IffDecoder::alphaKind() const {
    if (!headerRead)
        return IDP_ALPHA_NONE;
    DecodePlan planned;
    return planDecode(header, planned).ok() ? planned.alphaKind : IDP_ALPHA_NONE;
}

Result IffDecoder::alphaOfRow(std::uint8_t* alpha, std::int32_t room) {
    // A decode under way answers from its own plan: the same as the description's.
    if ((stepsReady ? plan.alphaKind : alphaKind()) == IDP_ALPHA_NONE)
        return {IDP_ERR_UNSUPPORTED, "the picture has no alpha"};
    if (!stepsReady || !rowStepped || rows == nullptr)
        return {IDP_ERR_FAIL, "no row has been given whose alpha could be had"};
    if (room < plan.output.width)
        return {IDP_ERR_FAIL, "the alpha needs %d bytes, and %d were given", plan.output.width,
                room};
    return rows->rowAlpha(alpha);
}
