// A host's side of the plug-in boundary, written from the published record layouts only:
// the DLL is loaded with LoadLibrary, its exports are called as __stdcall, records are byte
// arrays read and written by offset, and needBytes is answered the ways real hosts do.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace host {

inline std::uint32_t get32(const void* record, std::size_t offset) {
    std::uint32_t v;
    std::memcpy(&v, static_cast<const std::uint8_t*>(record) + offset, 4);
    return v;
}
inline std::int32_t geti32(const void* record, std::size_t offset) {
    return std::int32_t(get32(record, offset));
}
inline std::uint16_t get16(const void* record, std::size_t offset) {
    std::uint16_t v;
    std::memcpy(&v, static_cast<const std::uint8_t*>(record) + offset, 2);
    return v;
}
inline void put32(void* record, std::size_t offset, std::uint32_t v) {
    std::memcpy(static_cast<std::uint8_t*>(record) + offset, &v, 4);
}
inline std::uint32_t addr(const void* p) {
    return std::uint32_t(reinterpret_cast<std::uintptr_t>(p));
}
template <typename T> T* ptr(std::uint32_t a) { return reinterpret_cast<T*>(std::uintptr_t(a)); }

using Export1 = std::int32_t(__stdcall*)(std::uint32_t);
using Export2 = std::int32_t(__stdcall*)(std::uint32_t, std::uint32_t);
using Export3 = std::int32_t(__stdcall*)(std::uint32_t, std::uint32_t, std::uint32_t);
using ProgressCallback = std::int32_t(__stdcall*)(std::uint32_t user, std::int32_t done,
                                                  std::int32_t total);

// The eleven exports, looked up by name.
struct PlugIn {
    HMODULE module = nullptr;
    Export1 closeImage = nullptr;
    Export2 getImageInfo = nullptr;
    Export3 getPageInfo = nullptr;
    Export1 getPlugInInfo = nullptr;
    Export1 init = nullptr;
    Export2 openImage = nullptr;
    Export3 pageDecode = nullptr;
    Export3 pageDecodeStart = nullptr;
    Export2 pageDecodeStep = nullptr;
    Export1 pageDecodeStop = nullptr;
    Export1 showPlugInDialog = nullptr;

    bool load(const char* path) {
        module = LoadLibraryA(path);
        return module != nullptr && bind();
    }
    // Looks up every export in `module`.
    bool bind() {
        return find(closeImage, "IDP_CloseImage") && find(getImageInfo, "IDP_GetImageInfo") &&
               find(getPageInfo, "IDP_GetPageInfo") && find(getPlugInInfo, "IDP_GetPlugInInfo") &&
               find(init, "IDP_Init") && find(openImage, "IDP_OpenImage") &&
               find(pageDecode, "IDP_PageDecode") && find(pageDecodeStart, "IDP_PageDecodeStart") &&
               find(pageDecodeStep, "IDP_PageDecodeStep") &&
               find(pageDecodeStop, "IDP_PageDecodeStop") &&
               find(showPlugInDialog, "IDP_ShowPlugInDialog");
    }
    template <typename F> bool find(F& to, const char* name) {
        to = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
        return to != nullptr;
    }
};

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
        HostFile& file = *ptr<HostFile>(user);
        file.calls.push_back({user, end, addr(available)});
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
        put32(source, 0, 0x11111111);
        put32(source, 4, 0x22222222);
        put32(source, 8, addr(data.data()));
        put32(source, 12, std::uint32_t(data.size()));
        put32(source, 16, addr(reinterpret_cast<void*>(&HostFile::needBytes)));
        put32(source, 20, addr(this));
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

} // namespace host
