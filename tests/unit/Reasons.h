// The reason a core answer gives, and the one a handle gives through IDP_GetFailureReason, as
// text.
#pragma once

#include <string>

#include "base/Result.h"
#include "quorvane/Exports.h"

inline std::string reasonOf(const Result& result) {
    char text[256];
    result.describe(text, sizeof text);
    return text;
}

inline std::string failureReason(ImageHandle handle) {
    char text[256] = "unset";
    return IDP_GetFailureReason(handle, text, sizeof text) == IDP_OK ? text : "refused";
}
