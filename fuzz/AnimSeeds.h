// Seeds of animations: a few small frames coded by every DLTA operation (short and long, store
// and XOR), both interleaves, a body mid-way, colour maps before and after the delta, HAM6 and
// Extra-Half-Brite, a mask, PBM frames, sound chunks and an 8SVX between frames, no ANHD, a
// loop, and an animation inside a CAT; and frames that claim far more than they hold.
#pragma once

#include <string>
#include <vector>

#include "SeedPictures.h"
#include "support/AnimBuilder.h"

namespace seeds {

struct AnimSeed {
    const char* name;
    int width, height, planes;
    std::uint8_t op;
    std::uint32_t bits;
    std::uint8_t interleave;
};

// Frames of runs and scattered changes: each frame changes a band of its rows and a few pixels.
inline std::vector<anim::Planes> animFrames(const AnimSeed& s, int count, std::uint32_t seed) {
    iff::Random random(seed);
    std::vector<std::uint32_t> v = values(s.width, s.height, s.planes, seed);
    std::vector<anim::Planes> out;
    const std::uint32_t mask = (1u << s.planes) - 1u;
    for (int k = 0; k < count; ++k) {
        for (int i = 0; i < s.width * s.height / 5 + 1; ++i)
            v[random.next() % v.size()] = random.next() & mask;
        out.push_back(anim::Planes::fromValues(s.width, s.height, s.planes, v));
    }
    return out;
}

inline anim::Animation animationOf(const AnimSeed& s, int count, std::uint32_t seed) {
    anim::Animation a;
    a.colours = colours(1 << s.planes, seed);
    for (const anim::Planes& p : animFrames(s, count, seed)) {
        anim::Frame f;
        f.picture = p;
        f.header.operation = s.op;
        f.header.bits = s.bits;
        f.header.interleave = s.interleave;
        f.header.reltime = 4;
        a.frames.push_back(f);
    }
    return a;
}

inline std::vector<Picture> animations() {
    const AnimSeed ops[] = {
        {"op5", 19, 6, 3, anim::kByteVertical, 0, 0},
        {"op5-xor-brush", 24, 5, 2, anim::kByteVertical, anim::kXor, 1},
        {"op6-stereo", 16, 4, 2, anim::kStereo, 0, 4},
        {"op7-short", 35, 5, 3, anim::kSplitVertical, 0, 0},
        {"op7-long-half-column", 48, 5, 2, anim::kSplitVertical, anim::kLongData, 0},
        {"op8-short", 33, 4, 4, anim::kInlineVertical, 0, 0},
        {"op8-long-half-column", 48, 4, 2, anim::kInlineVertical, anim::kLongData, 0},
        {"op3-interleave-1", 21, 5, 3, anim::kShortDelta, 0, 1},
        {"op2", 32, 4, 2, anim::kLongDelta, 0, 0},
        {"op4-vertical-runs", 32, 5, 2, anim::kGeneralDelta, anim::kRunLength | anim::kVertical, 0},
        {"op4-long-xor-one-list", 32, 4, 2, anim::kGeneralDelta,
         anim::kLongData | anim::kXor | anim::kOneInfoList | anim::kRunLength, 0},
        {"op1-xor-body", 20, 5, 2, anim::kXorBody, 0, 0},
        {"opJ", 320, 3, 2, anim::kWallPile, 0, 0},
        {"opJ-narrow-xor", 40, 4, 3, anim::kWallPile, anim::kXor, 0},
        {"opl", 32, 4, 2, anim::kVideoDelta, 0, 0},
        {"opd", 40, 4, 2, anim::kLongRuns, 0, 0},
        {"ope", 24, 5, 3, anim::kShortRuns, 0, 0},
    };
    std::vector<Picture> all;
    std::uint32_t seed = 900;
    for (const AnimSeed& s : ops)
        all.push_back({std::string("anim-") + s.name, anim::write(animationOf(s, 4, ++seed))});

    const AnimSeed plain{"", 17, 4, 3, anim::kByteVertical, 0, 0};
    anim::Animation a = animationOf(plain, 5, 950);
    a.frames[2].header.operation = anim::kBody;
    a.frames[3].cmapBefore = colours(4, 951);
    a.frames[4].cmapAfter = colours(8, 952);
    a.frames[1].withAnhd = false;
    a.frames[3].chunks = anim::soundChunks();
    a.frames[4].before = iff::form("8SVX", {iff::chunk("VHDR", Bytes(20, 0))});
    a.firstAnhd = true;
    all.push_back({"anim-body-maps-sound-no-anhd", anim::write(a)});

    anim::Animation ham = animationOf({"", 16, 3, 6, anim::kByteVertical, 0, 0}, 4, 960);
    ham.colours = colours(16, 961);
    ham.camg = 0x800;
    ham.frames[2].cmapBefore = colours(16, 962);
    all.push_back({"anim-ham6", anim::write(ham)});
    anim::Animation ehb = animationOf({"", 16, 3, 6, anim::kInlineVertical, 0, 0}, 4, 963);
    ehb.colours = colours(32, 964);
    ehb.camg = 0x80;
    ehb.frames[2].cmapAfter = colours(32, 965);
    all.push_back({"anim-ehb", anim::write(ehb)});

    anim::Animation masked = animationOf({"", 18, 4, 2, anim::kSplitVertical, 0, 0}, 4, 970);
    masked.masking = 1;
    masked.mask = maskBits(18, 4, 971);
    masked.frames[3].header.operation = anim::kBody;
    all.push_back({"anim-mask-plane", anim::write(masked)});

    anim::Animation chunky = animationOf({"", 9, 3, 8, anim::kBody, 0, 0}, 3, 975);
    chunky.chunky = true;
    all.push_back({"anim-pbm", anim::write(chunky)});

    anim::Animation looping = animationOf(plain, 6, 980);
    looping.frames[4].picture = looping.frames[0].picture;
    looping.frames[5].picture = looping.frames[1].picture;
    looping.firstChunks = anim::dpan(3, 4, 15);
    all.push_back({"anim-loop-dpan", anim::write(looping)});
    all.push_back(
        {"anim-in-cat", iff::group("CAT ", "ANIM", {anim::write(animationOf(plain, 3, 985))})});

    // Claims: a delta frame of a picture of 65535 x 65535 planes, and pointers past the chunk.
    const Bytes huge =
        iff::form("ILBM", {iff::bmhd(65535, 65535, 8), iff::chunk("BODY", Bytes(64, 0))});
    Bytes pointers(64, 0xFF);
    all.push_back({"claim-anim-huge-frames",
                   iff::form("ANIM", {huge, iff::form("ILBM", {anim::anhd({}),
                                                               iff::chunk("DLTA", pointers)})})});
    return all;
}

} // namespace seeds
