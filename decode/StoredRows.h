// Stored rows as they lie in the pixel data: plain bytes, or ByteRun1 runs that make up one row.
#pragma once

#include <cstdint>

#include "iff/InputWindow.h"
#include "plugin/ResultCodes.h"

// Reads one stored row of `rowBytes` bytes at the read position into `target`, keeping its first
// `keep` bytes and dropping the rest (a mask plane, a pad byte). Answers IDP_OK, IDP_ERR_READ, or
// IDP_ERR_BAD_DATA for a run that crosses the row's end.
IdpResult readStoredRow(InputWindow& window, bool compressed, std::int32_t rowBytes,
                        std::uint8_t* target, std::int32_t keep);

// The ByteRun1 form of the same.
IdpResult expandByteRun1(InputWindow& window, std::int32_t rowBytes, std::uint8_t* target,
                         std::int32_t keep);
