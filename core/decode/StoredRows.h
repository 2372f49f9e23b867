// Stored rows as they lie in the pixel data: plain bytes, or ByteRun1 runs that make up one row.
#pragma once

#include <cstdint>

#include "base/Result.h"
#include "iff/InputWindow.h"

// The fewest bytes `rows` stored rows of `rowBytes` bytes can take: ByteRun1 at its densest, a
// two-byte replicate run for every 128 bytes of a row. Plain rows are held to the same bound, not
// to their exact length, so that a damaged file still gives the rows that arrived.
constexpr std::int64_t leastStoredBytes(std::int64_t rows, std::int64_t rowBytes) {
    return rows * ((rowBytes + 127) / 128 * 2);
}

// Reads one stored row of `rowBytes` bytes at the read position into `target`, keeping its first
// `keep` bytes and dropping the rest (a mask plane, a pad byte). Answers IDP_OK, IDP_ERR_READ, or
// IDP_ERR_BAD_DATA for a run that crosses the row's end.
Result readStoredRow(InputWindow& window, bool compressed, std::int32_t rowBytes,
                     std::uint8_t* target, std::int32_t keep);

// The ByteRun1 form of the same.
Result expandByteRun1(InputWindow& window, std::int32_t rowBytes, std::uint8_t* target,
                      std::int32_t keep);
