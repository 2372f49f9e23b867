// Stand-in for the Win32 calls the core makes, for the native build only. Global memory is the
// ordinary heap; a handle is the block's address.
#pragma once

#include <cstdint>

using HGLOBAL = void*;
using HINSTANCE = void*;
using UINT = unsigned int;
using LONG = std::int32_t;
using LPSTR = char*;
using LPCSTR = const char*;
using SIZE_T = std::size_t;

constexpr UINT GMEM_FIXED = 0;
constexpr UINT GMEM_ZEROINIT = 0x40;

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
void* GlobalLock(HGLOBAL block);
int GlobalUnlock(HGLOBAL block);
HGLOBAL GlobalFree(HGLOBAL block);
LPSTR lstrcpyA(LPSTR to, LPCSTR from);
// What the stand-in's global memory has been asked for, kept as Windows keeps its own heap's
// books, so that tests can count allocation attempts and the blocks still held. The books are
// kept safe for threads that decode at once; this is a copy of them as they stand.
struct GlobalMemoryBooks {
    std::uint32_t attempts = 0; // GlobalAlloc calls, whether or not they got memory
    std::uint32_t held = 0;     // blocks allocated and not yet freed
    SIZE_T largest = 0;         // the largest size asked for
};
GlobalMemoryBooks globalMemoryBooks();
// Makes GlobalLock answer null, as Windows does for a discarded block, until called with false.
void failGlobalLocks(bool fail);

// No resources natively: answers 0 and leaves an empty string, as Windows does for a missing id.
int LoadStringA(HINSTANCE module, UINT id, LPSTR buffer, int bufferSize);
