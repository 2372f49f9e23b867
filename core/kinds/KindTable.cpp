#include "kinds/KindTable.h"

#include "decode/RowSource.h"
#include "kinds/bitplanes/BitmapChunks.h"
#include "kinds/bitplanes/LinePaletteChunks.h"
#include "kinds/cdi/CdiChunks.h"
#include "kinds/deep/DeepChunks.h"
#include "kinds/maya/MayaChunks.h"
#include "kinds/rgfx/RgfxChunks.h"

// The kinds, tried in order; the first whose `matches` accepts the header plans the decode.
extern const PixelKind kIlbmRows;
extern const PixelKind kPbmRows;
extern const PixelKind kRgbnRows;
extern const PixelKind kDeepRows;
extern const PixelKind kMayaRows;
extern const PixelKind kAcbmRows;
extern const PixelKind kVdatRows;
extern const PixelKind kRgfxRows;
extern const PixelKind kCdiRows;

namespace {

const PixelKind* const kKinds[] = {&kIlbmRows, &kPbmRows,  &kRgbnRows, &kDeepRows, &kMayaRows,
                                   &kAcbmRows, &kVdatRows, &kRgfxRows, &kCdiRows};

// RGHD and IHDR give the whole description.
IdpResult describedByItsHeader(PictureHeader&) { return IDP_OK; }

// Bitmap pictures read their bitmap header (or a tile header), colour map, mode and rows' own
// palettes; each other family reads its own chunks. A group of Maya tiles ends the walk in any
// group, and the kinds decide whether they read it.
constexpr char kTiles[] = "TBMPRGBA";
const GroupKind kGroups[] = {
    {"ILBM",
     GroupType::Ilbm,
     {&kBitmapChunks, &kTileChunks, &kLinePaletteChunks},
     describeBitmap,
     "BODY",
     kTiles,
     2,
     "DLTA"},
    {"PBM ",
     GroupType::Pbm,
     {&kBitmapChunks, &kTileChunks, &kLinePaletteChunks},
     describeBitmap,
     "BODY",
     kTiles},
    {"CIMG",
     GroupType::Cimg,
     {&kBitmapChunks, &kTileChunks, &kLinePaletteChunks},
     describeBitmap,
     "BODY",
     kTiles,
     4},
    {"RGBN",
     GroupType::Rgbn,
     {&kBitmapChunks, &kTileChunks, &kLinePaletteChunks},
     describeRunRecords,
     "BODY",
     kTiles},
    {"RGB8",
     GroupType::Rgb8,
     {&kBitmapChunks, &kTileChunks, &kLinePaletteChunks},
     describeRunRecords,
     "BODY",
     kTiles},
    {"DEEP", GroupType::Deep, {&kDeepChunks}, describeDeep, "DBOD", kTiles},
    {"TVPP", GroupType::Tvpp, {&kDeepChunks}, describeDeep, "DBOD", kTiles},
    {"ACBM",
     GroupType::Acbm,
     {&kBitmapChunks, &kTileChunks, &kLinePaletteChunks},
     describeBitmap,
     "ABIT",
     kTiles},
    {"RGFX", GroupType::Rgfx, {&kRgfxChunks}, describedByItsHeader, "RBOD", kTiles}, // SView5
    {"IMAG", GroupType::Imag, {&kCdiChunks}, describedByItsHeader, "IDAT", kTiles},  // CD-i
};

// An animation opens as its first frame, a complete ILBM or PBM; the frames after it are deltas.
const FrameGroup kFrameGroups[] = {{"ANIM", "ILBM"}, {"ANIM", "PBM "}};

const WalkTable kWalkTable{kGroups, sizeof kGroups / sizeof kGroups[0], kFrameGroups,
                           sizeof kFrameGroups / sizeof kFrameGroups[0]};

} // namespace

const WalkTable& walkTable() { return kWalkTable; }

IdpResult planDecode(const PictureHeader& header, DecodePlan& plan) {
    for (const PixelKind* kind : kKinds) {
        if (!kind->matches(header))
            continue;
        DecodePlan planned;
        planned.kind = kind;
        const IdpResult answer = kind->plan(header, planned);
        if (answer == IDP_OK)
            plan = planned;
        return answer;
    }
    return IDP_ERR_UNSUPPORTED;
}

const PixelKind* pixelKindAt(std::size_t index) {
    return index < sizeof kKinds / sizeof kKinds[0] ? kKinds[index] : nullptr;
}
