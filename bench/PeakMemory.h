// The heap's peak: restart() before a decode, then above(bytes in use before it) after it.
#pragma once

#include <cstddef>

namespace peak {

void restart();
std::size_t above(std::size_t base);
std::size_t now();

} // namespace peak
