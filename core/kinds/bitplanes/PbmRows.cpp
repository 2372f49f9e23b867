// PBM rows: one byte per pixel, padded to an even width (and a mask plane after them), plain or
// ByteRun1; the bytes are palette indices (coloured through the row's palette when the rows have
// palettes of their own), or HAM codes.
#include <cstring>
#include <memory>
#include <new>

#include "decode/HeapArray.h"
#include "decode/RowSource.h"
#include "decode/StoredRows.h"
#include "kinds/PictureHeader.h"
#include "kinds/bitplanes/Bitplanes.h"
#include "kinds/bitplanes/PlaneAlpha.h"
#include "kinds/linepalette/IndexedColour.h"
#include "kinds/linepalette/LinePalette.h"
#include "kinds/planes/PixelKernels.h"

namespace {

class PbmRows final : public RowSource {
  public:
    PbmRows(InputWindow& window, const PictureHeader& header, const DecodePlan& plan)
        : window_(window), header_(header), plan_(plan) {}

    Result start() override {
        pixels_ = allocateArray<std::uint8_t>(std::size_t(plan_.workBufferSize));
        if (pixels_ == nullptr)
            return noMemoryFor(plan_.workBufferSize);
        palette_.start(window_, header_);
        return kOk;
    }

    Result produceRow(std::int32_t row, std::uint8_t* destination) override {
        QV_TRY(palette_.advanceTo(row));
        const bool compressed = header_.bitmap.compression == 1;
        const std::int32_t width = header_.info.width;
        // With alpha the whole stored row is kept, its mask plane included, for rowAlpha.
        if (plan_.alphaKind != IDP_ALPHA_NONE)
            return produceKeptRow(compressed, width, destination);
        // Indices go straight to the destination; the pad byte and a mask plane are consumed
        // without touching the row before it.
        if (header_.bitmap.ham == HamMode::None) {
            QV_TRY(readStoredRow(window_, compressed, plan_.storedRowBytes, destination, width));
            if (header_.linePalettes.used != LinePaletteKind::None)
                expandIndexedRow(destination, width, palette_.colours());
            return kOk;
        }
        QV_TRY(readStoredRow(window_, compressed, plan_.storedRowBytes, pixels_.get(), width));
        convertHamChunkyRow(pixels_.get(), header_.bitmap.ham == HamMode::Ham6 ? 4 : 6, width,
                            palette_.colours(), destination);
        return kOk;
    }

    Result rowAlpha(std::uint8_t* alpha) override {
        chunkyRowAlpha(header_, pixels_.get(), alpha);
        return kOk;
    }

  private:
    Result produceKeptRow(bool compressed, std::int32_t width, std::uint8_t* destination) {
        QV_TRY(readStoredRow(window_, compressed, plan_.storedRowBytes, pixels_.get(),
                             plan_.storedRowBytes));
        if (header_.bitmap.ham != HamMode::None) {
            convertHamChunkyRow(pixels_.get(), header_.bitmap.ham == HamMode::Ham6 ? 4 : 6, width,
                                palette_.colours(), destination);
            return kOk;
        }
        std::memcpy(destination, pixels_.get(), std::size_t(width));
        if (header_.linePalettes.used != LinePaletteKind::None)
            expandIndexedRow(destination, width, palette_.colours());
        return kOk;
    }

    InputWindow& window_;
    const PictureHeader& header_;
    const DecodePlan& plan_;
    HeapArray<std::uint8_t> pixels_;
    LinePalette palette_; // HAM's code-0 colours, and the rows' own palettes
};

bool matches(const PictureHeader& header) { return header.type == GroupType::Pbm; }

Result plan(const PictureHeader& header, DecodePlan& plan) {
    QV_TRY(checkBitmapHeader(header));
    if (header.bitmap.ham == HamMode::None && header.linePalettes.used == LinePaletteKind::None &&
        header.info.samplesPerPixel != 1)
        return {IDP_ERR_UNSUPPORTED, "PBM pictures of %d planes are not read",
                header.bitmap.planes};
    planBitmapOutput(header, true, plan);
    const std::int64_t width = header.info.width;
    const std::int64_t planeRow = bitplaneRowBytes(width);
    QV_TRY(planStoredRows(header, (width + 1) / 2 * 2 + header.bitmap.maskPlane * planeRow, plan));
    // HAM rows are converted from the work buffer, which must hold a byte per pixel.
    if (header.bitmap.ham != HamMode::None && width > plan.workBufferSize)
        plan.workBufferSize = std::int32_t(width);
    plan.leastInputBytes = leastStoredBytes(plan.output.height, plan.storedRowBytes);
    // A picture with alpha keeps its whole stored row in the work buffer.
    plan.alphaKind = chunkyAlphaKind(header);
    if (plan.alphaKind != IDP_ALPHA_NONE && plan.storedRowBytes > plan.workBufferSize)
        plan.workBufferSize = plan.storedRowBytes;
    return kOk;
}

RowSource* create(InputWindow& window, const PictureHeader& header, const DecodePlan& plan) {
    return new (std::nothrow) PbmRows(window, header, plan);
}

} // namespace

extern const PixelKind kPbmRows{matches, plan, create};
