// The reason a core answer gives, as the exports hand it to hosts.
#pragma once

#include <string>

#include "base/Result.h"

inline std::string reasonOf(const Result& result) {
    char text[256];
    result.describe(text, sizeof text);
    return text;
}
