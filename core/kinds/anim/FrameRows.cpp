/*
 * Serves the rows of one composed frame through RowSource, reading them straight from the frame's
 * buffer. createFrameRows() picks the source by group type: one hands plane rows to
 * PlaneConverter, the other converts PBM bytes itself. In both, start() comes first, and
 * rowAlpha() takes no row number, so it follows the produceRow() it belongs to. Both keep
 * references to the window and header, which must outlive them.
 */
#include "kinds/anim/FrameRows.h"

#include <cstring>
#include <new>

#include "kinds/bitplanes/Bitplanes.h"
#include "kinds/bitplanes/PlaneAlpha.h"
#include "kinds/linepalette/IndexedColour.h"
#include "kinds/linepalette/LinePalette.h"
#include "kinds/planes/PixelKernels.h"

namespace {

class PlaneFrameRows final : public RowSource {
  public:
    PlaneFrameRows(InputWindow& window, const PictureHeader& header, const DecodePlan& plan,
                   const FrameBitmap& frame)
        : window_(window), header_(header), plan_(plan), frame_(frame) {}

    Result start() override {
        converter_.start(window_, header_, plan_);
        return kOk;
    }
    Result produceRow(std::int32_t row, std::uint8_t* destination) override {
        return converter_.convert(rowOf(row), std::size_t(frame_.planeRowBytes), row, destination);
    }
    Result rowAlpha(std::uint8_t* alpha) override {
        return converter_.rowAlpha(alpha, header_.bitmap.bodyPlanes);
    }

  private:
    const std::uint8_t* rowOf(std::int32_t row) const {
        return frame_.bits + std::size_t(row) * std::size_t(frame_.rowStride);
    }

    InputWindow& window_;
    const PictureHeader& header_;
    const DecodePlan& plan_;
    // A copy of the description only: its bits still point into the composer's ring, so composing
    // further frames meanwhile can change the rows.
    FrameBitmap frame_;
    PlaneConverter converter_;
};

// PBM frames: a stored row a row, a byte a pixel, then any mask plane row.
class ChunkyFrameRows final : public RowSource {
  public:
    ChunkyFrameRows(InputWindow& window, const PictureHeader& header, const FrameBitmap& frame)
        : window_(window), header_(header), frame_(frame) {}

    Result start() override {
        palette_.start(window_, header_);
        return kOk;
    }
    Result produceRow(std::int32_t row, std::uint8_t* destination) override {
        QV_TRY(palette_.advanceTo(row));
        // Kept for rowAlpha(), which reads the stored row again; it is null until a row has been
        // produced.
        last_ = frame_.bits + std::size_t(row) * std::size_t(frame_.rowStride);
        const int width = header_.info.width;
        if (header_.bitmap.ham != HamMode::None) {
            // Ham6 pixels carry 4 value bits below their 2 control bits, the other mode 6.
            convertHamChunkyRow(last_, header_.bitmap.ham == HamMode::Ham6 ? 4 : 6, width,
                                palette_.colours(), destination);
            return kOk;
        }
        std::memcpy(destination, last_, std::size_t(width));
        // Colours that change by line do not fit one colour table, so the indices just copied are
        // expanded in place to this row's colours.
        if (header_.linePalettes.used != LinePaletteKind::None)
            expandIndexedRow(destination, width, palette_.colours());
        return kOk;
    }
    Result rowAlpha(std::uint8_t* alpha) override {
        chunkyRowAlpha(header_, last_, alpha);
        return kOk;
    }

  private:
    InputWindow& window_;
    const PictureHeader& header_;
    FrameBitmap frame_;
    LinePalette palette_;
    const std::uint8_t* last_ = nullptr;
};

} // namespace

RowSource* createFrameRows(InputWindow& window, const PictureHeader& header, const DecodePlan& plan,
                           const FrameBitmap& frame) {
    if (header.type == GroupType::Pbm)
        return new (std::nothrow) ChunkyFrameRows(window, header, frame);
    return new (std::nothrow) PlaneFrameRows(window, header, plan, frame);
}
