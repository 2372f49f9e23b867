#include "kinds/bitplanes/PlaneAlpha.h"

#include <cstring>

#include "kinds/bitplanes/Bitplanes.h"
#include "kinds/planes/DeepPlaneKernels.h"
#include "kinds/planes/PixelKernels.h"

namespace {

bool bitAt(const std::uint8_t* plane, std::int32_t x) {
    return (plane[x >> 3] & (0x80u >> (x & 7))) != 0;
}

// The true colour conversions, whose alpha planes follow blue: 8 from plane 24 of 32 planes,
// 16 from plane 48 of 64. 0 for other pictures.
int alphaPlaneBits(const PictureHeader& header) {
    const BitmapHeader& bitmap = header.bitmap;
    if (bitmap.ham != HamMode::None || header.linePalettes.used != LinePaletteKind::None ||
        header.info.samplesPerPixel != 3)
        return 0;
    if (bitmap.channelBits == 8 && bitmap.planes == 32)
        return 8;
    if (bitmap.channelBits == 16 && bitmap.planes == 64)
        return 16;
    return 0;
}

// The bits of the data that a HAM code's low bits load from the palette, for the kinds of HAM
// whose code is control bits over an index (HAM6, HAM8); -1 for the odd-plane kinds, whose
// loads are not told apart here, and 0 without HAM.
int hamIndexBits(HamMode ham) {
    switch (ham) {
    case HamMode::None:
        return 0;
    case HamMode::Ham6:
        return 4;
    case HamMode::Ham8:
        return 6;
    default:
        return -1;
    }
}

// Masking 2 and 3 key the indexed pixels, and HAM's loads, of the transparent colour; true,
// direct and grey colour have no index to key. 9 to 16 planes through a colour map do.
bool keyed(const PictureHeader& header) {
    const BitmapHeader& bitmap = header.bitmap;
    if (bitmap.masking != 2 && bitmap.masking != 3)
        return false;
    if (bitmap.ham == HamMode::None &&
        (bitmap.wide == WidePlanes::Direct || bitmap.wide == WidePlanes::Grey ||
         (bitmap.channelBits != 0 && header.linePalettes.used == LinePaletteKind::None)))
        return false;
    return hamIndexBits(bitmap.ham) >= 0;
}

// 0 where a code is the transparent colour's index, or a HAM load of it.
std::uint8_t keyAlpha(const PictureHeader& header, std::uint32_t code) {
    const int indexBits = hamIndexBits(header.bitmap.ham);
    const std::uint32_t key = std::uint32_t(header.bitmap.transparentColour);
    if (indexBits > 0 && (code >> indexBits) != 0)
        return 255; // a modify code keeps the colour of the pixel before it
    const std::uint32_t index = indexBits > 0 ? code & ((1u << indexBits) - 1u) : code;
    return index == key ? 0 : 255;
}

} // namespace

std::int32_t bitplaneAlphaKind(const PictureHeader& header, const DecodePlan& plan,
                               std::int32_t planesHeld) {
    const BitmapHeader& bitmap = header.bitmap;
    const int bits = alphaPlaneBits(header);
    const bool planesAlpha = bits != 0 && bitmap.planes <= planesHeld;
    const bool mask = bitmap.maskPlane == 1 && bitmap.bodyPlanes <= planesHeld;
    const bool key = keyed(header) && plan.planesRead <= planesHeld;
    return planesAlpha || mask || key ? IDP_ALPHA_STRAIGHT : IDP_ALPHA_NONE;
}

void planeRowAlpha(const PictureHeader& header, const DecodePlan& plan, std::int32_t planesHeld,
                   const std::uint8_t* planes, std::size_t stride, std::uint8_t* alpha) {
    const BitmapHeader& bitmap = header.bitmap;
    const std::int32_t width = header.info.width;
    const int bits = alphaPlaneBits(header);
    if (bits == 8 && bitmap.planes <= planesHeld) {
        // Planes 24 to 31, bit 0 first: merged as an index is.
        mergeIndexedRow(planes + 24 * stride, stride, 8, width, alpha);
    } else if (bits == 16 && bitmap.planes <= planesHeld) {
        // Planes 48 to 55 the high byte and 56 to 63 the low one, each bit 0 first; rounded to
        // 8 bits as the colour samples are.
        for (std::int32_t x = 0; x < width; ++x) {
            unsigned v = 0;
            for (int k = 0; k < 16; ++k)
                if (bitAt(planes + std::size_t(48 + k) * stride, x))
                    v |= k < 8 ? 0x100u << k : 1u << (k - 8);
            alpha[x] = sampleTo8Bits(v);
        }
    } else if (keyed(header) && plan.planesRead <= planesHeld) {
        const int count = plan.planesRead;
        for (std::int32_t x = 0; x < width; ++x) {
            std::uint32_t code = 0;
            for (int k = 0; k < count; ++k)
                if (bitAt(planes + std::size_t(k) * stride, x))
                    code |= 1u << k;
            alpha[x] = keyAlpha(header, code);
        }
    } else {
        std::memset(alpha, 255, std::size_t(width));
    }
    // The mask plane after the colour planes: 1 opaque. Where it is clear the pixel is
    // transparent, whatever alpha the planes give; where set, their alpha stands.
    if (bitmap.maskPlane == 1 && bitmap.bodyPlanes <= planesHeld) {
        const std::uint8_t* mask = planes + std::size_t(bitmap.bodyPlanes - 1) * stride;
        for (std::int32_t x = 0; x < width; ++x)
            if (!bitAt(mask, x))
                alpha[x] = 0;
    }
}

std::int32_t chunkyAlphaKind(const PictureHeader& header) {
    return header.bitmap.maskPlane == 1 || keyed(header) ? IDP_ALPHA_STRAIGHT : IDP_ALPHA_NONE;
}

void chunkyRowAlpha(const PictureHeader& header, const std::uint8_t* stored, std::uint8_t* alpha) {
    const std::int32_t width = header.info.width;
    if (keyed(header)) {
        for (std::int32_t x = 0; x < width; ++x)
            alpha[x] = keyAlpha(header, stored[x]);
    } else {
        std::memset(alpha, 255, std::size_t(width));
    }
    if (header.bitmap.maskPlane == 1) {
        const std::uint8_t* mask = stored + (std::size_t(width) + 1) / 2 * 2;
        for (std::int32_t x = 0; x < width; ++x)
            if (!bitAt(mask, x))
                alpha[x] = 0;
    }
}

Result PlaneConverter::rowAlpha(std::uint8_t* alpha, std::int32_t planesHeld) const {
    if (held_ == nullptr)
        return {IDP_ERR_FAIL, "no row has been given whose alpha could be had"};
    planeRowAlpha(*header_, *plan_, planesHeld, held_, heldStride_, alpha);
    return kOk;
}
