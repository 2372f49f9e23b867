// ACBM: the same pictures as ILBM, their planes stored whole one after another in the ABIT
// chunk (plane p, row y at (p * height + y) * planeRowBytes), never compressed. Each row gathers
// its piece of each plane it shows, then converts like an ILBM row.
#include <cstring>
#include <memory>
#include <new>

#include "decode/Bitplanes.h"
#include "decode/HeapArray.h"
#include "decode/RowSource.h"
#include "decode/StoredRows.h"

namespace {

class ContiguousPlanes final : public RowSource {
  public:
    ContiguousPlanes(InputWindow& window, const PictureHeader& header, const DecodePlan& plan)
        : window_(window), header_(header), plan_(plan) {}

    IdpResult start() override {
        planes_ = allocateArray<std::uint8_t>(std::size_t(plan_.workBufferSize));
        if (planes_ == nullptr)
            return IDP_ERR_FAIL;
        converter_.start(window_, header_, plan_);
        return IDP_OK;
    }

    IdpResult produceRow(std::int32_t row, std::uint8_t* destination) override {
        const IdpResult gathered = gatherRow(row);
        if (gathered != IDP_OK)
            return gathered;
        return converter_.convert(planes_.get(), row, destination);
    }

  private:
    // Only the planes the conversion reads are gathered. The last one's piece lies furthest
    // into the chunk, so it is asked for first: a host that fills its buffer from the front is
    // then asked once a row.
    IdpResult gatherRow(std::int32_t row) {
        const std::uint64_t pieceBytes = std::uint64_t(plan_.planeRowBytes);
        if (pieceBytes == 0)
            return IDP_OK;
        const std::uint64_t planeBytes = pieceBytes * std::uint64_t(header_.info.height);
        const ChunkPlace& abit = header_.pixelData;
        for (std::int32_t p = plan_.planesRead - 1; p >= 0; --p) {
            const std::uint64_t at =
                std::uint64_t(p) * planeBytes + std::uint64_t(row) * pieceBytes;
            if (at + pieceBytes > abit.size)
                return IDP_ERR_BAD_DATA; // the chunk is shorter than its planes
            const std::uint8_t* piece = window_.grant(abit.offset + at, pieceBytes);
            if (piece == nullptr)
                return IDP_ERR_READ;
            std::memcpy(planes_.get() + std::size_t(p) * std::size_t(pieceBytes), piece,
                        std::size_t(pieceBytes));
        }
        return IDP_OK;
    }

    InputWindow& window_;
    const PictureHeader& header_;
    const DecodePlan& plan_;
    HeapArray<std::uint8_t> planes_; // one row of the planes read
    PlaneConverter converter_;
};

bool matches(const PictureHeader& header) {
    return header.type == GroupType::Acbm && !header.tiled;
}

// The compression byte is not read: ABIT has no compressed form (a file that flags ByteRun1
// still stores its planes whole).
IdpResult plan(const PictureHeader& header, DecodePlan& plan) {
    const std::int64_t planeRow = (std::int64_t(header.info.width) + 15) / 16 * 2;
    const IdpResult planned = planBitplanePicture(header, header.planes * planeRow, plan);
    if (planned != IDP_OK)
        return planned;
    // Held to the bound of ILBM rows, not the planes' exact length, so that a damaged file still
    // gives what arrived.
    plan.leastInputBytes = leastStoredBytes(plan.output.height, plan.storedRowBytes);
    return IDP_OK;
}

RowSource* create(InputWindow& window, const PictureHeader& header, const DecodePlan& plan) {
    return new (std::nothrow) ContiguousPlanes(window, header, plan);
}

} // namespace

extern const PixelKind kContiguousPlanes{matches, plan, create};
