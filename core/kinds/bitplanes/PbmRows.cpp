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

    IdpResult start() override {
        pixels_ = allocateArray<std::uint8_t>(std::size_t(plan_.workBufferSize));
        if (pixels_ == nullptr)
            return IDP_ERR_FAIL;
        palette_.start(window_, header_);
        return IDP_OK;
    }

    IdpResult produceRow(std::int32_t row, std::uint8_t* destination) override {
        const IdpResult paletted = palette_.advanceTo(row);
        if (paletted != IDP_OK)
            return paletted;
        const bool compressed = header_.bitmap.compression == 1;
        const std::int32_t width = header_.info.width;
        // With alpha the whole stored row is kept, its mask plane included, for rowAlpha.
        if (plan_.alphaKind != IDP_ALPHA_NONE)
            return produceKeptRow(compressed, width, destination);
        // Indices go straight to the destination; the pad byte and a mask plane are consumed
        // without touching the row before it.
        if (header_.bitmap.ham == HamMode::None) {
            const IdpResult read =
                readStoredRow(window_, compressed, plan_.storedRowBytes, destination, width);
            if (read == IDP_OK && header_.linePalettes.used != LinePaletteKind::None)
                expandIndexedRow(destination, width, palette_.colours());
            return read;
        }
        const IdpResult read =
            readStoredRow(window_, compressed, plan_.storedRowBytes, pixels_.get(), width);
        if (read != IDP_OK)
            return read;
        convertHamChunkyRow(pixels_.get(), header_.bitmap.ham == HamMode::Ham6 ? 4 : 6, width,
                            palette_.colours(), destination);
        return IDP_OK;
    }

    IdpResult rowAlpha(std::uint8_t* alpha) override {
        chunkyRowAlpha(header_, pixels_.get(), alpha);
        return IDP_OK;
    }

  private:
    IdpResult produceKeptRow(bool compressed, std::int32_t width, std::uint8_t* destination) {
        const IdpResult read = readStoredRow(window_, compressed, plan_.storedRowBytes,
                                             pixels_.get(), plan_.storedRowBytes);
        if (read != IDP_OK)
            return read;
        if (header_.bitmap.ham != HamMode::None) {
            convertHamChunkyRow(pixels_.get(), header_.bitmap.ham == HamMode::Ham6 ? 4 : 6, width,
                                palette_.colours(), destination);
            return IDP_OK;
        }
        std::memcpy(destination, pixels_.get(), std::size_t(width));
        if (header_.linePalettes.used != LinePaletteKind::None)
            expandIndexedRow(destination, width, palette_.colours());
        return IDP_OK;
    }

    InputWindow& window_;
    const PictureHeader& header_;
    const DecodePlan& plan_;
    HeapArray<std::uint8_t> pixels_;
    LinePalette palette_; // HAM's code-0 colours, and the rows' own palettes
};

bool matches(const PictureHeader& header) { return header.type == GroupType::Pbm; }

IdpResult plan(const PictureHeader& header, DecodePlan& plan) {
    const IdpResult checked = checkBitmapHeader(header);
    if (checked != IDP_OK)
        return checked;
    if (header.bitmap.ham == HamMode::None && header.linePalettes.used == LinePaletteKind::None &&
        header.info.samplesPerPixel != 1)
        return IDP_ERR_UNSUPPORTED; // one byte per pixel cannot hold true colour
    planBitmapOutput(header, true, plan);
    const std::int64_t width = header.info.width;
    const std::int64_t planeRow = bitplaneRowBytes(width);
    const IdpResult sized =
        planStoredRows(header, (width + 1) / 2 * 2 + header.bitmap.maskPlane * planeRow, plan);
    if (sized != IDP_OK)
        return sized;
    // HAM rows are converted from the work buffer, which must hold a byte per pixel.
    if (header.bitmap.ham != HamMode::None && width > plan.workBufferSize)
        plan.workBufferSize = std::int32_t(width);
    plan.leastInputBytes = leastStoredBytes(plan.output.height, plan.storedRowBytes);
    // A picture with alpha keeps its whole stored row in the work buffer.
    plan.alphaKind = chunkyAlphaKind(header);
    if (plan.alphaKind != IDP_ALPHA_NONE && plan.storedRowBytes > plan.workBufferSize)
        plan.workBufferSize = plan.storedRowBytes;
    return IDP_OK;
}

RowSource* create(InputWindow& window, const PictureHeader& header, const DecodePlan& plan) {
    return new (std::nothrow) PbmRows(window, header, plan);
}

} // namespace

extern const PixelKind kPbmRows{matches, plan, create};
