// A host for native tests: owns the file, answers needBytes, records every request, and keeps
// the bytes it has not granted poisoned under AddressSanitizer so any read of them fails.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "quorvane/Records.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/asan_interface.h>
#define QUORVANE_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define QUORVANE_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#endif
#endif
#ifndef QUORVANE_POISON
// Without AddressSanitizer, the macros only evaluate their arguments, so reads past the grant go
// unnoticed in such builds.
#define QUORVANE_POISON(p, n) ((void)(p), (void)(n))
#define QUORVANE_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

struct NativeHost {
    // WholeFile makes all bytes readable from construction, Exact grants up to the end asked for,
    // and RefusePast does the same but refuses any end beyond `limit`. All three refuse an end
    // beyond the file size.
    enum class Delivery { WholeFile, Exact, RefusePast };

    struct Call {
        std::uint32_t end;
        const std::uint32_t* available;
    };

    explicit NativeHost(const std::vector<std::uint8_t>& file, Delivery how = Delivery::WholeFile,
                        std::uint32_t refuseLimit = 0)
        : size(std::uint32_t(file.size())), delivery(how), limit(refuseLimit) {
        // One spare byte so that even an empty file has an address; it stays poisoned.
        buffer.reset(new std::uint8_t[file.size() + 1]);
        if (!file.empty())
            std::memcpy(buffer.get(), file.data(), file.size());
        if (delivery == Delivery::WholeFile) {
            granted = size;
            QUORVANE_POISON(buffer.get() + size, 1);
        } else {
            QUORVANE_POISON(buffer.get(), size + 1);
        }
        source.reserved0 = 0xAAAAAAAA;
        source.reserved4 = 0xBBBBBBBB;
        source.data = buffer.get();
        source.fileSize = size;
        source.needBytes = &NativeHost::needBytes;
        source.user = this;
    }
    // The body runs before `buffer` is destroyed, so the poison is lifted before the memory goes
    // back to the allocator.
    ~NativeHost() { QUORVANE_UNPOISON(buffer.get(), size + 1); }
    // `source` holds `this` and the buffer's address, so a copied host would still answer for the
    // original.
    NativeHost(const NativeHost&) = delete;
    NativeHost& operator=(const NativeHost&) = delete;

    static std::int32_t needBytes(void* user, std::uint32_t end, std::uint32_t* available) {
        NativeHost& host = *static_cast<NativeHost*>(user);
        // Recorded before the checks, so refused requests appear in `calls` too.
        host.calls.push_back({end, available});
        std::uint32_t ceiling = host.size;
        if (host.delivery == Delivery::RefusePast && host.limit < ceiling)
            ceiling = host.limit;
        // A refusal leaves both `*available` and `granted` as they were.
        if (end > ceiling)
            return 0;
        const std::uint32_t grant = host.delivery == Delivery::WholeFile ? host.size : end;
        // The grant never shrinks: under Exact, asking for 20, 12, then 30 of 100 bytes reports
        // 20, 20 and 30, and the last call unpoisons the 10 bytes from offset 20.
        if (grant > host.granted) {
            QUORVANE_UNPOISON(host.buffer.get() + host.granted, grant - host.granted);
            host.granted = grant;
        }
        if (available != nullptr)
            *available = host.granted;
        return 1;
    }

    std::unique_ptr<std::uint8_t[]> buffer;
    std::uint32_t size;
    Delivery delivery;
    std::uint32_t limit;
    std::uint32_t granted = 0;
    std::vector<Call> calls;
    StreamSource source{};
};
