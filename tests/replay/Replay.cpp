// dll_replay: feeds fuzz inputs (a grant plan, then the file) to Quorvane.dll under the real
// Windows loader, with the file behind guard pages, and checks the promises the native fuzz
// harness checks: an answer from the table for every call, no fault, the same pixels from the
// whole-page and the row-by-row decode, every global block handed to the host and every heap
// block released by the close.
//
//   dll_replay PATH... [--sample N PATH...] [--damaged PATH...]
//
// Each PATH is an input or a folder of inputs. Paths before --sample are replayed whole and
// must exist; of those after it, N inputs in all are replayed, spread evenly, and a missing
// folder (a corpus not yet grown) is passed over. Each input after --damaged is replayed cut
// short and with bytes flipped, granted exactly as asked.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "fuzz/Plan.h"
#include "quorvane/ResultCodes.h"
#include "replay/GuardedFile.h"
#include "replay/ImportBooks.h"
#include "support/HostFile.h"
#include "support/PlugInHost.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using host::get32;
using host::geti32;
using host::put32;

constexpr std::uint8_t kUntouched = 0xAB;
constexpr std::uint32_t kUntouchedWord = 0xABABABABu;
constexpr std::uint32_t kUnset = 1; // a dibHandle the plug-in has not written
// What an open may allocate: the decoder, whatever the file claims.
constexpr std::uint64_t kOpenHeapBytes = 4096;

// The first promise an input broke; the replay goes on safely after it and reports it.
class Checks {
  public:
    bool ok() const { return first_.empty(); }
    const std::string& first() const { return first_; }
    bool expect(bool holds, const char* what, long long value = 0) {
        if (!holds && first_.empty())
            first_ = std::string(what) + " (" + std::to_string(value) + ")";
        return holds;
    }

  private:
    std::string first_;
};

bool isOneOf(std::int32_t code, std::initializer_list<std::int32_t> allowed) {
    return std::find(allowed.begin(), allowed.end(), code) != allowed.end();
}

std::uint64_t hashBytes(const std::uint8_t* p, std::size_t n) {
    std::uint64_t h = 0xCBF29CE484222325u;
    for (std::size_t i = 0; i < n; ++i)
        h = (h ^ p[i]) * 0x100000001B3u;
    return h;
}

bool allZero(const std::uint8_t* p, std::size_t n) {
    return std::all_of(p, p + n, [](std::uint8_t b) { return b == 0; });
}

struct Progress {
    std::int32_t cancelAt = 0;
    std::int32_t calls = 0;
    bool inOrder = true;
    static std::int32_t __stdcall proc(std::uint32_t user, std::int32_t done, std::int32_t total) {
        Progress& p = *host::ptr<Progress>(user);
        ++p.calls;
        p.inOrder = p.inOrder && done == p.calls && done <= total;
        return p.calls == p.cancelAt ? 0 : 1;
    }
};

// The page as GetPageInfo describes it.
struct Picture {
    std::int32_t width = 0, height = 0;
};

// A whole-page decode as the host saw it, the block copied out and freed.
struct Page {
    std::int32_t answer = IDP_ERR_FAIL;
    std::int32_t progressCalls = 0;
    std::uint32_t dib = kUnset; // the record's dibHandle: kUnset after a set-up refusal
    bool handedOver = false;    // the record names a block
    Bytes block;                // as many bytes as the plug-in asked for
    bool copied = false;        // the host had room for the copy
    std::int32_t bitCount = 0, colours = 0;
    std::size_t stride = 0, pixels = 0; // row bytes, and where the rows start

    // Rows reached: every row on success, else those before the stopping one and that row.
    std::int32_t reached(std::int32_t height) const {
        const std::int32_t calls = answer == IDP_ERR_ABORTED ? progressCalls - 1 : progressCalls;
        return std::min(calls, height);
    }
    const std::uint8_t* row(std::int32_t top, std::int32_t height) const {
        return block.data() + pixels + std::size_t(height - 1 - top) * stride;
    }
};

// A copy of the block, where this 32-bit host has room for one beside it: a picture claiming
// hundreds of megabytes may leave none, and its bitmap then goes unread.
bool copyBlock(const std::uint8_t* at, std::size_t size, Bytes& into) {
    try {
        into.assign(at, at + size);
        return true;
    } catch (const std::bad_alloc&) {
        Bytes().swap(into);
        return false;
    }
}

// The packed bitmap, checked as a host reads it: header, size, padding and untouched rows.
void readBitmap(Page& page, const Picture& picture, Checks& checks) {
    const Bytes& b = page.block;
    if (!checks.expect(b.size() >= 40, "block shorter than its header", long(b.size())))
        return;
    checks.expect(get32(b.data(), 0) == 40 && host::get16(b.data(), 12) == 1, "bitmap header");
    checks.expect(geti32(b.data(), 4) == picture.width && geti32(b.data(), 8) == picture.height,
                  "bitmap size is not the page's");
    page.bitCount = host::get16(b.data(), 14);
    page.colours = geti32(b.data(), 32);
    if (!checks.expect(isOneOf(page.bitCount, {1, 8, 24}), "bit count", page.bitCount) ||
        !checks.expect(page.colours >= 0 && page.colours <= 256, "colour count", page.colours))
        return;
    page.stride = hostfile::dibStride(picture.width, unsigned(page.bitCount));
    page.pixels = 40 + 4 * std::size_t(page.colours);
    const std::size_t end = page.pixels + page.stride * std::size_t(picture.height);
    if (!checks.expect(b.size() >= end, "block shorter than its bitmap", long(b.size())))
        return;
    const std::int32_t reached = page.reached(picture.height);
    const std::size_t written = page.bitCount == 1
                                    ? std::size_t(picture.width + 15) / 16 * 2
                                    : std::size_t(picture.width) * std::size_t(page.bitCount / 8);
    for (std::int32_t r = 0; r < reached; ++r)
        checks.expect(allZero(page.row(r, picture.height) + written, page.stride - written),
                      "row padding", r);
    checks.expect(
        allZero(b.data() + page.pixels, std::size_t(picture.height - reached) * page.stride),
        "rows never reached are not zero");
    checks.expect(allZero(b.data() + end, b.size() - end), "block tail not zero");
}

Page decodePage(const host::PlugIn& plugIn, std::uint32_t handle, const Picture& picture,
                std::int32_t cancelAt, Checks& checks) {
    Progress progress{cancelAt};
    std::uint8_t params[44];
    std::uint8_t bitmap[12];
    std::memset(params, kUntouched, sizeof params);
    std::memset(bitmap, kUntouched, sizeof bitmap);
    put32(params, 36, host::addr(reinterpret_cast<void*>(&Progress::proc)));
    put32(params, 40, host::addr(&progress));
    put32(bitmap, 4, kUnset);
    replay::ImportBooks& books = replay::books();
    books.clearGlobal();

    Page page;
    page.answer = plugIn.pageDecode(handle, host::addr(params), host::addr(bitmap));
    page.progressCalls = progress.calls;
    checks.expect(isOneOf(page.answer, {IDP_OK, IDP_ERR_FAIL, IDP_ERR_UNSUPPORTED, IDP_ERR_READ, IDP_ERR_BAD_DATA, IDP_ERR_ABORTED}),
                  "page decode answered", page.answer);
    checks.expect(progress.inOrder, "progress counts out of order", progress.calls);
    checks.expect((page.answer == IDP_ERR_ABORTED) == (cancelAt != 0 && progress.calls == cancelAt),
                  "cancel and answer disagree", page.answer);
    checks.expect(books.globalAttempts <= 1, "more than one block attempted", books.globalAttempts);
    checks.expect(books.globalLocks == 0, "a locked block left locked", books.globalLocks);
    checks.expect(get32(bitmap, 0) == kUntouchedWord, "reserved word of the bitmap record written");

    const std::uint32_t dib = get32(bitmap, 4);
    page.dib = dib;
    if (dib == kUnset) { // a set-up refusal: nothing attempted, nothing written
        checks.expect(page.answer != IDP_OK && progress.calls == 0, "no block but rows decoded");
        checks.expect(books.globalAttempts == 0, "a block attempted but not handed over");
        checks.expect(get32(bitmap, 8) == kUntouchedWord, "a refused decode wrote its record");
        return page;
    }
    checks.expect(get32(bitmap, 8) == 0, "word at offset 8 not cleared");
    if (dib == 0) {
        checks.expect(page.answer == IDP_ERR_FAIL && progress.calls == 0, "no block but an answer");
        checks.expect(books.blocks.empty(), "a block allocated but not handed over");
        return page;
    }
    page.handedOver = true;
    if (!checks.expect(books.blocks.size() == 1 && books.blocks[0].handle == host::ptr<void>(dib),
                       "the block handed over is not the one allocated"))
        return page;
    if (page.answer == IDP_OK)
        checks.expect(picture.height > 0 && progress.calls == picture.height,
                      "success without every row", progress.calls);
    const HGLOBAL block = books.blocks[0].handle;
    const auto* at = static_cast<const std::uint8_t*>(GlobalLock(block));
    if (checks.expect(at != nullptr, "the host cannot lock the block"))
        page.copied = copyBlock(at, books.blocks[0].size, page.block);
    GlobalUnlock(block);
    checks.expect(GlobalFree(block) == nullptr, "the host cannot free the block");
    books.blocks.clear();
    if (page.copied)
        readBitmap(page, picture, checks);
    return page;
}

// A row-by-row decode: the rows' hashes up to the one that stopped.
struct Steps {
    std::int32_t started = IDP_ERR_FAIL;
    std::int32_t answer = IDP_OK; // of the step that stopped, or IDP_OK
    std::int32_t bitsPerPixel = 0, paletteCount = 0;
    std::vector<std::uint64_t> hashes;
};

bool untouched(const std::uint8_t* record, std::size_t size) {
    return std::all_of(record, record + size, [](std::uint8_t b) { return b == kUntouched; });
}

bool bandUntouched(const std::uint8_t* band) { return untouched(band, 40); }

std::int32_t stepInto(const host::PlugIn& plugIn, std::uint32_t handle, std::uint8_t* band) {
    std::memset(band, kUntouched, 40);
    return plugIn.pageDecodeStep(handle, host::addr(band));
}

void checkBand(const std::uint8_t* band, const Picture& picture, std::int32_t row, Checks& checks) {
    checks.expect(geti32(band, 4) == 0 && geti32(band, 8) == row &&
                      geti32(band, 12) == picture.width && geti32(band, 16) == row + 1,
                  "row rectangle", row);
    checks.expect(geti32(band, 24) == row + 1 && geti32(band, 32) == row + 1 &&
                      geti32(band, 28) == picture.height && geti32(band, 36) == picture.height,
                  "row counts", row);
    checks.expect(get32(band, 20) != 0, "no row buffer", row);
    checks.expect(get32(band, 0) == kUntouchedWord, "reserved word of the band written", row);
}

// Four steps after a failed one: each answers the failure again, writes no word of its band
// and asks the host for nothing.
void retrySteps(const host::PlugIn& plugIn, std::uint32_t handle, const replay::GuardedFile& file,
                std::int32_t failure, Checks& checks) {
    const std::uint32_t calls = file.calls;
    std::uint8_t band[40];
    for (int retry = 0; retry < 4; ++retry) {
        const std::int32_t again = stepInto(plugIn, handle, band);
        checks.expect(again == failure, "a step after a failed step answered", again);
        checks.expect(bandUntouched(band), "a step after a failed step wrote its band", retry);
    }
    checks.expect(file.calls == calls, "a step after a failed step asked the host", file.calls);
}

// The alpha extension, looked up beside the eleven.
struct AlphaExports {
    host::Export2 kind = nullptr;
    host::Export3 row = nullptr;
};

AlphaExports alphaExports(const host::PlugIn& plugIn) {
    return {reinterpret_cast<host::Export2>(
                reinterpret_cast<void*>(GetProcAddress(plugIn.module, "IDP_GetAlphaKind"))),
            reinterpret_cast<host::Export3>(
                reinterpret_cast<void*>(GetProcAddress(plugIn.module, "IDP_GetRowAlpha")))};
}

// The alpha of the row just stepped (`stepped` says whether it gave one) into `width` bytes
// followed by filler that must stay: it answers as the kind says, fails without room, and asks
// the host for nothing.
void checkRowAlpha(const AlphaExports& alpha, std::uint32_t handle, const replay::GuardedFile& file,
                   std::int32_t kind, std::vector<std::uint8_t>& out, std::int32_t width,
                   bool stepped, Checks& checks) {
    const std::uint32_t calls = file.calls;
    std::memset(out.data(), kUntouched, out.size());
    const std::int32_t answer = alpha.row(handle, host::addr(out.data()), std::uint32_t(width));
    const std::int32_t expected = kind == 0 ? IDP_ERR_UNSUPPORTED : stepped ? IDP_OK : IDP_ERR_FAIL;
    checks.expect(answer == expected, "row alpha answered", answer);
    for (std::size_t i = std::size_t(width); i < out.size(); ++i)
        if (!checks.expect(out[i] == kUntouched, "row alpha wrote past the width", std::int64_t(i)))
            break;
    if (kind != 0 && width > 0)
        checks.expect(alpha.row(handle, host::addr(out.data()), std::uint32_t(width - 1)) == IDP_ERR_FAIL,
                      "row alpha without room");
    checks.expect(file.calls == calls, "row alpha asked the host", file.calls);
}

Steps decodeSteps(const host::PlugIn& plugIn, std::uint32_t handle, const replay::GuardedFile& file,
                  const Picture& picture, std::int32_t stopAfter, Checks& checks) {
    Steps out;
    std::uint8_t band[40];
    checks.expect(stepInto(plugIn, handle, band) == IDP_ERR_FAIL && bandUntouched(band),
                  "a step before start");
    std::uint8_t info[1060];
    std::memset(info, kUntouched, sizeof info);
    replay::books().clearGlobal();
    out.started = plugIn.pageDecodeStart(handle, 0x5EED, host::addr(info));
    checks.expect(isOneOf(out.started, {IDP_OK, IDP_ERR_FAIL, IDP_ERR_UNSUPPORTED, IDP_ERR_READ, IDP_ERR_BAD_DATA}),
                  "start answered", out.started);
    if (out.started != IDP_OK) {
        checks.expect(get32(info, 0) == kUntouchedWord, "a failed start wrote its record");
        checks.expect(stepInto(plugIn, handle, band) == IDP_ERR_FAIL && bandUntouched(band),
                      "a step after a failed start");
        return out;
    }
    checks.expect(get32(info, 0) == 1 && geti32(info, 20) == picture.width &&
                      geti32(info, 24) == picture.height,
                  "start record");
    out.bitsPerPixel = geti32(info, 28);
    out.paletteCount = geti32(info, 32);
    if (!checks.expect(isOneOf(out.bitsPerPixel, {1, 8, 24}), "bits per pixel", out.bitsPerPixel))
        return out;
    checks.expect(out.paletteCount >= 0 && out.paletteCount <= 256, "palette count",
                  out.paletteCount);
    const std::uint32_t stride = hostfile::dibStride(picture.width, unsigned(out.bitsPerPixel));
    const AlphaExports alpha = alphaExports(plugIn);
    std::int32_t kind = -1;
    if (!checks.expect(alpha.kind != nullptr && alpha.row != nullptr, "no alpha exports"))
        return out;
    checks.expect(alpha.kind(handle, host::addr(&kind)) == IDP_OK && kind >= 0 && kind <= 2,
                  "alpha kind", kind);
    std::vector<std::uint8_t> rowAlpha(std::size_t(picture.width) + 16);
    checkRowAlpha(alpha, handle, file, kind, rowAlpha, picture.width, false, checks);
    for (std::int32_t row = 0; row < picture.height && checks.ok(); ++row) {
        if (stopAfter != 0 && row == stopAfter)
            return out;
        const std::int32_t stepped = stepInto(plugIn, handle, band);
        checks.expect(isOneOf(stepped, {IDP_OK, IDP_ERR_READ, IDP_ERR_BAD_DATA}), "step answered", stepped);
        checkBand(band, picture, row, checks);
        if (stepped != IDP_OK) {
            retrySteps(plugIn, handle, file, stepped, checks);
            checkRowAlpha(alpha, handle, file, kind, rowAlpha, picture.width, false, checks);
            out.answer = stepped;
            return out;
        }
        const auto* pixels = host::ptr<const std::uint8_t>(get32(band, 20));
        if (pixels != nullptr)
            out.hashes.push_back(hashBytes(pixels, stride));
        checkRowAlpha(alpha, handle, file, kind, rowAlpha, picture.width, true, checks);
    }
    checks.expect(stepInto(plugIn, handle, band) == IDP_ERR_FAIL && bandUntouched(band),
                  "a step past the end");
    checks.expect(replay::books().globalAttempts == 0, "steps allocated a global block");
    return out;
}

// The whole page after the steps starts again at the first row and gives the same rows; unless
// the steps stopped early, it stops where and as they stopped.
void compareRows(const Page& page, const Steps& steps, const Picture& picture, bool stoppedEarly,
                 Checks& checks) {
    if (page.dib == 0)
        return; // the block could not be had
    const bool started = steps.started == IDP_OK;
    checks.expect(started == (page.dib != kUnset), "set-up and start disagree", page.answer);
    if (!started || !page.handedOver || !page.copied || !checks.ok())
        return;
    const std::int32_t decoded = page.reached(picture.height) - (page.answer == IDP_OK ? 0 : 1);
    if (!stoppedEarly) {
        const std::int32_t expected = steps.answer != IDP_OK  ? steps.answer
                                      : picture.height > 0 ? IDP_OK
                                                           : IDP_ERR_FAIL;
        checks.expect(page.answer == expected, "the page and its rows stopped differently",
                      page.answer);
        checks.expect(decoded < 0 || decoded == std::int32_t(steps.hashes.size()),
                      "the page and its rows stopped at different rows", decoded);
    }
    checks.expect(page.bitCount == steps.bitsPerPixel && page.colours == steps.paletteCount,
                  "the page's header disagrees with the start record");
    for (std::size_t r = 0; r < steps.hashes.size() && std::int32_t(r) < decoded; ++r)
        checks.expect(hashBytes(page.row(std::int32_t(r), picture.height), page.stride) ==
                          steps.hashes[r],
                      "a row differs from the page's", long(r));
}

void comparePages(const Page& a, const Page& b, Checks& checks) {
    checks.expect(a.answer == b.answer && a.progressCalls == b.progressCalls,
                  "a second decode answered differently", b.answer);
    if (a.copied && b.copied)
        checks.expect(a.block == b.block, "a second decode gave another bitmap");
}

// Open and describe: success or the one failure code, and a description that agrees with
// itself without asking the host for more.
std::uint32_t openAndDescribe(const host::PlugIn& plugIn, replay::GuardedFile& file,
                              Picture& picture, Checks& checks) {
    std::uint32_t handle = kUnset;
    replay::books().clearGlobal();
    const std::uint64_t heapBytes = replay::books().heapBytes;
    const std::int32_t opened = plugIn.openImage(host::addr(file.source), host::addr(&handle));
    checks.expect(isOneOf(opened, {IDP_OK, IDP_ERR_UNKNOWN_FORMAT}), "open answered", opened);
    checks.expect(handle != kUnset, "the open left the handle variable unwritten");
    checks.expect((opened == IDP_OK) == (handle != 0), "handle does not match the answer");
    checks.expect(replay::books().heapBytes - heapBytes <= kOpenHeapBytes,
                  "the open allocated more than a decoder",
                  long(replay::books().heapBytes - heapBytes));
    checks.expect(replay::books().globalAttempts == 0, "the open attempted a global block");
    if (handle == 0 || handle == kUnset)
        return 0;

    std::uint8_t page[64];
    std::uint8_t image[28];
    checks.expect(plugIn.getPageInfo(handle, 0, host::addr(page)) == IDP_OK,
                  "page 0 has no description");
    picture.width = geti32(page, 4);
    picture.height = geti32(page, 8);
    const std::uint32_t calls = file.calls;
    checks.expect(plugIn.getImageInfo(handle, host::addr(image)) == IDP_OK,
                  "image info of an open handle");
    checks.expect(get32(image, 4) == 0x00464649 && geti32(image, 24) == 1, "image info constants");
    checks.expect(std::memcmp(image + 8, page + 4, 16) == 0, "image info disagrees with the page");
    checks.expect(isOneOf(geti32(page, 0), {0, 1, 4}), "colour kind", geti32(page, 0));
    std::uint8_t other[64];
    std::memset(other, kUntouched, sizeof other);
    checks.expect(plugIn.getPageInfo(handle, 1, host::addr(other)) == IDP_ERR_NO_PAGE, "page 1 exists");
    checks.expect(plugIn.getPageInfo(handle, std::uint32_t(-1), host::addr(other)) == IDP_ERR_NO_PAGE,
                  "page -1 exists");
    checks.expect(untouched(other, sizeof other), "a missing page wrote its record");
    checks.expect(file.calls == calls, "describing an open handle asked the host");
    checks.expect(plugIn.pageDecodeStop(handle) == IDP_OK, "stop without a start");
    return handle;
}

struct Tally {
    std::size_t inputs = 0, opened = 0, decoded = 0, failed = 0;
};

// The input being replayed, for the report of a fault.
const std::string* currentInput = nullptr;
const replay::GuardedFile* currentFile = nullptr;

LONG WINAPI reportFault(EXCEPTION_POINTERS* fault) {
    const EXCEPTION_RECORD& r = *fault->ExceptionRecord;
    const std::uintptr_t address =
        r.NumberParameters >= 2 ? std::uintptr_t(r.ExceptionInformation[1]) : 0;
    std::fprintf(stderr, "dll_replay: %s: exception 0x%08lX at 0x%p%s\n",
                 currentInput != nullptr ? currentInput->c_str() : "(no input)",
                 static_cast<unsigned long>(r.ExceptionCode), r.ExceptionAddress,
                 currentFile != nullptr && currentFile->covers(address)
                     ? ", reading the file's guarded pages"
                     : "");
    std::fflush(stderr);
    ExitProcess(3);
}

// The page whole (cancelled where the plan says, twice when it says so), then row by row (stopped
// where it says), then whole again to the end: the same pixels every way. Answers whether the
// first decode succeeded.
bool decodeBothWays(const host::PlugIn& plugIn, std::uint32_t handle,
                    const replay::GuardedFile& file, const Picture& picture,
                    const harness::Plan& plan, Checks& checks) {
    const Page first = decodePage(plugIn, handle, picture, plan.cancelAt, checks);
    if ((plan.flags & harness::kRepeat) != 0 && checks.ok())
        comparePages(first, decodePage(plugIn, handle, picture, plan.cancelAt, checks), checks);
    const Steps steps = decodeSteps(plugIn, handle, file, picture, plan.cancelAt, checks);
    checks.expect(plugIn.pageDecodeStop(handle) == IDP_OK, "stop");
    const Page whole = decodePage(plugIn, handle, picture, 0, checks);
    compareRows(whole, steps, picture, plan.cancelAt != 0 && plan.cancelAt < picture.height,
                checks);
    if (plan.cancelAt == 0 && checks.ok())
        comparePages(first, whole, checks);
    return first.answer == IDP_OK;
}

// The frame extension, looked up beside the eleven.
struct FrameExports {
    host::Export2 count = nullptr;
    host::Export2 select = nullptr;
    host::Export3 delay = nullptr;
};

FrameExports frameExports(const host::PlugIn& plugIn) {
    const auto find = [&plugIn](const char* name) {
        return reinterpret_cast<void*>(GetProcAddress(plugIn.module, name));
    };
    return {reinterpret_cast<host::Export2>(find("IDP_GetFrameCount")),
            reinterpret_cast<host::Export2>(find("IDP_SelectFrame")),
            reinterpret_cast<host::Export3>(find("IDP_GetFrameDelay"))};
}

// Frames visited: each of the first few forward, then the same in reverse.
constexpr std::int32_t kFramesVisited = 12;

// Each frame selected, described and decoded by page and by rows, forward and then backward
// (each backward frame replayed from the first): the same pixels both ways every time.
void replayFrames(const host::PlugIn& plugIn, std::uint32_t handle, const replay::GuardedFile& file,
                  Checks& checks) {
    const FrameExports frames = frameExports(plugIn);
    if (!checks.expect(frames.count != nullptr && frames.select != nullptr &&
                           frames.delay != nullptr,
                       "no frame exports"))
        return;
    std::int32_t count = -1;
    const std::int32_t counted = frames.count(handle, host::addr(&count));
    checks.expect(isOneOf(counted, {IDP_OK, IDP_ERR_READ, IDP_ERR_FAIL}), "frame count answered",
                  counted);
    if (counted != IDP_OK)
        return;
    checks.expect(count >= 1, "frame count", count);
    checks.expect(frames.select(handle, std::uint32_t(count)) == IDP_ERR_NO_PAGE,
                  "a frame past the last");
    const std::int32_t visited = count < kFramesVisited ? count : kFramesVisited;
    for (std::int32_t i = 0; i < 2 * visited && checks.ok(); ++i) {
        const std::int32_t frame = i < visited ? i : 2 * visited - 1 - i;
        const std::int32_t selected = frames.select(handle, std::uint32_t(frame));
        checks.expect(isOneOf(selected, {IDP_OK, IDP_ERR_FAIL, IDP_ERR_READ, IDP_ERR_BAD_DATA,
                                         IDP_ERR_UNSUPPORTED, IDP_ERR_UNKNOWN_FORMAT}),
                      "select answered", selected);
        std::int32_t delay = -1;
        const std::int32_t delayed = frames.delay(handle, std::uint32_t(frame), host::addr(&delay));
        checks.expect(isOneOf(delayed, {IDP_OK, IDP_ERR_FAIL, IDP_ERR_READ, IDP_ERR_BAD_DATA}) &&
                          (delayed != IDP_OK || delay >= 0),
                      "frame delay", delay);
        if (selected != IDP_OK)
            continue;
        std::uint8_t page[64];
        Picture picture;
        checks.expect(plugIn.getPageInfo(handle, 0, host::addr(page)) == IDP_OK, "a frame's page");
        picture.width = geti32(page, 4);
        picture.height = geti32(page, 8);
        const Page whole = decodePage(plugIn, handle, picture, 0, checks);
        const Steps steps = decodeSteps(plugIn, handle, file, picture, 0, checks);
        checks.expect(plugIn.pageDecodeStop(handle) == IDP_OK, "stop");
        compareRows(whole, steps, picture, false, checks);
    }
}

// One file under one plan; `label` names it in a report.
void replayFile(const host::PlugIn& plugIn, const std::string& label, const harness::Plan& plan,
                const std::uint8_t* bytes, std::uint32_t size, Tally& tally) {
    ++tally.inputs;
    replay::GuardedFile file(bytes, size, plan);
    Checks checks;
    if (checks.expect(file.ready(), "no room for the file")) {
        currentInput = &label;
        currentFile = &file;
        const std::int64_t heapBlocks = replay::books().heapBlocks;
        Picture picture;
        const std::uint32_t handle = openAndDescribe(plugIn, file, picture, checks);
        if (handle != 0) {
            ++tally.opened;
            tally.decoded += decodeBothWays(plugIn, handle, file, picture, plan, checks) ? 1 : 0;
            if ((plan.flags & harness::kFrames) != 0)
                replayFrames(plugIn, handle, file, checks);
            checks.expect(plugIn.closeImage(handle) == IDP_OK, "close");
        }
        checks.expect(replay::books().heapBlocks == heapBlocks, "heap blocks left after close",
                      long(replay::books().heapBlocks - heapBlocks));
        checks.expect(file.broken.empty(), file.broken.c_str());
        currentInput = nullptr;
        currentFile = nullptr;
    }
    if (!checks.ok()) {
        ++tally.failed;
        std::fprintf(stderr, "dll_replay: %s: %s\n", label.c_str(), checks.first().c_str());
    }
}

void replayOne(const host::PlugIn& plugIn, const std::string& path, const Bytes& input,
               Tally& tally) {
    if (input.size() < harness::kPlanBytes) {
        ++tally.inputs;
        return; // as the fuzz targets: too short to hold a plan
    }
    replayFile(plugIn, path, harness::readPlan(input.data()), input.data() + harness::kPlanBytes,
               std::uint32_t(input.size() - harness::kPlanBytes), tally);
}

// The input's file damaged, each granted exactly as asked: cut at eight places spread over it
// and one byte short, and with one byte flipped at eight places, most of them in the pixel data
// that follows a small header.
void replayDamaged(const host::PlugIn& plugIn, const std::string& path, const Bytes& input,
                   Tally& tally) {
    if (input.size() <= harness::kPlanBytes + 1)
        return;
    const Bytes file(input.begin() + long(harness::kPlanBytes), input.end());
    const harness::Plan exact;
    for (std::size_t k = 1; k <= 9; ++k) {
        const std::size_t cut = k == 9 ? file.size() - 1 : file.size() * k / 9;
        replayFile(plugIn, path + " cut at " + std::to_string(cut), exact, file.data(),
                   std::uint32_t(cut), tally);
    }
    for (std::size_t k = 1; k <= 8; ++k) {
        Bytes flipped = file;
        const std::size_t at = file.size() * (2 * k + 1) / 18;
        flipped[at] = std::uint8_t(flipped[at] ^ (0x5A + k));
        replayFile(plugIn, path + " flipped at " + std::to_string(at), exact, flipped.data(),
                   std::uint32_t(flipped.size()), tally);
    }
}

// The inputs at `path`: the path itself, or the files of a folder in name order. False when
// nothing is there.
bool inputsAt(const std::string& path, std::vector<std::string>& into) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return false;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        into.push_back(path);
        return true;
    }
    std::vector<std::string> found;
    WIN32_FIND_DATAA entry;
    const HANDLE search = FindFirstFileA((path + "\\*").c_str(), &entry);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
                found.push_back(path + "\\" + entry.cFileName);
        } while (FindNextFileA(search, &entry));
        FindClose(search);
    }
    std::sort(found.begin(), found.end());
    into.insert(into.end(), found.begin(), found.end());
    return true;
}

// `count` of the inputs, spread evenly over them.
std::vector<std::string> spread(const std::vector<std::string>& all, std::size_t count) {
    if (all.size() <= count)
        return all;
    std::vector<std::string> picked;
    for (std::size_t i = 0; i < count; ++i)
        picked.push_back(all[i * all.size() / count]);
    return picked;
}

std::string besideProgram(const char* name) {
    char path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    const std::string program(path, length);
    const std::size_t slash = program.find_last_of("\\/");
    return (slash == std::string::npos ? std::string() : program.substr(0, slash + 1)) + name;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> whole, sampled, damaged;
    std::size_t sample = 0;
    bool sampling = false, damaging = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--sample" && i + 1 < argc) {
            sample = std::size_t(std::strtoul(argv[++i], nullptr, 10));
            sampling = true;
            damaging = false;
        } else if (arg == "--damaged") {
            damaging = true;
        } else if (damaging) {
            if (!inputsAt(arg, damaged)) {
                std::fprintf(stderr, "dll_replay: %s: no such input\n", arg.c_str());
                return 2;
            }
        } else if (sampling) {
            if (!inputsAt(arg, sampled))
                std::printf("dll_replay: %s: not there, passed over\n", arg.c_str());
        } else if (!inputsAt(arg, whole)) {
            std::fprintf(stderr, "dll_replay: %s: no such input\n", arg.c_str());
            return 2;
        }
    }
    std::vector<std::string> inputs = whole;
    for (const std::string& s : spread(sampled, sample))
        inputs.push_back(s);
    if (inputs.empty() && damaged.empty()) {
        std::fprintf(stderr,
                     "usage: dll_replay PATH... [--sample N PATH...] [--damaged PATH...]\n");
        return 2;
    }

    host::PlugIn plugIn;
    if (!plugIn.load(besideProgram("Quorvane.dll").c_str()) ||
        replay::keepBooksOf(plugIn.module) == 0) {
        std::fprintf(stderr, "dll_replay: cannot load Quorvane.dll and keep its books\n");
        return 2;
    }
    SetUnhandledExceptionFilter(reportFault);
    Tally tally;
    for (const std::string& path : inputs) {
        Bytes input;
        if (!hostfile::readFile(path, input)) {
            std::fprintf(stderr, "dll_replay: %s: cannot read\n", path.c_str());
            ++tally.failed;
            continue;
        }
        replayOne(plugIn, path, input, tally);
    }
    for (const std::string& path : damaged) {
        Bytes input;
        if (hostfile::readFile(path, input))
            replayDamaged(plugIn, path, input, tally);
    }
    std::printf("dll_replay: %lu inputs, %lu opened, %lu decoded whole\n",
                static_cast<unsigned long>(tally.inputs), static_cast<unsigned long>(tally.opened),
                static_cast<unsigned long>(tally.decoded));
    std::printf("dll_replay: %lu passed, %lu failed\n",
                static_cast<unsigned long>(tally.inputs - tally.failed),
                static_cast<unsigned long>(tally.failed));
    return tally.failed == 0 ? 0 : 1;
}
