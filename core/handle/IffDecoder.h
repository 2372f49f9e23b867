// The decoder behind every handle: the input window, the walk's description of the picture, and
// the decode under way (its plan, its row source and the rows done).
#pragma once

#include <cstdint>
#include <memory>

#include "decode/DecodePlan.h"
#include "decode/HeapArray.h"
#include "decode/RowSource.h"
#include "handle/ImageDecoder.h"
#include "iff/InputWindow.h"
#include "iff/PictureHeader.h"
#include "kinds/anim/AnimFrames.h"

class IffDecoder final : public ImageDecoder {
  public:
    explicit IffDecoder(const StreamSource& host) : window(host) {}
    ~IffDecoder() override = default;
    IffDecoder(const IffDecoder&) = delete;
    IffDecoder& operator=(const IffDecoder&) = delete;

    IdpResult GetImageInfo(ImageInfo* info) override;
    IdpResult GetPageInfo(std::int32_t page, PageInfo* info) override;
    IdpResult PageDecode(const DecodeParams* params, PageBitmap* bitmap) override;
    IdpResult PageDecodeStart(std::uintptr_t hostArg, DecodeStartInfo* info) override;
    IdpResult PageDecodeStep(RowBand* band) override;
    IdpResult PageDecodeStop() override;

    // Plans a decode from the description, readies its row source and rewinds to the first
    // stored row; nothing is allocated when the plan refuses the picture.
    IdpResult prepareDecode();

    // The alpha extension: the picture's kind of alpha, and the alpha of the row last stepped.
    // The kind comes from the plan of the description, without a decode; a picture no kind
    // decodes has none. A row's alpha needs a decode whose last step gave a row.
    std::int32_t alphaKind() const;
    IdpResult rowAlpha(std::uint8_t* alpha, std::int32_t room);

    // The frame extension: the file's frames, the one the next decode gives, and their timing.
    // Selecting a frame describes its picture; it and finding the loop end a row-by-row decode.
    Result frameCount(std::int32_t& count);
    Result selectFrame(std::int32_t frame);
    Result frameDelay(std::int32_t frame, std::int32_t& milliseconds);
    Result frameLoop(std::int32_t& count);
    Result makeFrames();
    Result composeSelected();

    InputWindow window;
    PictureHeader header;
    bool headerRead = false;
    std::int32_t headerMember = 0; // the picture of the file the header describes

    std::unique_ptr<AnimFrames> frames; // made by the first call of the frame extension
    FramePlace selected;
    bool frameSelected = false;
    const PictureHeader* described = &header; // the picture the decode under way shows

    DecodePlan plan;
    std::unique_ptr<RowSource> rows;
    HeapArray<std::uint8_t> rowBuffer; // the row each step hands the host
    std::int32_t nextRow = 0;
    bool stepsReady = false; // a row-by-row decode is under way
    // A failed step's code: every later step of the decode answers it again without touching
    // the band or the row source, which stopped inside the row.
    IdpResult stepFailure = IDP_OK;
    bool rowStepped = false; // the decode's last step gave a row, whose alpha can be had
};
