// The plan at the front of every fuzz input: how the host grants the file, where loading stops,
// and when the host cancels. The file follows it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace harness {

constexpr std::size_t kPlanBytes = 8;
constexpr std::uint8_t kRepeat = 0x01;    // decode a second time and compare
constexpr std::uint8_t kUnwatched = 0x02; // a whole page without a progress callback, compared
constexpr std::uint8_t kFrames = 0x04;    // then frames selected and decoded, forward and back
constexpr std::uint8_t kRefuse = 0x80;    // loading stops at refusePast

struct Plan {
    std::uint8_t flags = 0;
    std::uint32_t extra[4] = {};           // bytes granted beyond each request, in turn
    std::uint32_t refusePast = 0xFFFFFFFF; // with kRefuse: requests ending beyond it fail
    std::int32_t cancelAt = 0;             // the progress call or step that stops; 0: none
};

// Small steps byte by byte, larger ones in 256-byte units, 0xFF the whole file at once.
inline std::uint32_t extraBytes(std::uint8_t code) {
    if (code == 0xFF)
        return 0xFFFFFFFF;
    return code < 0xC0 ? code : std::uint32_t(code - 0xBF) * 256;
}

// Layout: flags, four step codes, big-endian 16-bit refusal offset, cancel point.
inline Plan readPlan(const std::uint8_t* p) {
    Plan plan;
    plan.flags = p[0];
    for (int i = 0; i < 4; ++i)
        plan.extra[i] = extraBytes(p[1 + i]);
    if ((plan.flags & kRefuse) != 0)
        plan.refusePast = std::uint32_t(p[5] << 8 | p[6]);
    plan.cancelAt = p[7];
    return plan;
}

} // namespace harness
