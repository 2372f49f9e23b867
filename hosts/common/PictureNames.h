// Every file name extension the pictures the plug-in reads go by, grouped as people look for
// them: the viewer's Open filter and the converter's walk through folders (-r) use this list.
#pragma once

#include <string>
#include <vector>

namespace host {

struct NameGroup {
    const char* description;
    std::vector<const char*> extensions; // without the dot, in lower case
};

const std::vector<NameGroup>& pictureNameGroups();

// True when `fileName` ends in one of the extensions, in any case.
bool isPictureName(const std::string& fileName);

} // namespace host
