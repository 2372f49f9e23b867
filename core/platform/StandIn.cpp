/*
 * Backs the Win32 calls with the C heap and keeps the allocation books in atomics inside
 * functions, so that several threads may allocate and free at once.
 */
#include "platform/StandIn.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {

// The books as the threads of a host update them.
struct SharedBooks {
    std::atomic<std::uint32_t> attempts{0};
    std::atomic<std::uint32_t> held{0};
    std::atomic<SIZE_T> largest{0};
};

SharedBooks& books() {
    static SharedBooks kept;
    return kept;
}

std::atomic<bool>& locksFail() {
    static std::atomic<bool> fail{false};
    return fail;
}

// A failed exchange loads the current value into `seen`, so the loop ends once this or another
// thread has stored a size at least as large.
void noteLargest(std::atomic<SIZE_T>& largest, SIZE_T bytes) {
    SIZE_T seen = largest.load();
    while (bytes > seen && !largest.compare_exchange_weak(seen, bytes)) {
    }
}

} // namespace

// Three separate loads: while other threads allocate, the numbers may come from different moments.
GlobalMemoryBooks globalMemoryBooks() {
    const SharedBooks& kept = books();
    return {kept.attempts.load(), kept.held.load(), kept.largest.load()};
}

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes) {
    SharedBooks& kept = books();
    ++kept.attempts;
    noteLargest(kept.largest, bytes);
    // Raised after the books have noted 0, because malloc(0) may answer null, which would look
    // like a failure.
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
