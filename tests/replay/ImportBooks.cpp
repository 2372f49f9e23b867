/*
 * Rewrites a loaded 32-bit module's import table so that its memory calls land in wrappers, which
 * do the real call and record it in one shared set of counters. keepBooksOf walks the import
 * table, matches entries against kReplacements and has pointAt overwrite the matching slots. Only
 * that module's slots change, so the wrappers' own calls don't come back to them. Calls made
 * before keepBooksOf runs are not counted.
 */
#include "replay/ImportBooks.h"

#include <cstdlib>
#include <cstring>

namespace replay {

ImportBooks& books() {
    static ImportBooks kept;
    return kept;
}

namespace {

// The attempt is counted before the outcome is known, so a refused request raises globalAttempts
// but adds no block. GlobalFree has no wrapper, so entries stay in blocks until the reader of the
// books clears them.
HGLOBAL WINAPI countedGlobalAlloc(UINT flags, SIZE_T bytes) {
    ImportBooks& b = books();
    ++b.globalAttempts;
    const HGLOBAL block = GlobalAlloc(flags, bytes);
    if (block != nullptr)
        b.blocks.push_back({block, bytes});
    return block;
}

LPVOID WINAPI countedGlobalLock(HGLOBAL block) {
    LPVOID at = GlobalLock(block);
    if (at != nullptr)
        ++books().globalLocks;
    return at;
}

BOOL WINAPI countedGlobalUnlock(HGLOBAL block) {
    // Counted whatever the answer, since GlobalUnlock returns zero both on failure and when the
    // last lock is released.
    --books().globalLocks;
    return GlobalUnlock(block);
}

void countAllocation(void* got, std::size_t bytes) {
    ImportBooks& b = books();
    // Bytes are added for refused requests too, so heapBytes measures demand, not memory held.
    b.heapBytes += bytes;
    if (got != nullptr)
        ++b.heapBlocks;
    else
        ++b.heapFailures;
}

void* __cdecl countedMalloc(std::size_t bytes) {
    void* got = std::malloc(bytes);
    countAllocation(got, bytes);
    return got;
}

void* __cdecl countedCalloc(std::size_t count, std::size_t size) {
    void* got = std::calloc(count, size);
    countAllocation(got, count * size);
    return got;
}

void* __cdecl countedRealloc(void* block, std::size_t bytes) {
    void* got = std::realloc(block, bytes);
    // Null is tested first because realloc then acts as malloc, even for zero bytes. Resizing a
    // block from 100 to 300 bytes adds 300 to heapBytes and leaves heapBlocks alone.
    if (block == nullptr)
        countAllocation(got, bytes);
    else if (bytes == 0)
        --books().heapBlocks; // msvcrt frees the block and answers null
    else
        books().heapBytes += bytes;
    return got;
}

void __cdecl countedFree(void* block) {
    // Freeing null is a no-op and must not lower the count.
    if (block != nullptr)
        --books().heapBlocks;
    std::free(block);
}

struct Replacement {
    const char* module;
    const char* name;
    void* with;
    bool required;
};

const Replacement kReplacements[] = {
    {"kernel32.dll", "GlobalAlloc", reinterpret_cast<void*>(&countedGlobalAlloc), true},
    {"kernel32.dll", "GlobalLock", reinterpret_cast<void*>(&countedGlobalLock), true},
    {"kernel32.dll", "GlobalUnlock", reinterpret_cast<void*>(&countedGlobalUnlock), false},
    {"msvcrt.dll", "malloc", reinterpret_cast<void*>(&countedMalloc), false},
    {"msvcrt.dll", "calloc", reinterpret_cast<void*>(&countedCalloc), false},
    {"msvcrt.dll", "realloc", reinterpret_cast<void*>(&countedRealloc), false},
    {"msvcrt.dll", "free", reinterpret_cast<void*>(&countedFree), false},
};

void pointAt(IMAGE_THUNK_DATA32* slot, void* with) {
    DWORD was = 0;
    VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &was);
    slot->u1.Function = DWORD(reinterpret_cast<std::uintptr_t>(with));
    // VirtualProtect fails without somewhere to store the old protection, so `was` is passed
    // again.
    VirtualProtect(slot, sizeof *slot, was, &was);
}

} // namespace

int keepBooksOf(HMODULE module) {
    auto* base = reinterpret_cast<std::uint8_t*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    int pointed = 0;
    int required = 0;
    for (auto* d = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
         d->Name != 0; ++d) {
        const char* dll = reinterpret_cast<const char*>(base + d->Name);
        // The loader overwrites FirstThunk with addresses, while OriginalFirstThunk still leads to
        // the names.
        const DWORD namesAt = d->OriginalFirstThunk != 0 ? d->OriginalFirstThunk : d->FirstThunk;
        auto* names = reinterpret_cast<IMAGE_THUNK_DATA32*>(base + namesAt);
        auto* slots = reinterpret_cast<IMAGE_THUNK_DATA32*>(base + d->FirstThunk);
        // Both pointers advance together: the nth name belongs to the nth slot.
        for (; names->u1.AddressOfData != 0; ++names, ++slots) {
            // An import by ordinal carries no name to compare.
            if (IMAGE_SNAP_BY_ORDINAL32(names->u1.Ordinal))
                continue;
            const auto* byName =
                reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            const char* name = reinterpret_cast<const char*>(byName->Name);
            for (const Replacement& r : kReplacements) {
                if (_stricmp(dll, r.module) != 0 || std::strcmp(name, r.name) != 0)
                    continue;
                pointAt(slots, r.with);
                ++pointed;
                required += r.required ? 1 : 0;
            }
        }
    }
    // The 2 must match the number of rows marked required in kReplacements. If GlobalLock is
    // missing but the other six are found, the answer is 0, though those six slots stay pointed at
    // the wrappers.
    return required == 2 ? pointed : 0;
}

} // namespace replay
