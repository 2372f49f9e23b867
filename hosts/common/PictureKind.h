// A picture's kind in the words people know it by ("ILBM HAM8", "Maya IFF", "CD-i IMAG"), and
// how it stores its pixels (bits per pixel, compression), from the hosts' own reading of its
// chunks; the plug-in's answers say only what it delivers.
#pragma once

#include <cstdint>
#include <string>

#include "common/ChunkSummary.h"

namespace host {

std::string kindName(const IffSummary& summary);
// Bits a stored pixel takes (planes, element bits, pixel bits), 0 when the chunks do not say.
std::uint32_t storedDepth(const IffSummary& summary);
// The compression in words, empty when the chunks do not say.
std::string compressionText(const IffSummary& summary);

} // namespace host
