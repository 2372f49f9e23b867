// Heap accounting for the benchmark: the process's malloc family wraps glibc's own, so that the
// peak of the bytes allocated during one decode can be read.
#include "PeakMemory.h"

#include <malloc.h>

#include <cstddef>

extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void __libc_free(void*);
}

namespace {

// The benchmark runs on one thread; the counters are process-wide by nature, like the heap.
std::size_t current = 0;
std::size_t highest = 0;

void* noted(void* p) {
    if (p != nullptr) {
        current += malloc_usable_size(p);
        if (current > highest)
            highest = current;
    }
    return p;
}

void forget(void* p) {
    if (p != nullptr)
        current -= malloc_usable_size(p);
}

} // namespace

extern "C" {
void* malloc(std::size_t n) { return noted(__libc_malloc(n)); }
void* calloc(std::size_t n, std::size_t size) { return noted(__libc_calloc(n, size)); }
void free(void* p) {
    forget(p);
    __libc_free(p);
}
void* realloc(void* p, std::size_t n) {
    forget(p);
    return noted(__libc_realloc(p, n));
}
void* memalign(std::size_t alignment, std::size_t n) {
    return noted(__libc_memalign(alignment, n));
}
void* aligned_alloc(std::size_t alignment, std::size_t n) {
    return noted(__libc_memalign(alignment, n));
}
int posix_memalign(void** to, std::size_t alignment, std::size_t n) {
    void* p = noted(__libc_memalign(alignment, n));
    if (p == nullptr)
        return 12; // ENOMEM
    *to = p;
    return 0;
}
}

namespace peak {

void restart() { highest = current; }
std::size_t above(std::size_t base) { return highest > base ? highest - base : 0; }
std::size_t now() { return current; }

} // namespace peak
