// Arrays whose size a file decides, taken from the C heap. A request the heap cannot meet
// answers null; a failed operator new, even the nothrow form, throws inside the C++ runtime,
// and the runtime's unwinder then keeps blocks of its own for the rest of the process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <type_traits>

struct FreeOnDelete {
    void operator()(void* block) const { std::free(block); }
};

template <class T> using HeapArray = std::unique_ptr<T[], FreeOnDelete>;

// `count` elements of T, left as they come or, with `zeroed`, all bytes zero; null when the
// bytes cannot be counted in a size or the heap cannot give them.
template <class T> HeapArray<T> allocateArray(std::size_t count, bool zeroed = false) {
    static_assert(std::is_trivially_default_constructible_v<T> &&
                      std::is_trivially_destructible_v<T>,
                  "elements are neither constructed nor destroyed");
    if (count > SIZE_MAX / sizeof(T))
        return nullptr;
    const std::size_t elements = count > 0 ? count : 1;
    void* block = zeroed ? std::calloc(elements, sizeof(T)) : std::malloc(elements * sizeof(T));
    return HeapArray<T>(static_cast<T*>(block));
}
