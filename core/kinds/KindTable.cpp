#include "kinds/KindTable.h"

#include "decode/RowSource.h"
#include "kinds/bitplanes/BitmapChunks.h"
#include "kinds/bitplanes/ColourTable.h"
#include "kinds/cdi/CdiChunks.h"
#include "kinds/deep/DeepChunks.h"
#include "kinds/linepalette/LinePaletteChunks.h"
#include "kinds/maya/MayaChunks.h"
#include "kinds/rgbn/RunRecordChunks.h"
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

// Maya's tiles come first: a picture a TBHD described, in whatever group, is theirs.
bool describedByTiles(const PictureHeader& header) { return header.tiles.described; }

struct KindEntry {
    const PixelKind* kind;
    // The pictures this kind alone may read: when it refuses one, no later kind is tried.
    bool (*claims)(const PictureHeader& header) = nullptr;
};

const KindEntry kKinds[] = {{&kMayaRows, describedByTiles},
                            {&kIlbmRows},
                            {&kPbmRows},
                            {&kRgbnRows},
                            {&kDeepRows},
                            {&kAcbmRows},
                            {&kVdatRows},
                            {&kRgfxRows},
                            {&kCdiRows}};

// Bitmap and run-record pictures then choose among the rows' own palettes, unless their tiles
// describe them.
template <auto describe> auto withLinePalettes(PictureHeader& header) {
    const auto described = describe(header);
    if (described.ok() && !describedByTiles(header))
        chooseLinePalette(header);
    return described;
}

constexpr auto kBitmapPictures = familyDescribe<withLinePalettes<describeBitmap>>;
constexpr auto kRunRecordPictures = familyDescribe<withLinePalettes<describeRunRecords>>;

// Bitmap pictures read their bitmap header (or a tile header), colour map, mode and rows' own
// palettes; each other family reads its own chunks. A group of Maya tiles ends the walk in any
// group, and the kind table decides who reads it.
constexpr char kTiles[] = "TBMPRGBA";
const GroupKind kGroups[] = {
    {"ILBM",
     GroupType::Ilbm,
     {&kBitmapChunks, &kTileChunks, &kLinePaletteChunks},
     kBitmapPictures,
     "BODY",
     kTiles,
     2,
     "DLTA"},
    {"PBM ",
     GroupType::Pbm,
     {&kBitmapChunks, &kTileChunks, &kLinePaletteChunks},
     kBitmapPictures,
     "BODY",
     kTiles},
    {"CIMG",
     GroupType::Cimg,
     {&kBitmapChunks, &kTileChunks, &kLinePaletteChunks},
     kBitmapPictures,
     "BODY",
     kTiles,
     4},
    {"RGBN",
     GroupType::Rgbn,
     {&kRunRecordChunks, &kBitmapChunks, &kTileChunks, &kLinePaletteChunks},
     kRunRecordPictures,
     "BODY",
     kTiles},
    {"RGB8",
     GroupType::Rgb8,
     {&kRunRecordChunks, &kBitmapChunks, &kTileChunks, &kLinePaletteChunks},
     kRunRecordPictures,
     "BODY",
     kTiles},
    {"DEEP", GroupType::Deep, {&kDeepChunks}, familyDescribe<describeDeep>, "DBOD", kTiles},
    {"TVPP", GroupType::Tvpp, {&kDeepChunks}, familyDescribe<describeDeep>, "DBOD", kTiles},
    {"ACBM",
     GroupType::Acbm,
     {&kBitmapChunks, &kTileChunks, &kLinePaletteChunks},
     kBitmapPictures,
     "ABIT",
     kTiles},
    // RGHD and IHDR give the whole description: nothing to add.
    {"RGFX", GroupType::Rgfx, {&kRgfxChunks}, nullptr, "RBOD", kTiles}, // SView5
    {"IMAG", GroupType::Imag, {&kCdiChunks}, nullptr, "IDAT", kTiles},  // CD-i
};

// An animation opens as its first frame, a complete ILBM or PBM; the frames after it are deltas.
const FrameGroup kFrameGroups[] = {{"ANIM", "ILBM"}, {"ANIM", "PBM "}};

const WalkTable kWalkTable{kGroups, sizeof kGroups / sizeof kGroups[0], kFrameGroups,
                           sizeof kFrameGroups / sizeof kFrameGroups[0]};

} // namespace

const WalkTable& walkTable() { return kWalkTable; }

Result planDecode(const PictureHeader& header, DecodePlan& plan) {
    for (const KindEntry& entry : kKinds) {
        const PixelKind* kind = entry.kind;
        if (!kind->matches(header)) {
            if (entry.claims != nullptr && entry.claims(header))
                break;
            continue;
        }
        DecodePlan planned;
        planned.kind = kind;
        planned.colourTable = buildPalette;
        QV_TRY(kind->plan(header, planned));
        plan = planned;
        return kOk;
    }
    return {IDP_ERR_UNSUPPORTED, "no kind of picture Quorvane reads stores its pixels this way"};
}

const PixelKind* pixelKindAt(std::size_t index) {
    return index < sizeof kKinds / sizeof kKinds[0] ? kKinds[index].kind : nullptr;
}
