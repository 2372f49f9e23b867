// The plug-in's published result codes as a host knows them, and what each failure means to a
// person, in the words both hosts show.
#pragma once

#include <cstdint>
#include <string>

namespace host {

constexpr std::int32_t kOk = 0;
constexpr std::int32_t kFail = -1;
constexpr std::int32_t kUnsupported = -4;
constexpr std::int32_t kRead = -5;
constexpr std::int32_t kUnknownFormat = -6;
constexpr std::int32_t kBadData = -7;
constexpr std::int32_t kNoPage = -9;
constexpr std::int32_t kAborted = -11;

// How a picture's colours relate to its alpha (IDP_GetAlphaKind).
constexpr std::int32_t kAlphaNone = 0;
constexpr std::int32_t kAlphaStraight = 1;
constexpr std::int32_t kAlphaPremultiplied = 2;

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
