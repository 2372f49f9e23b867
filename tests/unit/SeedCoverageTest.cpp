// The fuzz seeds reach every kind in the kind table, so that a kind joins the fuzzers when it
// joins the table: a kind without a seed picture fails here until it has one.
#include <gtest/gtest.h>

#include <map>

#include "decode/DecodePlan.h"
#include "fuzz/AnimSeeds.h"
#include "fuzz/HandWorkedSeeds.h"
#include "fuzz/MayaSeeds.h"
#include "fuzz/SeedPictures.h"
#include "handle/IffDecoder.h"
#include "kinds/KindTable.h"
#include "quorvane/Exports.h"
#include "support/NativeHost.h"

namespace {

TEST(SeedCoverage, EveryPixelKindHasSeedsThatDecode) {
    std::map<const PixelKind*, int> decoded;
    std::vector<seeds::Picture> all = seeds::pictures();
    for (seeds::Picture& maya : seeds::mayaPictures())
        all.push_back(maya);
    for (seeds::Picture& picture : seeds::handWorked())
        all.push_back(picture);
    for (seeds::Picture& animation : seeds::animations())
        all.push_back(animation);
    for (const seeds::Picture& seed : all) {
        NativeHost host(seed.file);
        ImageHandle handle = nullptr;
        if (IDP_OpenImage(&host.source, &handle) != IDP_OK)
            continue;
        DecodeParams params{};
        PageBitmap bitmap{};
        if (IDP_PageDecode(handle, &params, &bitmap) == IDP_OK)
            ++decoded[static_cast<IffDecoder*>(handle)->decodePlan().kind];
        GlobalFree(bitmap.dibHandle);
        IDP_CloseImage(handle);
    }
    for (std::size_t i = 0; pixelKindAt(i) != nullptr; ++i)
        EXPECT_GE(decoded[pixelKindAt(i)], 2) << "kind " << i << " of the kind table";
}

} // namespace
