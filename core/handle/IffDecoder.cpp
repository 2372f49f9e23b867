#include "handle/IffDecoder.h"
#include "kinds/KindTable.h"

#include <cstring>
#include <new>

#include "decode/PageOutput.h"
#include "iff/HeaderWalk.h"
#include "kinds/anim/FrameRows.h"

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

IdpResult IffDecoder::frameCount(std::int32_t& count) {
    return answered([&] { return countFrames(count); });
}

IdpResult IffDecoder::selectFrame(std::int32_t frame) {
    return answered([&] { return select(frame); });
}

IdpResult IffDecoder::frameDelay(std::int32_t frame, std::int32_t& milliseconds) {
    return answered([&] { return delayOf(frame, milliseconds); });
}

IdpResult IffDecoder::frameLoop(std::int32_t& count) {
    return answered([&] { return loopOf(count); });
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
    // A selected frame of an animation is composed first, and its rows come from the frame; so
    // is the first frame of an animation that begins with a delta.
    const bool composing =
        header.pixelDelta ||
        (frameSelected && selected.animated && (selected.step > 0 || composable(header)));
    shown = &header;
    if (composing) {
        QV_TRY(composeSelected());
        shown = &frames->shownHeader();
    }
    QV_TRY(planDecode(*shown, plan));
    QV_TRY(checkInputHolds(*shown, plan));
    nextRow = 0;
    rows.reset(composing ? createFrameRows(window, *shown, plan, frames->shownFrame())
                         : plan.kind->create(window, header, plan));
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
    return writePage(*shown, plan, {*rows, nextRow}, params, bitmap);
}

Result IffDecoder::startRows(DecodeStartInfo& info) {
    QV_TRY(prepareDecode());
    // Zeroed, so that a row's padding up to the stride never shows stale memory. A page without
    // rows needs no row, however wide, just as its bitmap needs no pixels.
    const std::int32_t rowRoom = plan.output.height > 0 ? plan.rowBufferSize : 0;
    rowBuffer = allocateArray<std::uint8_t>(std::size_t(rowRoom), true);
    if (rowBuffer == nullptr)
        return {IDP_ERR_FAIL, "no memory for a row of %d bytes", rowRoom};
    describeRows(*shown, plan, info);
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

Result IffDecoder::makeFrames() {
    if (frames == nullptr)
        frames.reset(new (std::nothrow) AnimFrames(walkTable()));
    return frames != nullptr ? kOk : Result(IDP_ERR_FAIL, "no memory for the frames");
}

Result IffDecoder::composeSelected() {
    QV_TRY(makeFrames());
    FramePlace place = selected;
    if (!frameSelected)
        QV_TRY(frames->locate(window, 0, place));
    return frames->compose(window, place);
}

Result IffDecoder::countFrames(std::int32_t& count) {
    QV_TRY(makeFrames());
    return frames->count(window, count);
}

Result IffDecoder::select(std::int32_t frame) {
    QV_TRY(makeFrames()); // the frame is found without counting those after it
    FramePlace place;
    QV_TRY(frames->locate(window, frame, place));
    if (!headerRead || place.member != headerMember) {
        PictureHeader member;
        const Result walked = walkHeader(window, member, walkTable(), place.member);
        if (walked.failed())
            return walked;
        header = member;
        if (member.cmapData == member.bitmap.cmykColours) // the map converted into the record
            header.cmapData = header.bitmap.cmykColours;
        headerRead = true;
        headerMember = place.member;
    }
    // The rows under way belong to the frame before; the next decode starts afresh.
    stepsReady = false;
    rowStepped = false;
    rows.reset();
    shown = &header;
    selected = place;
    frameSelected = true;
    return kOk;
}

Result IffDecoder::delayOf(std::int32_t frame, std::int32_t& milliseconds) {
    QV_TRY(makeFrames());
    return frames->delay(window, frame, milliseconds);
}

Result IffDecoder::loopOf(std::int32_t& count) {
    QV_TRY(countFrames(count));
    // Finding the loop composes frames into the buffers a row-by-row decode may be reading.
    stepsReady = false;
    rowStepped = false;
    rows.reset();
    return frames->loop(window, count);
}
