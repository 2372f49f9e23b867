// A test host's file and the ways it answers needBytes: the whole file at once, exactly what
// is asked, nothing past a limit, or bytes that arrive only when asked for; every call kept.
// Shared by the DLL's tests, the replay and the DLL benchmark.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "common/PlugInHost.h"

namespace hostfile {

// How the host answers needBytes.
enum class Delivery {
    WholeFile,  // everything valid from the start
    Exact,      // exactly the bytes asked for, one request at a time
    RefusePast, // like Exact, but nothing beyond `limit`
    Arriving,   // like Exact, and bytes not yet granted hold filler until they are asked for
};

constexpr std::uint8_t kNotArrived = 0xE5;

struct NeedBytesCall {
    std::uint32_t user;
    std::uint32_t end;
    std::uint32_t availableAddress;
};

// The host's file: its buffer, how much of it is valid, and every needBytes call it saw.
struct HostFile {
    std::vector<std::uint8_t> data;
    Delivery delivery = Delivery::WholeFile;
    std::uint32_t limit = 0;
    std::uint32_t valid = 0;
    std::vector<NeedBytesCall> calls;
    std::uint8_t source[24] = {};
    std::vector<std::uint8_t> arriving; // the real bytes while they arrive (Delivery::Arriving)

    static std::int32_t __cdecl needBytes(std::uint32_t user, std::uint32_t end,
                                          std::uint32_t* available) {
        HostFile& file = *host::ptr<HostFile>(user);
        file.calls.push_back({user, end, host::addr(available)});
        const std::uint32_t size = std::uint32_t(file.data.size());
        const std::uint32_t ceiling =
            file.delivery == Delivery::RefusePast ? (file.limit < size ? file.limit : size) : size;
        if (end > ceiling)
            return 0;
        if (file.delivery == Delivery::WholeFile)
            file.valid = size;
        else if (end > file.valid)
            file.arrive(end);
        if (available != nullptr)
            *available = file.valid;
        return 1;
    }

    // The StreamSource record: reserved words, data, fileSize, needBytes, user.
    void* streamSource() {
        host::put32(source, 0, 0x11111111);
        host::put32(source, 4, 0x22222222);
        host::put32(source, 8, host::addr(data.data()));
        host::put32(source, 12, std::uint32_t(data.size()));
        host::put32(source, 16, host::addr(reinterpret_cast<void*>(&HostFile::needBytes)));
        host::put32(source, 20, host::addr(this));
        valid = delivery == Delivery::WholeFile ? std::uint32_t(data.size()) : 0;
        if (delivery == Delivery::Arriving && arriving.size() != data.size()) {
            arriving = data;
            std::memset(data.data(), kNotArrived, data.size());
        }
        return source;
    }

    // Makes the bytes up to `end` valid, copying them in when they are still arriving.
    void arrive(std::uint32_t end) {
        if (delivery == Delivery::Arriving)
            std::memcpy(data.data() + valid, arriving.data() + valid, end - valid);
        valid = end;
    }
};

inline bool readFile(const std::string& path, std::vector<std::uint8_t>& to) {
    HANDLE f = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE)
        return false;
    const DWORD size = GetFileSize(f, nullptr);
    to.resize(size);
    DWORD got = 0;
    const bool ok = size == 0 || (ReadFile(f, to.data(), size, &got, nullptr) && got == size);
    CloseHandle(f);
    return ok;
}

inline bool writeFile(const std::string& path, const void* bytes, std::size_t size) {
    HANDLE f = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE)
        return false;
    DWORD put = 0;
    const bool ok = WriteFile(f, bytes, DWORD(size), &put, nullptr) && put == size;
    CloseHandle(f);
    return ok;
}

// Bytes of one DIB row, from the header's width and bit count.
inline std::uint32_t dibStride(std::int32_t width, unsigned bitCount) {
    return std::uint32_t((std::int64_t(width) * bitCount + 31) / 32 * 4);
}

} // namespace hostfile
