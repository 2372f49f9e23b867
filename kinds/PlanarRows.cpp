// ILBM rows: each row's planes one after another (and a mask plane after them), plain or
// ByteRun1, merged into palette indices, 24-bit colour or HAM.
#include <memory>
#include <new>

#include "decode/Palette.h"
#include "decode/PixelKernels.h"
#include "decode/RowSource.h"
#include "decode/StoredRows.h"

namespace {

// Turns stored planar rows into output rows, one per call. The kind table at the end offers three
// steps: matches accepts the header, plan checks it and works out the row sizes, and create builds
// the source from both. start then has to run before produceRow, since it allocates the plane
// buffer and loads the HAM colours that the conversions read. Each later row is read into that one
// buffer, overwriting the previous row, and is merged into the destination.
class PlanarRows final : public RowSource {
  public:
    PlanarRows(InputWindow& window, const PictureHeader& header, const DecodePlan& plan)
        : window_(window), header_(header), plan_(plan) {}

    IdpResult start() override {
        planes_.reset(new (std::nothrow) std::uint8_t[std::size_t(plan_.workBufferSize)]);
        if (planes_ == nullptr)
            return IDP_ERR_FAIL;
        loadHamColours(header_, hamColours_);
        return IDP_OK;
    }

    // The row number is ignored: readStoredRow is given no position, so rows come out in stored
    // order and must be asked for in sequence, each once.
    IdpResult produceRow(std::int32_t, std::uint8_t* destination) override {
        const bool compressed = header_.compression == 1;
        // A 1-plane row is already a DIB row; only its pixel bytes reach the destination, so a
        // mask plane is consumed without touching the row before it.
        if (plan_.output.bitsPerSample == 1)
            return readStoredRow(window_, compressed, plan_.storedRowBytes, destination,
                                 plan_.pixelRowBytes);
        const IdpResult read = readStoredRow(window_, compressed, plan_.storedRowBytes,
                                             planes_.get(), plan_.bodyRowBytes);
        if (read != IDP_OK)
            return read;
        const PageInfo& info = header_.info;
        const std::size_t planeRow = std::size_t(plan_.planeRowBytes);
        if (header_.ham != HamMode::None)
            convertHamPlanarRow(planes_.get(), planeRow, header_.ham == HamMode::Ham6 ? 4 : 6,
                                info.width, hamColours_, destination);
        else if (plan_.output.samplesPerPixel == 1)
            mergeIndexedRow(planes_.get(), planeRow, info.bitsPerSample * info.samplesPerPixel,
                            info.width, destination);
        else
            mergeTrueColourRow(planes_.get(), planeRow, info.width, destination);
        return IDP_OK;
    }

  private:
    // These three are held by reference, so the window, header and plan must outlive this object.
    InputWindow& window_;
    const PictureHeader& header_;
    const DecodePlan& plan_;
    std::unique_ptr<std::uint8_t[]> planes_;
    // Sized for HAM8, whose 6 data planes can select 64 base colours; HAM6 has 4 data planes and
    // needs 16.
    std::uint32_t hamColours_[64] = {};
};

bool matches(const PictureHeader& header) { return header.type != GroupType::Pbm && !header.tiled; }

IdpResult plan(const PictureHeader& header, DecodePlan& plan) {
    const IdpResult checked = checkBitmapHeader(header);
    if (checked != IDP_OK)
        return checked;
    const PageInfo& info = header.info;
    // HAM is tested first because a HAM picture described with three samples would otherwise be
    // asked for 24 planes.
    const int planesRead = header.ham == HamMode::Ham6   ? 6
                           : header.ham == HamMode::Ham8 ? 8
                           : info.samplesPerPixel == 3   ? 24
                                                         : info.bitsPerSample;
    // The mask plane is stored but holds no colour, so it cannot count towards the planes needed.
    if (planesRead > header.bodyPlanes - header.maskPlane)
        return IDP_ERR_UNSUPPORTED;
    planBitmapOutput(header, false, plan);
    // Plane rows are padded to whole 16-bit words: width 20 gives 35 / 16 = 2 words, or 4 bytes.
    const std::int64_t planeRow = (std::int64_t(info.width) + 15) / 16 * 2;
    return planStoredRows(header, header.bodyPlanes * planeRow, plan);
}

// Gives null when memory runs out; otherwise the caller owns the object.
RowSource* create(InputWindow& window, const PictureHeader& header, const DecodePlan& plan) {
    return new (std::nothrow) PlanarRows(window, header, plan);
}

} // namespace

extern const PixelKind kPlanarRows{matches, plan, create};
