#include "platform/StandIn.h"

#include <cstdlib>
#include <cstring>

namespace {

GlobalMemoryBooks& books() {
    static GlobalMemoryBooks kept;
    return kept;
}

bool& locksFail() {
    static bool fail = false;
    return fail;
}

} // namespace

const GlobalMemoryBooks& globalMemoryBooks() { return books(); }

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes) {
    GlobalMemoryBooks& kept = books();
    ++kept.attempts;
    if (bytes > kept.largest)
        kept.largest = bytes;
    if (bytes == 0)
        bytes = 1;
    void* block = (flags & GMEM_ZEROINIT) != 0 ? std::calloc(1, bytes) : std::malloc(bytes);
    if (block != nullptr)
        ++kept.held;
    return block;
}

void failGlobalLocks(bool fail) { locksFail() = fail; }

void* GlobalLock(HGLOBAL block) { return locksFail() ? nullptr : block; }

int GlobalUnlock(HGLOBAL) { return 0; }

HGLOBAL GlobalFree(HGLOBAL block) {
    if (block != nullptr)
        --books().held;
    std::free(block);
    return nullptr;
}

LPSTR lstrcpyA(LPSTR to, LPCSTR from) { return std::strcpy(to, from); }

int LoadStringA(HINSTANCE, UINT, LPSTR buffer, int bufferSize) {
    if (buffer != nullptr && bufferSize > 0)
        buffer[0] = '\0';
    return 0;
}
