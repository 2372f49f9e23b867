// A host's side of the plug-in boundary, written from the published record layouts only:
// the DLL is loaded with LoadLibrary, its exports are called as __stdcall, and records are
// byte arrays read and written by offset.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstring>

namespace host {

// Copies the bytes instead of casting the pointer, so the offset need not be aligned. The value is
// in the machine's byte order: on Windows the bytes 34 12 00 00 read as 0x1234. The record must
// reach at least four bytes past the offset.
inline std::uint32_t get32(const void* record, std::size_t offset) {
    std::uint32_t v;
    std::memcpy(&v, static_cast<const std::uint8_t*>(record) + offset, 4);
    return v;
}
// Same bits read as signed: 0xFFFFFFFB becomes -5.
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
// Record fields and arguments carry addresses as 32 bits. This loses nothing in a 32-bit process;
// in a 64-bit one the upper half would be cut off.
inline std::uint32_t addr(const void* p) {
    return std::uint32_t(reinterpret_cast<std::uintptr_t>(p));
}
// The reverse of addr; 0 becomes a null pointer. T is the caller's claim and nothing checks it.
template <typename T> T* ptr(std::uint32_t a) { return reinterpret_cast<T*>(std::uintptr_t(a)); }

using Export1 = std::int32_t(__stdcall*)(std::uint32_t);
using Export2 = std::int32_t(__stdcall*)(std::uint32_t, std::uint32_t);
using Export3 = std::int32_t(__stdcall*)(std::uint32_t, std::uint32_t, std::uint32_t);
using ProgressCallback = std::int32_t(__stdcall*)(std::uint32_t user, std::int32_t done,
                                                  std::int32_t total);

// The eleven exports, looked up by name.
struct PlugIn {
    // Must be set before bind or find is used, because every lookup reads it.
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

    // True only if the DLL loaded and has all the exports. After false, some pointers may still be
    // null, so none should be called.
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
    // Leaves null in `to` when the name is missing. F supplies the signature, so the pairing of
    // member and name in bind is what keeps the argument count right.
    template <typename F> bool find(F& to, const char* name) {
        to = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
        return to != nullptr;
    }
};

} // namespace host
