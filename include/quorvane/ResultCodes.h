// Answers of every export and decoder operation; failures are negative.
#pragma once

#include <cstdint>

using IdpResult = std::int32_t;

constexpr IdpResult IDP_OK = 0;
constexpr IdpResult IDP_ERR_FAIL = -1;
constexpr IdpResult IDP_ERR_UNSUPPORTED = -4;
constexpr IdpResult IDP_ERR_READ = -5;
constexpr IdpResult IDP_ERR_UNKNOWN_FORMAT = -6;
constexpr IdpResult IDP_ERR_BAD_DATA = -7;
constexpr IdpResult IDP_ERR_NO_PAGE = -9;
constexpr IdpResult IDP_ERR_ABORTED = -11;

constexpr std::int32_t IDP_COLOR_RGB = 1;
constexpr std::int32_t IDP_COLOR_INDEXED = 4;

// The alpha extension's kinds of alpha.
constexpr std::int32_t IDP_ALPHA_NONE = 0;
constexpr std::int32_t IDP_ALPHA_STRAIGHT = 1;
constexpr std::int32_t IDP_ALPHA_PREMULTIPLIED = 2;
