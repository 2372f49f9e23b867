/*
 * Maps a few Win32 calls onto the C library: a memory handle is the heap pointer itself, so
 * locking and unlocking do no work, and LoadStringA finds no string.
 */
#include "platform/StandIn.h"

#include <cstdlib>
#include <cstring>

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes) {
    // malloc(0) may answer null, which would look like a failed allocation.
    if (bytes == 0)
        bytes = 1;
    return (flags & GMEM_ZEROINIT) != 0 ? std::calloc(1, bytes) : std::malloc(bytes);
}

void* GlobalLock(HGLOBAL block) { return block; }

int GlobalUnlock(HGLOBAL) { return 0; }

HGLOBAL GlobalFree(HGLOBAL block) {
    std::free(block);
    return nullptr;
}

int SetRect(RECT* rect, int left, int top, int right, int bottom) {
    if (rect == nullptr)
        return 0;
    *rect = RECT{left, top, right, bottom};
    return 1;
}

LPSTR lstrcpyA(LPSTR to, LPCSTR from) { return std::strcpy(to, from); }

int LoadStringA(HINSTANCE, UINT, LPSTR buffer, int bufferSize) {
    if (buffer != nullptr && bufferSize > 0)
        buffer[0] = '\0';
    return 0;
}
