// The description of a picture: the common part the walk fills, then what each family's chunks
// said, each in its family's record. The host's answers and the decode plan are both computed
// from it, not from decode state.
#pragma once

#include <cstdint>

#include "iff/Chunks.h"
#include "iff/PictureCommon.h"
#include "kinds/bitplanes/BitmapHeader.h"
#include "kinds/cdi/CdiHeader.h"
#include "kinds/deep/DeepHeader.h"
#include "kinds/linepalette/LinePalettes.h"
#include "kinds/maya/TileHeader.h"
#include "kinds/rgfx/RgfxHeader.h"

// The group types the families read, as their rows of the walk table number them.
struct GroupType {
    enum : std::int32_t { Ilbm, Pbm, Cimg, Rgbn, Rgb8, Deep, Tvpp, Acbm, Rgfx, Imag };
};

struct PictureHeader : PictureCommon {
    BitmapHeader bitmap; // BMHD and CAMG
    LinePalettes linePalettes;
    TileHeader tiles; // Maya
    DeepHeader deep;  // DEEP and TVPaint; their pixel data is the first DBOD
    RgfxHeader rgfx;
    CdiHeader cdi;
};

// The walk is only ever given a whole description: a family's reader or describe step reaches
// its own record through these, in the handler tables and the walk table.
template <auto read>
auto familyReader(InputWindow& window, PictureCommon& common, const Chunk& chunk) {
    return read(window, static_cast<PictureHeader&>(common), chunk);
}
template <auto describe> auto familyDescribe(PictureCommon& common) {
    return describe(static_cast<PictureHeader&>(common));
}
