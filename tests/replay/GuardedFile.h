// The host's file for one replayed input, behind guard pages: the file ends where a page that
// cannot be read begins, and the pages that hold no granted byte cannot be read either until the
// plan grants them. A read past what the host granted, by a page or more, faults.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/Plan.h"
#include "support/PlugInHost.h"

namespace replay {

class GuardedFile {
  public:
    GuardedFile(const std::uint8_t* bytes, std::uint32_t size, const harness::Plan& plan)
        : size_(size), plan_(plan) {
        SYSTEM_INFO system;
        GetSystemInfo(&system);
        page_ = system.dwPageSize;
        filePages_ = (size + page_ - 1) / page_ * page_;
        region_ = static_cast<std::uint8_t*>(
            VirtualAlloc(nullptr, filePages_ + page_, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
        if (region_ == nullptr)
            return;
        data_ = region_ + filePages_ - size;
        if (size > 0)
            std::memcpy(data_, bytes, size);
        DWORD was = 0;
        VirtualProtect(region_, filePages_ + page_, PAGE_NOACCESS, &was);

        host::put32(source, 0, 0x11111111);
        host::put32(source, 4, 0x22222222);
        host::put32(source, 8, host::addr(data_));
        host::put32(source, 12, size);
        host::put32(source, 16, host::addr(reinterpret_cast<void*>(&GuardedFile::needBytes)));
        host::put32(source, 20, host::addr(this));
    }
    ~GuardedFile() {
        if (region_ != nullptr)
            VirtualFree(region_, 0, MEM_RELEASE);
    }
    GuardedFile(const GuardedFile&) = delete;
    GuardedFile& operator=(const GuardedFile&) = delete;

    bool ready() const { return region_ != nullptr; }
    // Whether an address lies in the pages around the file, the guard page included.
    bool covers(std::uintptr_t address) const {
        const auto start = reinterpret_cast<std::uintptr_t>(region_);
        return address >= start && address - start < filePages_ + page_;
    }

    std::uint8_t source[24] = {}; // the StreamSource record
    std::uint32_t calls = 0;
    std::string broken; // the first promise the plug-in broke in a needBytes call

  private:
    static std::int32_t __cdecl needBytes(std::uint32_t user, std::uint32_t end,
                                          std::uint32_t* available) {
        GuardedFile& file = *host::ptr<GuardedFile>(user);
        if (end > file.size_)
            file.breaks("needBytes asked past the end of the file", end);
        else if (file.calls == 0 && (end != 4 || available != nullptr))
            file.breaks("the probe is not (4, null)", end);
        else if (file.calls != 0 && (available == nullptr || end <= *available))
            file.breaks("needBytes asked for bytes already valid", end);
        const std::uint32_t extra = file.plan_.extra[file.calls % 4];
        ++file.calls;
        if (end > file.plan_.refusePast || end > file.size_)
            return 0;
        std::uint64_t grant = std::uint64_t(end) + extra;
        if (grant > file.size_)
            grant = file.size_;
        if (grant > file.granted_)
            file.grant(std::uint32_t(grant));
        if (available != nullptr)
            *available = file.granted_;
        return 1;
    }

    // Makes the pages holding the first `count` bytes readable.
    void grant(std::uint32_t count) {
        granted_ = count;
        const std::size_t readable = std::size_t(data_ - region_) + count;
        DWORD was = 0;
        VirtualProtect(region_, (readable + page_ - 1) / page_ * page_, PAGE_READONLY, &was);
    }

    void breaks(const char* what, std::uint32_t value) {
        if (broken.empty())
            broken = std::string(what) + " (" + std::to_string(value) + ")";
    }

    std::uint32_t size_;
    harness::Plan plan_;
    std::uint32_t page_ = 4096;
    std::uint32_t filePages_ = 0;
    std::uint8_t* region_ = nullptr;
    std::uint8_t* data_ = nullptr;
    std::uint32_t granted_ = 0;
};

} // namespace replay
