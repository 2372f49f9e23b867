// The About box.
#include <windows.h>

#include "plugin/Exports.h"

extern "C" IdpResult IDP_STDCALL IDP_ShowPlugInDialog(HWND) { return IDP_OK; }
