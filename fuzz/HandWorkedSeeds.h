// Seeds of the hand-worked catalogue: every RGFX, CD-i IMAG, HAM5/HAM7 and CAT picture of the test
// catalogue, and headers of those kinds that claim far more than their files hold.
#pragma once

#include <string>
#include <vector>

#include "SeedPictures.h"
#include "support/HandWorkedPictures.h"

namespace seeds {

inline std::vector<Picture> handWorked() {
    std::vector<Picture> all;
    for (const ::handworked::Picture& p : ::handworked::all()) {
        std::string name = "family-" + p.name;
        for (char& c : name)
            if (c == ' ')
                c = '-';
        all.push_back({name, p.file});
    }
    namespace rg = ::handworked::rgfx;
    const Bytes zeros = iff::cat({iff::be32(0), ::handworked::zlibStream(Bytes(1 << 16, 0))});
    all.push_back({"claim-rgfx-huge-zlib",
                   iff::form("RGFX", {rg::rghd(0x7FFFFFFFu, 0x7FFFFFFFu, rg::kRgb128, 2),
                                      iff::chunk("RBOD", zeros)})});
    all.push_back({"claim-rgfx-stream-longer-than-picture",
                   iff::form("RGFX", {rg::rghd(3, 2, rg::kRgb48, 2), iff::chunk("RBOD", zeros)})});
    all.push_back({"claim-imag-65535-square",
                   iff::form("IMAG", {::handworked::cdi::ihdr(65535, 65535, 65535, 3, 8, 1),
                                      iff::chunk("IDAT", Bytes(8, 0x11)),
                                      iff::chunk("YUVS", Bytes(9, 0x80))})});
    all.push_back({"claim-rl7-65535-square",
                   iff::form("IMAG", {::handworked::cdi::ihdr(65535, 0, 65535, 8, 8),
                                      iff::chunk("IDAT", Bytes{0x81, 0x00, 0x82, 0x00})})});
    return all;
}

} // namespace seeds
