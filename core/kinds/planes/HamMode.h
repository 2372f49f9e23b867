// The hold-and-modify modes the HAM kernels decode.
#pragma once

#include <cstdint>

enum class HamMode : std::int32_t { None = 0, Ham6 = 1, Ham8 = 2, Ham5 = 3, Ham7 = 4 };
