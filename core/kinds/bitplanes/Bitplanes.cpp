/*
 * Plans how a bitplane picture becomes output rows, then converts the rows one at a time by that
 * plan. planBitplanePicture checks the header, settles how many planes are read, and fills the
 * DecodePlan through planBitmapOutput (samples and palette) and planStoredRows (row sizes).
 * PlaneConverter then chooses a merge for each row from the same header and plan, so the tests in
 * convert must agree with the choices made in planning. Its start must run before convert.
 */
#include "kinds/bitplanes/Bitplanes.h"

#include "kinds/bitplanes/ColourTable.h"
#include "kinds/linepalette/IndexedColour.h"
#include "kinds/planes/DeepPlaneKernels.h"
#include "kinds/planes/HamOddKernels.h"
#include "kinds/planes/PixelKernels.h"
#include "simd/CopyBytes.h"

namespace {

// A DCOL's bits: each component 1 to 16, together the colour planes.
bool directBitsFit(const BitmapHeader& bitmap) {
    int sum = 0;
    for (const std::int32_t bits : bitmap.componentBits) {
        if (bits < 1 || bits > 16)
            return false;
        // The range check above keeps the sum at 48 or less. Bits of 5, 6 and 5 make 16 and fit
        // only a picture of 16 planes.
        sum += bits;
    }
    return sum == bitmap.planes;
}

void mergeWideRow(const PictureHeader& header, const std::uint8_t* planes, std::size_t planeRow,
                  std::uint8_t* out) {
    const BitmapHeader& bitmap = header.bitmap;
    const int width = header.info.width;
    switch (bitmap.wide) {
    case WidePlanes::Direct:
        mergeDirectColourRow(planes, planeRow, bitmap.componentBits, width, out);
        break;
    case WidePlanes::Mapped:
        // Takes cmapTotal, not cmapCount: the count stops at 256, while an index of 9 or more
        // planes can point beyond that.
        mergeMappedRow(planes, planeRow, bitmap.planes, header.cmapData, header.cmapTotal, width,
                       out);
        break;
    default:
        mergeGreyRow(planes, planeRow, bitmap.planes, width, out);
        break;
    }
}

} // namespace

Result checkBitmapHeader(const PictureHeader& header) {
    if (header.info.width < 0 || header.info.height < 0)
        return {IDP_ERR_BAD_DATA, "a size of %d by %d pixels is out of range", header.info.width,
                header.info.height};
    // The mask plane is taken off first, so a header with a mask and no colour planes (1 - 1 = 0)
    // is refused too. A width or height of zero passes here.
    if (header.bitmap.bodyPlanes - header.bitmap.maskPlane <= 0)
        return {IDP_ERR_BAD_DATA, "BMHD gives %d planes", header.bitmap.planes};
    return kOk;
}

void planBitmapOutput(const PictureHeader& header, bool chunky, DecodePlan& plan) {
    const PageInfo& info = header.info;
    PageInfo& output = plan.output;
    output = info;
    // A 1-plane picture keeps 1 bit per pixel unless it is chunky, whose rows hold a byte per
    // pixel; everything else gets 8-bit samples.
    if (info.bitsPerSample > 1 || chunky)
        output.bitsPerSample = 8;
    plan.paletteCount = colourMapEntries(header);
    if (header.bitmap.viewMode.ham) {
        output.bitsPerSample = 8;
        plan.paletteCount = 0;
    }
    // Rows with palettes of their own are 24-bit colour, with no table.
    if (header.linePalettes.used != LinePaletteKind::None)
        plan.paletteCount = 0;
    // The sample count follows colorKind, not info.samplesPerPixel: a kind with either bit of 6
    // set gives one sample, any other gives three.
    output.samplesPerPixel = (info.colorKind & 6) != 0 ? 1 : 3;
    // An indexed picture without a colour map gets a grey ramp: without a table a DIB reader
    // would take the pixel rows for colours.
    if (output.samplesPerPixel == 1 && header.bitmap.ham == HamMode::None && header.cmapCount == 0)
        plan.paletteCount = 1 << (info.bitsPerSample < 8 ? info.bitsPerSample : 8);
}

Result planStoredRows(const PictureHeader& header, std::int64_t storedRowBytes, DecodePlan& plan) {
    const std::int64_t plane = bitplaneRowBytes(header.info.width);
    const std::int64_t body = std::int64_t(header.bitmap.bodyPlanes) * plane;
    // Both sizes are worked out in 64 bits and tested before the casts below narrow them. With 40
    // bytes a plane row, five planes and a mask make a body row of 240 bytes, while a caller that
    // stores no mask passes 200.
    if (body > kLargestSize || storedRowBytes > kLargestSize)
        return {IDP_ERR_BAD_DATA, "a row of %d planes and %d pixels is too large",
                header.bitmap.bodyPlanes, header.info.width};
    QV_TRY(planPage(plan, body));
    plan.planeRowBytes = std::int32_t(plane);
    plan.bodyRowBytes = std::int32_t(body);
    plan.storedRowBytes = std::int32_t(storedRowBytes);
    plan.workBufferSize = plan.bodyRowBytes;
    return kOk;
}

Result planBitplanePicture(const PictureHeader& header, std::int64_t storedRowBytes,
                           DecodePlan& plan) {
    QV_TRY(checkBitmapHeader(header));
    // Above eight planes only true colour and the wide readings have a meaning; other counts
    // are not guessed at.
    const BitmapHeader& bitmap = header.bitmap;
    if (bitmap.ham == HamMode::None && bitmap.planes > 8 && bitmap.channelBits == 0 &&
        bitmap.wide == WidePlanes::None)
        return {IDP_ERR_UNSUPPORTED, "pictures of %d planes are not read", bitmap.planes};
    if (bitmap.wide == WidePlanes::Direct && !directBitsFit(bitmap))
        return {IDP_ERR_UNSUPPORTED, "DCOL's component bits do not make up the %d planes",
                bitmap.planes};
    const PageInfo& info = header.info;
    const bool ownPalettes = header.linePalettes.used != LinePaletteKind::None;
    const int oddHam = oddHamPlanes(header.bitmap.ham);
    // The order matters. HAM pictures are described with three samples, so testing samplesPerPixel
    // earlier would ask for 24 planes instead of 6 or 8. A 32-plane picture reads 24, leaving out
    // its alpha planes.
    const int planesRead = bitmap.wide != WidePlanes::None      ? bitmap.planes
                           : header.bitmap.ham == HamMode::Ham6 ? 6
                           : header.bitmap.ham == HamMode::Ham8 ? 8
                           : oddHam != 0                        ? oddHam
                           : ownPalettes                        ? header.bitmap.planes
                           : info.samplesPerPixel == 3 ? (header.bitmap.channelBits == 16 ? 48 : 24)
                                                       : info.bitsPerSample;
    // Five colour planes and a mask are six stored planes, yet a mode needing six is refused: the
    // mask must not be read as colour.
    if (planesRead > header.bitmap.bodyPlanes - header.bitmap.maskPlane)
        return {IDP_ERR_UNSUPPORTED, "a picture of this mode needs %d planes, and has %d",
                planesRead, header.bitmap.planes};
    planBitmapOutput(header, false, plan);
    // Has to follow planBitmapOutput, which may have set a map size or a grey ramp.
    if (bitmap.wide != WidePlanes::None) // 24-bit colour, with no table
        plan.paletteCount = 0;
    plan.planesRead = planesRead;
    return planStoredRows(header, storedRowBytes, plan);
}

void PlaneConverter::start(InputWindow& window, const PictureHeader& header,
                           const DecodePlan& plan) {
    // Only addresses are kept, so the header and plan must outlive every later convert call.
    header_ = &header;
    plan_ = &plan;
    palette_.start(window, header);
}

// planeStride is the distance between the same row in neighbouring planes. ACBM passes a whole
// plane's size: 40 bytes by 200 rows gives 8000.
Result PlaneConverter::convert(const std::uint8_t* planes, std::size_t planeStride,
                               std::int32_t row, std::uint8_t* destination) {
    hold(planes, planeStride);
    // Comes before any conversion, since the branches below use the colours that hold for this
    // row.
    QV_TRY(palette_.advanceTo(row));
    const PageInfo& info = header_->info;
    const std::size_t planeRow = planeStride;
    if (header_->linePalettes.used != LinePaletteKind::None &&
        header_->bitmap.ham == HamMode::None) {
        // The indices go into destination first and are then expanded in place, so it needs room
        // for the full colour row. HAM rows with palettes of their own skip this and take the
        // row's colours below.
        mergeIndexedRow(planes, planeRow, header_->bitmap.planes, info.width, destination);
        expandIndexedRow(destination, info.width, palette_.colours());
        return kOk;
    }
    // The odd HAM modes are tested before the general HAM branch, which would otherwise treat them
    // as having 6 value bits.
    if (plan_->output.bitsPerSample == 1)
        copyBytes(destination, planes, std::size_t(plan_->pixelRowBytes));
    else if (oddHamPlanes(header_->bitmap.ham) != 0)
        convertOddHamPlanarRow(planes, planeRow, header_->bitmap.ham, info.width,
                               palette_.colours(), destination);
    else if (header_->bitmap.ham != HamMode::None)
        convertHamPlanarRow(planes, planeRow, header_->bitmap.ham == HamMode::Ham6 ? 4 : 6,
                            info.width, palette_.colours(), destination);
    else if (header_->bitmap.wide != WidePlanes::None)
        mergeWideRow(*header_, planes, planeRow, destination);
    else if (plan_->output.samplesPerPixel == 1)
        mergeIndexedRow(planes, planeRow, info.bitsPerSample * info.samplesPerPixel, info.width,
                        destination);
    else if (header_->bitmap.channelBits == 16)
        mergeTrueColour16Row(planes, planeRow, info.width, destination);
    else // 24 planes, or 32 whose alpha planes are not shown
        mergeTrueColourRow(planes, planeRow, info.width, destination);
    return kOk;
}
