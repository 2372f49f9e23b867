// ILBM rows: each row's planes one after another (and a mask plane after them), plain or
// ByteRun1.
#include <cstring>
#include <memory>
#include <new>

#include "decode/HeapArray.h"
#include "decode/RowSource.h"
#include "decode/StoredRows.h"
#include "kinds/PictureHeader.h"
#include "kinds/bitplanes/Bitplanes.h"
#include "kinds/bitplanes/PlaneAlpha.h"

namespace {

class IlbmRows final : public RowSource {
  public:
    IlbmRows(InputWindow& window, const PictureHeader& header, const DecodePlan& plan)
        : window_(window), header_(header), plan_(plan) {}

    Result start() override {
        planes_ = allocateArray<std::uint8_t>(std::size_t(plan_.workBufferSize));
        if (planes_ == nullptr)
            return noMemoryFor(plan_.workBufferSize);
        converter_.start(window_, header_, plan_);
        return kOk;
    }

    Result produceRow(std::int32_t row, std::uint8_t* destination) override {
        const bool compressed = header_.bitmap.compression == 1;
        // A 1-plane row is already a DIB row: it is read straight into the destination, and a
        // mask plane after it is consumed without touching the row before it.
        // With alpha the whole row is kept, its mask plane included, and the plane copied.
        if (plan_.output.bitsPerSample == 1 && plan_.alphaKind != IDP_ALPHA_NONE) {
            QV_TRY(readStoredRow(window_, compressed, plan_.storedRowBytes, planes_.get(),
                                 plan_.bodyRowBytes));
            std::memcpy(destination, planes_.get(), std::size_t(plan_.pixelRowBytes));
            converter_.hold(planes_.get(), std::size_t(plan_.planeRowBytes));
            return kOk;
        }
        if (plan_.output.bitsPerSample == 1)
            return readStoredRow(window_, compressed, plan_.storedRowBytes, destination,
                                 plan_.pixelRowBytes);
        // A plain row is converted where it lies in the input, once its bytes are valid.
        if (!compressed) {
            if (!window_.ensureAvailable(std::uint32_t(plan_.storedRowBytes)))
                return Result::inRow(IDP_ERR_READ, "the pixel data ends at row %d of %d");
            const std::uint8_t* planes = window_.atReadPos();
            window_.advance(std::uint32_t(plan_.storedRowBytes));
            return converter_.convert(planes, row, destination);
        }
        QV_TRY(readStoredRow(window_, compressed, plan_.storedRowBytes, planes_.get(),
                             plan_.bodyRowBytes));
        return converter_.convert(planes_.get(), row, destination);
    }

    // Every stored plane of the row stays where it was converted: in the input, or in planes_.
    Result rowAlpha(std::uint8_t* alpha) override {
        return converter_.rowAlpha(alpha, header_.bitmap.bodyPlanes);
    }

  private:
    InputWindow& window_;
    const PictureHeader& header_;
    const DecodePlan& plan_;
    HeapArray<std::uint8_t> planes_;
    PlaneConverter converter_;
};

// ILBM bodies of plain or ByteRun1 rows (and a CIMG group described by a bitmap header alone).
bool matches(const PictureHeader& header) {
    const bool rowGroup = header.type == GroupType::Ilbm || header.type == GroupType::Cimg;
    return rowGroup && header.bitmap.compression <= 1;
}

Result plan(const PictureHeader& header, DecodePlan& plan) {
    const std::int64_t planeRow = bitplaneRowBytes(header.info.width);
    QV_TRY(planBitplanePicture(header, header.bitmap.bodyPlanes * planeRow, plan));
    plan.leastInputBytes = leastStoredBytes(plan.output.height, plan.storedRowBytes);
    plan.alphaKind = bitplaneAlphaKind(header, plan, header.bitmap.bodyPlanes);
    return kOk;
}

RowSource* create(InputWindow& window, const PictureHeader& header, const DecodePlan& plan) {
    return new (std::nothrow) IlbmRows(window, header, plan);
}

} // namespace

extern const PixelKind kIlbmRows{matches, plan, create};
