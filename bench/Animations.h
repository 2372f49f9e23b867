// The benchmark's animations and the decoders that play them, first frame to last.
#pragma once

#include <string>
#include <vector>

#include "Pictures.h"

namespace bench {

struct AnimationFile {
    std::string name;
    iff::Bytes file;
    int width = 0, height = 0, frames = 0;
};

std::vector<AnimationFile> benchAnimations();

// Every frame decoded in order, whole page or row by row; `last` (may be null) gets the last
// frame's palette indices.
bool quorvanePlay(const AnimationFile& animation, bool rows, Pixels* last);
bool libavcodecPlay(const AnimationFile& animation, Pixels* last);

} // namespace bench
