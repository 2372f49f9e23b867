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
#include "kinds/PictureHeader.h"
#include "kinds/anim/AnimFrames.h"

// The format tag of IFF pictures, in the plug-in's FormatInfo and every ImageInfo: "IFF".
constexpr std::uint32_t kIffFormatTag = 0x00464649;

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
    Result prepareDecode();

    // The alpha extension: the picture's kind of alpha, and the alpha of the row last stepped.
    // The kind comes from the plan of the description, without a decode; a picture no kind
    // decodes has none. A row's alpha needs a decode whose last step gave a row.
    std::int32_t alphaKind() const override;
    IdpResult rowAlpha(std::uint8_t* alpha, std::int32_t room) override;
    bool busy() const override { return inCall; }
    Result lastFailure() const override { return lastFailure_; }
    void keepFailure(const Result& failure) override { lastFailure_ = failure; }

    // The frame extension: the file's frames, the one the next decode gives, and their timing.
    // Selecting a frame describes its picture; it and finding the loop end a row-by-row decode.
    IdpResult frameCount(std::int32_t& count) override;
    IdpResult selectFrame(std::int32_t frame) override;
    IdpResult frameDelay(std::int32_t frame, std::int32_t& milliseconds) override;
    IdpResult frameLoop(std::int32_t& count) override;

    // What tests look at, read-only: the description once walked, the plan and the decode
    // under way.
    bool described() const { return headerRead; }
    const PictureHeader& description() const { return header; }
    std::uint32_t readOffset() const { return window.readOffset(); }
    const DecodePlan& decodePlan() const { return plan; }
    RowSource* rowSource() const { return rows.get(); }
    std::int32_t rowsDone() const { return nextRow; }

  private:
    template <typename Operation> IdpResult answered(Operation operation);
    Result describeImage(ImageInfo& image);
    Result describePage(std::int32_t page, PageInfo& info);
    Result decodePage(const DecodeParams& params, PageBitmap& bitmap);
    Result startRows(DecodeStartInfo& info);
    Result stepRow(RowBand& band);
    Result alphaOfRow(std::uint8_t* alpha, std::int32_t room);
    Result countFrames(std::int32_t& count);
    Result select(std::int32_t frame);
    Result delayOf(std::int32_t frame, std::int32_t& milliseconds);
    Result loopOf(std::int32_t& count);
    Result makeFrames();
    Result composeSelected();

    InputWindow window;
    PictureHeader header;
    bool headerRead = false;
    std::int32_t headerMember = 0; // the picture of the file the header describes

    std::unique_ptr<AnimFrames> frames; // made by the first call of the frame extension
    FramePlace selected;
    bool frameSelected = false;
    const PictureHeader* shown = &header; // the picture the decode under way shows

    DecodePlan plan;
    std::unique_ptr<RowSource> rows;
    HeapArray<std::uint8_t> rowBuffer; // the row each step hands the host
    std::int32_t nextRow = 0;
    bool stepsReady = false; // a row-by-row decode is under way
    // A failed step's answer: every later step of the decode answers it again without touching
    // the band or the row source, which stopped inside the row.
    Result stepFailure;
    bool rowStepped = false; // the decode's last step gave a row, whose alpha can be had
    // A call is under way: a call made into the handle meanwhile, from the host's progress or
    // read callback, is refused with IDP_ERR_FAIL and changes nothing.
    bool inCall = false;
    Result lastFailure_; // the last failed operation's answer and reason
};
