// The few Win32 services the core uses: the real API on Windows, a small stand-in elsewhere,
// so that the decoder builds and is tested natively under the sanitizers.
#pragma once

#ifdef _WIN32
#include <windows.h>
#define IDP_STDCALL __stdcall
#define IDP_CDECL __cdecl
#else
#include "platform/StandIn.h"
#define IDP_STDCALL
#define IDP_CDECL
#endif
