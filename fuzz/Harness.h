// The fuzz targets' host. The first bytes of an input are its plan (how the file is granted,
// where loading stops, when the host cancels); the rest is the file. Bytes not yet granted stay
// poisoned, so any read of them is reported. A broken promise of the plug-in aborts the run,
// which libFuzzer keeps as a crash.
#pragma once

#include <sanitizer/allocator_interface.h>
#include <sanitizer/asan_interface.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>

#include "Plan.h"
#include "platform/Win32.h"
#include "quorvane/Exports.h"

namespace harness {

[[noreturn]] inline void fail(const char* what, long long value) {
    std::fprintf(stderr, "harness: %s (%lld)\n", what, value);
    std::abort();
}

inline void check(bool ok, const char* what, long long value = 0) {
    if (!ok)
        fail(what, value);
}

inline bool isOneOf(IdpResult code, std::initializer_list<IdpResult> allowed) {
    for (IdpResult a : allowed)
        if (code == a)
            return true;
    return false;
}

class Host {
  public:
    Host(const std::uint8_t* file, std::size_t size, const Plan& plan)
        : buffer(new std::uint8_t[size + 1]), size_(std::uint32_t(size)), plan_(plan) {
        std::memcpy(buffer.get(), file, size);
        ASAN_POISON_MEMORY_REGION(buffer.get(), size + 1);
        source.data = buffer.get();
        source.fileSize = size_;
        source.needBytes = &Host::needBytes;
        source.user = this;
    }
    ~Host() { ASAN_UNPOISON_MEMORY_REGION(buffer.get(), size_ + 1); }
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    StreamSource source{};
    std::uint32_t calls = 0;

    // How the host answers from here on: as its plan says, refusing every request, or granting
    // the whole file at once.
    enum class Answers { AsPlanned, RefuseAll, GrantAll };
    void answer(Answers how) { answers_ = how; }

  private:
    static std::int32_t needBytes(void* user, std::uint32_t end, std::uint32_t* available) {
        Host& host = *static_cast<Host*>(user);
        check(end <= host.size_, "needBytes asked past the end of the file", end);
        if (host.calls == 0)
            check(end == 4 && available == nullptr, "the probe is not (4, null)", end);
        else
            check(available != nullptr && end > *available, "asked for bytes already valid", end);
        const std::uint32_t extra =
            host.answers_ == Answers::GrantAll ? 0xFFFFFFFFu : host.plan_.extra[host.calls % 4];
        ++host.calls;
        if (host.answers_ == Answers::RefuseAll ||
            (host.answers_ == Answers::AsPlanned && end > host.plan_.refusePast))
            return 0;
        std::uint64_t grant = std::uint64_t(end) + extra;
        if (grant > host.size_)
            grant = host.size_;
        if (grant > host.granted_) {
            ASAN_UNPOISON_MEMORY_REGION(host.buffer.get() + host.granted_,
                                        std::size_t(grant - host.granted_));
            host.granted_ = std::uint32_t(grant);
        }
        if (available != nullptr)
            *available = host.granted_;
        return 1;
    }

    std::unique_ptr<std::uint8_t[]> buffer;
    std::uint32_t size_;
    std::uint32_t granted_ = 0;
    Plan plan_;
    Answers answers_ = Answers::AsPlanned;
};

// The host's progress callback: checks the counts it is given, cancels at the planned call.
struct Progress {
    std::int32_t cancelAt = 0;
    std::int32_t calls = 0;

    static std::int32_t IDP_STDCALL proc(void* user, std::int32_t done, std::int32_t total) {
        Progress& p = *static_cast<Progress*>(user);
        ++p.calls;
        check(done == p.calls && done <= total, "progress counts out of order", done);
        return p.calls == p.cancelAt ? 0 : 1;
    }
};

// Opens the file; only success and the one failure code are allowed answers.
inline ImageHandle open(Host& host, PageInfo& page) {
    ImageHandle handle = reinterpret_cast<ImageHandle>(std::uintptr_t(1));
    const IdpResult opened = IDP_OpenImage(&host.source, &handle);
    check(isOneOf(opened, {IDP_OK, IDP_ERR_UNKNOWN_FORMAT}), "open answered", opened);
    check((opened == IDP_OK) == (handle != nullptr), "handle does not match the answer");
    if (handle != nullptr)
        check(IDP_GetPageInfo(handle, 0, &page) == IDP_OK, "page 0 has no description");
    return handle;
}

// One fuzz input: its plan, the host serving the file that follows the plan, and the picture
// opened from it (a null handle when the open refused the file). The input holds a whole plan.
struct Session {
    Session(const std::uint8_t* input, std::size_t size)
        : plan(readPlan(input)), host(input + kPlanBytes, size - kPlanBytes, plan),
          handle(open(host, page)) {}

    Plan plan;
    Host host;
    PageInfo page{};
    ImageHandle handle;
};

inline std::uint32_t loadLe32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

// Every global block the plug-in allocated went to the host, which has freed it again.
inline void checkBlocksHandedOver() {
    check(globalMemoryBooks().held == 0, "global blocks the host never got",
          globalMemoryBooks().held);
}

// The packed bitmap as a host reads it, checked against the page and the block's size.
struct Dib {
    const std::uint8_t* base = nullptr;
    std::size_t blockSize = 0;
    std::int32_t width = 0, height = 0, bitCount = 0, colours = 0;
    std::size_t stride = 0;
    const std::uint8_t* pixels = nullptr;

    Dib(HGLOBAL block, const PageInfo& page) {
        base = static_cast<const std::uint8_t*>(block);
        blockSize = __sanitizer_get_allocated_size(block);
        check(blockSize >= 40, "block shorter than its header", std::int64_t(blockSize));
        check(loadLe32(base) == 40 && base[12] == 1 && base[13] == 0, "bitmap header");
        width = std::int32_t(loadLe32(base + 4));
        height = std::int32_t(loadLe32(base + 8));
        bitCount = base[14] | base[15] << 8;
        colours = std::int32_t(loadLe32(base + 32));
        check(width == page.width && height == page.height, "bitmap size is not the page's");
        check(bitCount == 1 || bitCount == 8 || bitCount == 24, "bit count", bitCount);
        check(colours >= 0 && colours <= 256, "colour count", colours);
        check(width >= 0 && height >= 0, "negative bitmap size", height);
        // In 64 bits, so that a wrong header cannot wrap the sizes of a 32-bit build.
        const std::uint64_t rowBytes =
            (std::uint64_t(bitCount) * std::uint64_t(width) + 31) / 32 * 4;
        const std::uint64_t needed =
            40 + 4 * std::uint64_t(colours) + rowBytes * std::uint64_t(height);
        check(blockSize >= needed, "block shorter than its bitmap", std::int64_t(blockSize));
        stride = std::size_t(rowBytes);
        pixels = base + 40 + 4 * std::size_t(colours);
    }
    const std::uint8_t* row(std::int32_t top) const {
        return pixels + std::size_t(height - 1 - top) * stride;
    }
    std::size_t pixelBytes() const {
        return bitCount == 1 ? std::size_t(width + 15) / 16 * 2
                             : std::size_t(width) * std::size_t(bitCount / 8);
    }
};

// The checks that scan whole bitmaps carry no coverage instrumentation: the fuzzer learns
// nothing from them, and instrumented they would cost more than the decode they check. Inlined
// into an instrumented caller they would be instrumented after all.
#define HARNESS_UNINSTRUMENTED __attribute__((no_sanitize("coverage"), noinline))

HARNESS_UNINSTRUMENTED inline bool allZero(const std::uint8_t* p, std::size_t n) {
    std::size_t i = 0;
    for (; n - i >= 8; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, p + i, 8);
        if (word != 0)
            return false;
    }
    for (; i < n; ++i)
        if (p[i] != 0)
            return false;
    return true;
}

// Bitmaps small enough to be read whole; larger ones are checked only where rows were written.
constexpr std::size_t kWholeBlockLimit = std::size_t(4) << 20;

HARNESS_UNINSTRUMENTED inline std::uint64_t hashBytes(const std::uint8_t* p, std::size_t n) {
    std::uint64_t h = 0xCBF29CE484222325u;
    for (std::size_t i = 0; i < n; ++i)
        h = (h ^ p[i]) * 0x100000001B3u;
    return h;
}

// The frames an input visits after its first decode: forward from frame 1, back to frame 0, the
// last, and frame 2 again (which must then decode as it did the first time).
struct FrameVisits {
    std::int32_t count = 0; // 0 when the count could not be had
    std::int32_t order[6] = {};
    int visits = 0;
};

inline FrameVisits frameVisits(ImageHandle handle) {
    FrameVisits v;
    std::int32_t frames = -1;
    const IdpResult counted = IDP_GetFrameCount(handle, &frames);
    check(isOneOf(counted, {IDP_OK, IDP_ERR_READ, IDP_ERR_FAIL}), "frame count answered", counted);
    if (counted != IDP_OK)
        return v;
    check(frames >= 1, "frame count", frames);
    check(IDP_SelectFrame(handle, frames) == IDP_ERR_NO_PAGE, "a frame past the last exists");
    check(IDP_SelectFrame(handle, -1) == IDP_ERR_NO_PAGE, "frame -1 exists");
    v.count = frames;
    for (const std::int32_t frame : {1, 2, 3, 0, frames - 1, 2})
        if (frame < frames)
            v.order[v.visits++] = frame;
    return v;
}

// Selects a frame; whatever the answer, the handle still describes one picture of one page, and
// the frame's delay is a time.
inline IdpResult selectFrame(ImageHandle handle, std::int32_t frame, PageInfo& page) {
    const IdpResult selected = IDP_SelectFrame(handle, frame);
    check(isOneOf(selected, {IDP_OK, IDP_ERR_FAIL, IDP_ERR_READ, IDP_ERR_BAD_DATA,
                             IDP_ERR_UNSUPPORTED, IDP_ERR_UNKNOWN_FORMAT}),
          "select answered", selected);
    ImageInfo image{};
    check(IDP_GetImageInfo(handle, &image) == IDP_OK && image.pageCount == 1,
          "image info after a select");
    check(IDP_GetPageInfo(handle, 0, &page) == IDP_OK, "page 0 after a select");
    PageInfo other{};
    check(IDP_GetPageInfo(handle, 1, &other) == IDP_ERR_NO_PAGE, "page 1 after a select");
    check(image.width == page.width && image.height == page.height, "image and page disagree");
    std::int32_t delay = -1;
    const IdpResult delayed = IDP_GetFrameDelay(handle, frame, &delay);
    check(isOneOf(delayed, {IDP_OK, IDP_ERR_FAIL, IDP_ERR_READ, IDP_ERR_BAD_DATA}),
          "delay answered", delayed);
    check(delayed != IDP_OK || delay >= 0, "a negative delay", delay);
    return selected;
}

} // namespace harness
