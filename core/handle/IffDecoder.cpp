#include "handle/IffDecoder.h"
#include "kinds/KindTable.h"

#include <cstring>
#include <new>

#include "decode/PageOutput.h"
#include "iff/HeaderWalk.h"
#include "kinds/anim/FrameRows.h"

IdpResult IffDecoder::GetImageInfo(ImageInfo* info) {
    if (!headerRead) {
        header = PictureHeader{};
        const IdpResult walked = walkHeader(window, header, walkTable());
        if (walked != IDP_OK)
            return walked;
        headerRead = true;
    }
    info->reserved0 = 0;
    info->formatTag = 0x00464649;
    info->width = header.info.width;
    info->height = header.info.height;
    info->bitsPerSample = header.info.bitsPerSample;
    info->samplesPerPixel = header.info.samplesPerPixel;
    info->pageCount = 1;
    return IDP_OK;
}

IdpResult IffDecoder::GetPageInfo(std::int32_t page, PageInfo* info) {
    if (page != 0)
        return IDP_ERR_NO_PAGE;
    std::memcpy(info, &header.info, sizeof header.info);
    return IDP_OK;
}

IdpResult IffDecoder::prepareDecode() {
    stepsReady = false;
    stepFailure = IDP_OK;
    rowStepped = false;
    rows.reset();
    rowBuffer.reset();
    // A selected frame of an animation is composed first, and its rows come from the frame; so
    // is the first frame of an animation that begins with a delta.
    const bool composing =
        header.pixelDelta ||
        (frameSelected && selected.animated && (selected.step > 0 || composable(header)));
    described = &header;
    if (composing) {
        const Result composed = composeSelected();
        if (composed.failed())
            return composed.code();
        described = &frames->shownHeader();
    }
    const IdpResult planned = planDecode(*described, plan);
    if (planned != IDP_OK)
        return planned;
    const IdpResult held = checkInputHolds(*described, plan);
    if (held != IDP_OK)
        return held;
    nextRow = 0;
    rows.reset(composing ? createFrameRows(window, *described, plan, frames->shownFrame())
                         : plan.kind->create(window, header, plan));
    if (rows == nullptr)
        return IDP_ERR_FAIL;
    const IdpResult started = rows->start();
    if (started != IDP_OK) {
        rows.reset();
        return started;
    }
    window.rewindTo(header.pixelDataOffset); // every decode starts at the first stored row
    return IDP_OK;
}

IdpResult IffDecoder::PageDecode(const DecodeParams* params, PageBitmap* bitmap) {
    const IdpResult prepared = prepareDecode();
    if (prepared != IDP_OK)
        return prepared;
    return writePage(*described, plan, {*rows, nextRow}, *params, *bitmap);
}

IdpResult IffDecoder::PageDecodeStart(std::uintptr_t, DecodeStartInfo* info) {
    const IdpResult prepared = prepareDecode();
    if (prepared != IDP_OK)
        return prepared;
    // Zeroed, so that a row's padding up to the stride never shows stale memory. A page without
    // rows needs no row, however wide, just as its bitmap needs no pixels.
    const std::int32_t rowRoom = plan.output.height > 0 ? plan.rowBufferSize : 0;
    rowBuffer = allocateArray<std::uint8_t>(std::size_t(rowRoom), true);
    if (rowBuffer == nullptr)
        return IDP_ERR_FAIL;
    describeRows(*described, plan, *info);
    stepsReady = true;
    return IDP_OK;
}

IdpResult IffDecoder::PageDecodeStep(RowBand* band) {
    // Without a started decode there are no buffers; after the last row there is no stored row.
    if (!stepsReady || nextRow >= plan.output.height) {
        rowStepped = false;
        return IDP_ERR_FAIL;
    }
    if (stepFailure != IDP_OK)
        return stepFailure;
    stepFailure = writeStep(plan, {*rows, nextRow}, rowBuffer.get(), *band);
    rowStepped = stepFailure == IDP_OK;
    return stepFailure;
}

IdpResult IffDecoder::PageDecodeStop() { return IDP_OK; }

std::int32_t IffDecoder::alphaKind() const {
    if (!headerRead)
        return IDP_ALPHA_NONE;
    DecodePlan planned;
    return planDecode(header, planned) == IDP_OK ? planned.alphaKind : IDP_ALPHA_NONE;
}

IdpResult IffDecoder::rowAlpha(std::uint8_t* alpha, std::int32_t room) {
    // A decode under way answers from its own plan: the same as the description's.
    if ((stepsReady ? plan.alphaKind : alphaKind()) == IDP_ALPHA_NONE)
        return IDP_ERR_UNSUPPORTED;
    if (!stepsReady || !rowStepped || rows == nullptr || room < plan.output.width)
        return IDP_ERR_FAIL;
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

Result IffDecoder::frameCount(std::int32_t& count) {
    QV_TRY(makeFrames());
    return frames->count(window, count);
}

Result IffDecoder::selectFrame(std::int32_t frame) {
    QV_TRY(makeFrames()); // the frame is found without counting those after it
    FramePlace place;
    QV_TRY(frames->locate(window, frame, place));
    if (!headerRead || place.member != headerMember) {
        PictureHeader member;
        const IdpResult walked = walkHeader(window, member, walkTable(), place.member);
        if (walked != IDP_OK)
            return Result(walked, "picture %d of the file cannot be described", place.member);
        header = member;
        headerRead = true;
        headerMember = place.member;
    }
    // The rows under way belong to the frame before; the next decode starts afresh.
    stepsReady = false;
    rowStepped = false;
    rows.reset();
    described = &header;
    selected = place;
    frameSelected = true;
    return kOk;
}

Result IffDecoder::frameDelay(std::int32_t frame, std::int32_t& milliseconds) {
    QV_TRY(makeFrames());
    return frames->delay(window, frame, milliseconds);
}

Result IffDecoder::frameLoop(std::int32_t& count) {
    QV_TRY(frameCount(count));
    // Finding the loop composes frames into the buffers a row-by-row decode may be reading.
    stepsReady = false;
    rowStepped = false;
    rows.reset();
    return frames->loop(window, count);
}
