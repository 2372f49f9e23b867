// What each of the plug-in's result codes means to a person, in the words both hosts show.
#pragma once

#include <cstdint>
#include <string>

#include "quorvane/ResultCodes.h"

namespace host {

// "IDP_ERR_READ" for -5; "result -3" for a code the plug-in does not publish.
std::string resultName(std::int32_t code);

// A decode that failed: "damaged file: the pixel data ends before the last row (IDP_ERR_READ)",
// or with the plug-in's reason "damaged file: the pixel data ends at row 104 of 256
// (IDP_ERR_READ)".
std::string decodeFailure(std::int32_t code, const std::string& reason = {});

struct IffSummary;

// An open that failed, made specific by what the host's own reading of the file found, or
// failing that by the plug-in's reason.
std::string openFailure(std::int32_t code, const IffSummary& summary,
                        const std::string& reason = {});

} // namespace host
