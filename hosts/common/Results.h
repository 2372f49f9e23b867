// What each of the plug-in's result codes means to a person, in the words both hosts show.
#pragma once

#include <cstdint>
#include <string>

#include "quorvane/ResultCodes.h"

namespace host {

// "IDP_ERR_READ" for -5; "result -3" for a code the plug-in does not publish.
std::string resultName(std::int32_t code);

// A decode that failed: "damaged file: the pixel data ends before the last row (IDP_ERR_READ)".
std::string decodeFailure(std::int32_t code);

struct IffSummary;

// An open that failed, made specific by what the host's own reading of the file found.
std::string openFailure(std::int32_t code, const IffSummary& summary);

} // namespace host
