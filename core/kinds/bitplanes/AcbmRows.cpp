// ACBM: the same pictures as ILBM, their planes stored whole one after another in the ABIT
// chunk (plane p, row y at (p * height + y) * planeRowBytes), never compressed. Each row is
// converted like an ILBM row where its planes lie, one plane's size apart.
#include <new>

#include "decode/RowSource.h"
#include "decode/StoredRows.h"
#include "kinds/PictureHeader.h"
#include "kinds/bitplanes/Bitplanes.h"
#include "kinds/bitplanes/PlaneAlpha.h"

namespace {

class AcbmRows final : public RowSource {
  public:
    AcbmRows(InputWindow& window, const PictureHeader& header, const DecodePlan& plan)
        : window_(window), header_(header), plan_(plan) {}

    Result start() override {
        converter_.start(window_, header_, plan_);
        return kOk;
    }

    // Only the planes the conversion reads are asked for: from the row's piece of the first to
    // its piece of the last, which lies furthest into the chunk, so that a host filling its
    // buffer from the front is asked once a row.
    Result produceRow(std::int32_t row, std::uint8_t* destination) override {
        const std::uint64_t pieceBytes = std::uint64_t(plan_.planeRowBytes);
        const std::uint64_t planeBytes = pieceBytes * std::uint64_t(header_.info.height);
        const std::uint64_t first = std::uint64_t(row) * pieceBytes;
        const std::uint64_t span =
            std::uint64_t(plan_.planesRead > 0 ? plan_.planesRead - 1 : 0) * planeBytes +
            pieceBytes;
        const ChunkPlace& abit = header_.pixelData;
        if (first + span > abit.size)
            return Result::inRow(IDP_ERR_BAD_DATA,
                                 "ABIT is shorter than its planes at row %d of %d");
        const std::uint8_t* planes = window_.grant(abit.offset + first, span);
        if (planes == nullptr)
            return Result::inRow(IDP_ERR_READ, "the pixel data ends at row %d of %d");
        return converter_.convert(planes, std::size_t(planeBytes), row, destination);
    }

    // Only the planes the colours read are granted: alpha from the transparent colour alone.
    Result rowAlpha(std::uint8_t* alpha) override {
        return converter_.rowAlpha(alpha, plan_.planesRead);
    }

  private:
    InputWindow& window_;
    const PictureHeader& header_;
    const DecodePlan& plan_;
    PlaneConverter converter_;
};

bool matches(const PictureHeader& header) { return header.type == GroupType::Acbm; }

// The compression byte is not read: ABIT has no compressed form (a file that flags ByteRun1
// still stores its planes whole).
Result plan(const PictureHeader& header, DecodePlan& plan) {
    const std::int64_t planeRow = bitplaneRowBytes(header.info.width);
    QV_TRY(planBitplanePicture(header, header.bitmap.planes * planeRow, plan));
    // Held to the bound of ILBM rows, not the planes' exact length, so that a damaged file still
    // gives what arrived.
    plan.leastInputBytes = leastStoredBytes(plan.output.height, plan.storedRowBytes);
    plan.alphaKind = bitplaneAlphaKind(header, plan, plan.planesRead);
    return kOk;
}

RowSource* create(InputWindow& window, const PictureHeader& header, const DecodePlan& plan) {
    return new (std::nothrow) AcbmRows(window, header, plan);
}

} // namespace

extern const PixelKind kAcbmRows{matches, plan, create};
