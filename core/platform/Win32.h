// The few Win32 services the core uses: the real API on Windows, a small stand-in elsewhere,
// so that the decoder builds and is tested natively under the sanitizers.
#pragma once

#ifdef _WIN32
#include <windows.h>
#else
#include "platform/StandIn.h"
#endif
