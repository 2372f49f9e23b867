// The module's own instance handle, kept at process attach for loading resources.
#pragma once

#include "platform/Win32.h"

extern HINSTANCE moduleHandle;
