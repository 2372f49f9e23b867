// IFF numbers are big-endian; identifiers are four bytes compared byte for byte.
#pragma once

#include <cstdint>
#include <cstring>

inline std::uint16_t readBe16(const std::uint8_t* p) { return std::uint16_t((p[0] << 8) | p[1]); }

inline std::uint32_t readBe32(const std::uint8_t* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) |
           std::uint32_t(p[3]);
}

inline bool isId(const std::uint8_t* p, const char (&id)[5]) { return std::memcmp(p, id, 4) == 0; }

// IFF identifiers are four printable characters, the first no space. A member header that is
// none means the sizes before it do not add up, as when an odd member lost its pad byte.
inline bool isIdentifier(const std::uint8_t* id) {
    if (id[0] == ' ')
        return false;
    for (int i = 0; i < 4; ++i)
        if (id[i] < 0x20 || id[i] > 0x7E)
            return false;
    return true;
}
