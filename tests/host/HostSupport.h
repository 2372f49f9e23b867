// What the host tests share: the plug-in loaded from beside the test program, an opened
// picture that closes itself, and the two ways of decoding a page with every record copied out.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "quorvane/ResultCodes.h"
#include "support/HostFile.h"
#include "support/IffBuilder.h"

namespace hosttest {

using iff::Bytes;

// Filler for records, so that a word the plug-in must not touch shows when it is touched.
constexpr std::uint8_t kUntouched = 0xAB;
constexpr std::uint32_t kUntouchedWord = 0xABABABABu;

inline std::string besideProgram(const char* name) {
    char path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    const std::string program(path, length);
    const std::size_t slash = program.find_last_of("\\/");
    return (slash == std::string::npos ? std::string() : program.substr(0, slash + 1)) + name;
}

inline bool loadPlugIn(host::PlugIn& plugIn) {
    return plugIn.load(besideProgram("Quorvane.dll").c_str());
}

inline void unloadPlugIn(host::PlugIn& plugIn) {
    if (plugIn.module != nullptr)
        FreeLibrary(plugIn.module);
    plugIn = host::PlugIn();
}

// Loads the plug-in for a suite and unloads it after, so each suite starts from a fresh module.
class HostTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { ASSERT_TRUE(loadPlugIn(plugIn)); }
    static void TearDownTestSuite() { unloadPlugIn(plugIn); }
    inline static host::PlugIn plugIn;
};

inline bool allBytes(const Bytes& bytes, std::size_t from, std::size_t to, std::uint8_t value) {
    for (std::size_t i = from; i < to; ++i)
        if (bytes[i] != value)
            return false;
    return true;
}

inline Bytes slice(const Bytes& bytes, std::size_t from, std::size_t count) {
    return Bytes(bytes.begin() + long(from), bytes.begin() + long(from + count));
}

// A picture opened through IDP_OpenImage; the handle is closed when it goes.
struct Opened {
    const host::PlugIn& plugIn;
    hostfile::HostFile file;
    std::uint32_t handle = 0xDEADBEEFu;
    std::int32_t answer = IDP_ERR_FAIL;

    Opened(const host::PlugIn& p, const Bytes& bytes,
           hostfile::Delivery delivery = hostfile::Delivery::WholeFile, std::uint32_t limit = 0)
        : plugIn(p) {
        file.data = bytes;
        file.delivery = delivery;
        file.limit = limit;
        answer = plugIn.openImage(host::addr(file.streamSource()), host::addr(&handle));
    }
    ~Opened() {
        if (answer == IDP_OK)
            plugIn.closeImage(handle);
    }
    Opened(const Opened&) = delete;
    Opened& operator=(const Opened&) = delete;
};

inline std::unique_ptr<Opened> open(const host::PlugIn& plugIn, const Bytes& bytes,
                                    hostfile::Delivery delivery = hostfile::Delivery::WholeFile,
                                    std::uint32_t limit = 0) {
    return std::make_unique<Opened>(plugIn, bytes, delivery, limit);
}

// A whole-page decode: the answer, the PageBitmap record and a copy of the block, freed.
struct Page {
    std::int32_t answer = IDP_ERR_FAIL;
    Bytes bitmap = Bytes(12, kUntouched);
    Bytes block;
    std::size_t blockSize = 0; // what GlobalSize reports
    bool freed = false;
};

inline Page decodePage(const host::PlugIn& plugIn, std::uint32_t handle,
                       host::ProgressCallback progress = nullptr, std::uint32_t user = 0) {
    Bytes params(44, kUntouched);
    host::put32(params.data(), 36, host::addr(reinterpret_cast<void*>(progress)));
    host::put32(params.data(), 40, user);
    Page page;
    host::put32(page.bitmap.data(), 4, 0);
    page.answer =
        plugIn.pageDecode(handle, host::addr(params.data()), host::addr(page.bitmap.data()));
    const HGLOBAL block = host::ptr<void>(host::get32(page.bitmap.data(), 4));
    if (block == nullptr)
        return page;
    page.blockSize = GlobalSize(block);
    const auto* bytes = static_cast<const std::uint8_t*>(GlobalLock(block));
    if (bytes != nullptr)
        page.block.assign(bytes, bytes + page.blockSize);
    GlobalUnlock(block);
    page.freed = GlobalFree(block) == nullptr;
    return page;
}

// A row-by-row decode: the DecodeStartInfo, each RowBand and the row it pointed to, and the
// answer of one step more than the picture has rows.
struct Rows {
    std::int32_t startAnswer = IDP_ERR_FAIL;
    Bytes start = Bytes(1060, kUntouched);
    std::vector<std::int32_t> answers;
    std::vector<Bytes> bands;
    std::vector<Bytes> rows;
    std::vector<std::uint32_t> validAfter; // the host's valid count after each step
    std::int32_t extraAnswer = IDP_OK;
    Bytes extraBand = Bytes(40, kUntouched);
    std::int32_t stopAnswer = IDP_ERR_FAIL;
};

inline Rows decodeRows(const host::PlugIn& plugIn, std::uint32_t handle,
                       const hostfile::HostFile* file = nullptr) {
    Rows rows;
    rows.startAnswer = plugIn.pageDecodeStart(handle, 0x5EED, host::addr(rows.start.data()));
    if (rows.startAnswer != IDP_OK)
        return rows;
    const std::int32_t width = host::geti32(rows.start.data(), 20);
    const std::int32_t height = host::geti32(rows.start.data(), 24);
    const std::uint32_t stride = hostfile::dibStride(width, host::get32(rows.start.data(), 28));
    for (std::int32_t r = 0; r < height; ++r) {
        Bytes band(40, kUntouched);
        rows.answers.push_back(plugIn.pageDecodeStep(handle, host::addr(band.data())));
        // A step after a failed one writes no band, so its words are the host's own.
        const bool written = r == 0 || rows.answers[std::size_t(r) - 1] == IDP_OK;
        const auto* pixels =
            written ? host::ptr<const std::uint8_t>(host::get32(band.data(), 20)) : nullptr;
        rows.rows.push_back(pixels == nullptr ? Bytes() : Bytes(pixels, pixels + stride));
        rows.bands.push_back(band);
        if (file != nullptr)
            rows.validAfter.push_back(file->valid);
    }
    rows.extraAnswer = plugIn.pageDecodeStep(handle, host::addr(rows.extraBand.data()));
    rows.stopAnswer = plugIn.pageDecodeStop(handle);
    return rows;
}

} // namespace hosttest
