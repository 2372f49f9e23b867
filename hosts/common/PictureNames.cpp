/*
 * Holds the extension table and checks file names against it, ignoring case.
 */
#include "common/PictureNames.h"

#include <cctype>

namespace host {

const std::vector<NameGroup>& pictureNameGroups() {
    // Built on the first call and shared from then on, so the returned reference stays valid.
    // "iff" stands in both groups.
    static const std::vector<NameGroup> kGroups = {
        {"Amiga IFF pictures",
         {"iff",   "ilbm", "lbm",  "ilb",  "pbm",  "acbm", "deep", "dp",   "ham", "ham6",
          "ham8",  "ehb",  "rgb8", "rgbn", "pchg", "sham", "ctbl", "beam", "pro", "pic",
          "brush", "bsh",  "br",   "rgfx", "sv5",  "tvp",  "tvpp", "imag", "cdi"}},
        {"Maya IFF", {"iff", "tdi", "maya"}},
    };
    return kGroups;
}

bool isPictureName(const std::string& fileName) {
    const std::size_t dot = fileName.find_last_of('.');
    if (dot == std::string::npos)
        return false;
    // "Scan.LBM" gives "lbm"; a name ending in a dot gives an empty extension, which matches
    // nothing.
    std::string extension = fileName.substr(dot + 1);
    for (char& c : extension)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    for (const NameGroup& group : pictureNameGroups())
        for (const char* known : group.extensions)
            if (extension == known)
                return true;
    return false;
}

} // namespace host
