// The changes of a PCHG chunk, applied line by line as the rows reach them. Its payload, a line
// mask and then one record for each line the mask marks, is read straight from the chunk or
// decoded from its Huffman code a byte at a time, so the state stays small and fixed.
#pragma once

#include <cstdint>

#include "base/Result.h"
#include "kinds/PictureHeader.h"

// The payload as a stream of bytes: plain, or the Huffman decoding of a code.
class PchgPayload {
  public:
    void startPlain(const std::uint8_t* bytes, std::uint32_t size);
    // `tree` holds `treeWords` signed 16-bit nodes, the root last; the code's `codeBytes` bytes
    // decode to `size` bytes.
    void startHuffman(const std::uint8_t* tree, std::uint32_t treeWords, const std::uint8_t* code,
                      std::uint32_t codeBytes, std::uint32_t size);
    // The next `count` bytes; false past the payload's end, or where the code runs out or
    // leaves its tree.
    bool read(std::uint8_t* out, std::uint32_t count);
    bool skip(std::uint32_t count);

  private:
    bool next(std::uint8_t& value);
    bool decode(std::uint8_t& value);

    const std::uint8_t* bytes_ = nullptr; // the plain bytes, or the code
    std::uint32_t size_ = 0;              // bytes of the payload
    std::uint32_t produced_ = 0;          // bytes of it already read
    const std::uint8_t* tree_ = nullptr;  // null for a plain payload
    std::uint32_t treeWords_ = 0;
    std::uint64_t codeBits_ = 0;
    std::uint64_t nextBit_ = 0;
};

class PchgChanges {
  public:
    // Over a chunk's bytes; IDP_ERR_BAD_DATA when its Huffman header or its line mask do not
    // fit in it.
    Result start(const std::uint8_t* chunk, std::uint32_t size, const PchgHeader& header);
    // Applies to `colours` the records of the lines up to `row` not yet applied; lines above
    // the picture come before row 0. IDP_ERR_BAD_DATA when the mask or a record runs past the
    // payload.
    Result applyThrough(std::int32_t row, std::uint32_t (&colours)[256]);

  private:
    bool applyRecord(std::uint32_t (&colours)[256]);

    PchgHeader header_;
    PchgPayload mask_;
    PchgPayload records_;
    std::int32_t linesDone_ = 0; // lines of the mask already looked at
    std::uint8_t maskByte_ = 0;  // the mask byte of the line being looked at
};
