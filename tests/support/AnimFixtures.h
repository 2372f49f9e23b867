// The reference animations and every frame they show, made in tests/reference/AnimFixtures.cpp
// for the reference runner and for the frame test through the DLL.
#pragma once

#include <string>
#include <vector>

#include "support/IffBuilder.h"

namespace fixtures {

// An animation and every frame it shows, in order; `loads` as for HAM stills, a frame each.
struct AnimFixture {
    std::string name;
    iff::Bytes file;
    int width = 0;
    int height = 0;
    std::vector<std::vector<iff::Rgb>> frames;
    std::vector<iff::Bytes> loads;
};

std::vector<AnimFixture> animFixtures();

} // namespace fixtures
