/*
 * Records the module's instance at process attach and switches off the per-thread attach and
 * detach calls.
 */
#include <windows.h>

#include "plugin/Module.h"
#include "quorvane/Exports.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        moduleHandle = instance;
        DisableThreadLibraryCalls(instance);
    }
    return TRUE;
}
