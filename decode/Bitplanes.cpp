/*
 * Settles how many bitplanes a picture's rows need and turns the planes of one row into DIB
 * pixels. Planning checks the header, picks the plane count, then leaves output and sizes to the
 * shared helpers of the decode plan. The converter keeps only pointers to the header and the plan,
 * so both must outlive it, and `start` must come before the first `convert`.
 */
#include "decode/Bitplanes.h"

#include "decode/CopyBytes.h"
#include "decode/DeepPlaneKernels.h"
#include "decode/HamOddKernels.h"
#include "decode/IndexedColour.h"
#include "decode/Palette.h"
#include "decode/PixelKernels.h"

IdpResult planBitplanePicture(const PictureHeader& header, std::int64_t storedRowBytes,
                              DecodePlan& plan) {
    const IdpResult checked = checkBitmapHeader(header);
    if (checked != IDP_OK)
        return checked;
    // Above eight planes only true colour has a meaning; other counts are not guessed at.
    if (header.ham == HamMode::None && header.planes > 8 && header.channelBits == 0)
        return IDP_ERR_UNSUPPORTED;
    const PageInfo& info = header.info;
    const bool ownPalettes = header.linePalettes.used != LinePaletteKind::None;
    const int oddHam = oddHamPlanes(header.ham);
    // HAM is settled first, then rows with their own palettes, and only then true colour or plain
    // indices. 32 planes of 8-bit true colour read 24.
    const int planesRead = header.ham == HamMode::Ham6   ? 6
                           : header.ham == HamMode::Ham8 ? 8
                           : oddHam != 0                 ? oddHam
                           : ownPalettes                 ? header.planes
                           : info.samplesPerPixel == 3   ? (header.channelBits == 16 ? 48 : 24)
                                                         : info.bitsPerSample;
    // A mask counts in bodyPlanes but holds no colour: 24 body planes with one mask leave 23, too
    // few for true colour.
    if (planesRead > header.bodyPlanes - header.maskPlane)
        return IDP_ERR_UNSUPPORTED;
    // This comes first because planStoredRows sizes the page from the output and palette set here.
    planBitmapOutput(header, false, plan);
    plan.planesRead = planesRead;
    return planStoredRows(header, storedRowBytes, plan);
}

void PlaneConverter::start(InputWindow& window, const PictureHeader& header,
                           const DecodePlan& plan) {
    header_ = &header;
    plan_ = &plan;
    palette_.start(window, header);
}

IdpResult PlaneConverter::convert(const std::uint8_t* planes, std::size_t planeStride,
                                  std::int32_t row, std::uint8_t* destination) {
    const IdpResult paletted = palette_.advanceTo(row);
    if (paletted != IDP_OK)
        return paletted;
    const PageInfo& info = header_->info;
    const std::size_t planeRow = planeStride;
    // The destination holds one index byte per pixel first, then the colours looked up from them,
    // so no second buffer is needed.
    if (header_->linePalettes.used != LinePaletteKind::None && header_->ham == HamMode::None) {
        mergeIndexedRow(planes, planeRow, header_->planes, info.width, destination);
        expandIndexedRow(destination, info.width, palette_.colours());
        return IDP_OK;
    }
    // One plane is already packed as a 1-bit DIB row, so it is copied whole, padding included: 4
    // bytes for a width of 20.
    if (plan_->output.bitsPerSample == 1)
        copyBytes(destination, planes, std::size_t(plan_->pixelRowBytes));
    else if (oddHamPlanes(header_->ham) != 0)
        convertOddHamPlanarRow(planes, planeRow, header_->ham, info.width, palette_.colours(),
                               destination);
    else if (header_->ham != HamMode::None)
        convertHamPlanarRow(planes, planeRow, header_->ham == HamMode::Ham6 ? 4 : 6, info.width,
                            palette_.colours(), destination);
    else if (plan_->output.samplesPerPixel == 1)
        mergeIndexedRow(planes, planeRow, info.bitsPerSample * info.samplesPerPixel, info.width,
                        destination);
    else if (header_->channelBits == 16)
        mergeTrueColour16Row(planes, planeRow, info.width, destination);
    else // 24 planes, or 32 whose alpha planes are not shown
        mergeTrueColourRow(planes, planeRow, info.width, destination);
    return IDP_OK;
}
