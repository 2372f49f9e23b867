// Books of the memory the plug-in takes: its imports of the global-memory calls and of the C
// runtime's heap calls are pointed at counting wrappers, so that the host sees every block and
// every allocation attempt the DLL makes, without changing the DLL.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

namespace replay {

struct GlobalBlock {
    HGLOBAL handle;
    SIZE_T size; // as asked for
};

struct ImportBooks {
    std::vector<GlobalBlock> blocks; // every GlobalAlloc that got memory, in order
    std::uint32_t globalAttempts = 0;
    std::int32_t globalLocks = 0;   // GlobalLock calls that succeeded, less GlobalUnlock calls
    std::int64_t heapBlocks = 0;    // C runtime blocks allocated and not freed
    std::uint64_t heapBytes = 0;    // bytes asked of the C runtime, in all
    std::uint32_t heapFailures = 0; // allocations the C runtime refused

    void clearGlobal() {
        blocks.clear();
        globalAttempts = 0;
        globalLocks = 0;
    }
};

// The books, kept for the one plug-in module the process loads.
ImportBooks& books();

// Points the module's imports of GlobalAlloc, GlobalLock, GlobalUnlock and of msvcrt's malloc,
// calloc, realloc and free at the counting wrappers. Answers how many imports it pointed;
// the two global-memory calls the plug-in must import are required.
int keepBooksOf(HMODULE module);

} // namespace replay
