#include "decode/Bitplanes.h"

#include <cstring>

#include "decode/HamOddKernels.h"
#include "decode/Palette.h"
#include "decode/PixelKernels.h"

IdpResult planBitplanePicture(const PictureHeader& header, std::int64_t storedRowBytes,
                              DecodePlan& plan) {
    const IdpResult checked = checkBitmapHeader(header);
    if (checked != IDP_OK)
        return checked;
    const PageInfo& info = header.info;
    const int planesRead = header.ham == HamMode::Ham6   ? 6
                           : header.ham == HamMode::Ham8 ? 8
                           : info.samplesPerPixel == 3   ? 24
                                                         : info.bitsPerSample;
    const int oddHam = oddHamPlanes(header.ham);
    if ((oddHam != 0 ? oddHam : planesRead) > header.bodyPlanes - header.maskPlane)
        return IDP_ERR_UNSUPPORTED;
    planBitmapOutput(header, false, plan);
    return planStoredRows(header, storedRowBytes, plan);
}

void PlaneConverter::start(const PictureHeader& header, const DecodePlan& plan) {
    header_ = &header;
    plan_ = &plan;
    loadHamColours(header, hamColours_);
}

void PlaneConverter::convert(const std::uint8_t* planes, std::int32_t,
                             std::uint8_t* destination) const {
    const PageInfo& info = header_->info;
    const std::size_t planeRow = std::size_t(plan_->planeRowBytes);
    if (plan_->output.bitsPerSample == 1)
        std::memcpy(destination, planes, std::size_t(plan_->pixelRowBytes));
    else if (oddHamPlanes(header_->ham) != 0)
        convertOddHamPlanarRow(planes, planeRow, header_->ham, info.width, hamColours_,
                               destination);
    else if (header_->ham != HamMode::None)
        convertHamPlanarRow(planes, planeRow, header_->ham == HamMode::Ham6 ? 4 : 6, info.width,
                            hamColours_, destination);
    else if (plan_->output.samplesPerPixel == 1)
        mergeIndexedRow(planes, planeRow, info.bitsPerSample * info.samplesPerPixel, info.width,
                        destination);
    else
        mergeTrueColourRow(planes, planeRow, info.width, destination);
}
