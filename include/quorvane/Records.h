// Records that cross the DLL boundary. Their layout is shared with separately built hosts, so
// every field is fixed-width and the 32-bit layout is checked below.
#pragma once

#include <cstddef>
#include <cstdint>

// The calling conventions of the exports and of the host's callbacks.
#ifdef _WIN32
#define IDP_STDCALL __stdcall
#define IDP_CDECL __cdecl
#else
#define IDP_STDCALL
#define IDP_CDECL
#endif

struct FormatInfo {
    std::uint32_t reserved0;
    std::uint32_t formatTag;
    char formatDescription[40];
    char shortName[8];
    const char* extensions;
    char typeName[8];
    std::uint32_t constant68;
    std::uint32_t reserved72;
    std::uint32_t reserved76;
};

struct PlugInInfo {
    std::uint32_t reserved0;
    std::uint32_t constant4;
    char plugInName[40];
    std::uint32_t reserved48;
    std::uint32_t formatCount;
    const FormatInfo* formats;
};

// The host's callback that makes the first `end` bytes of its buffer valid.
using NeedBytesProc = std::int32_t(IDP_CDECL*)(void* user, std::uint32_t end,
                                               std::uint32_t* available);

struct StreamSource {
    std::uint32_t reserved0;
    std::uint32_t reserved4;
    const std::uint8_t* data;
    std::uint32_t fileSize;
    NeedBytesProc needBytes;
    void* user;
};

struct PageInfo {
    std::int32_t colorKind;
    std::int32_t width;
    std::int32_t height;
    std::int32_t bitsPerSample;
    std::int32_t samplesPerPixel;
    std::uint32_t reserved20;
    std::uint8_t reserved24;
    std::uint8_t reserved25[39];
};

struct ImageInfo {
    std::uint32_t reserved0;
    std::uint32_t formatTag;
    std::int32_t width;
    std::int32_t height;
    std::int32_t bitsPerSample;
    std::int32_t samplesPerPixel;
    std::int32_t pageCount;
};

// Rows done (counting the row about to be decoded) of the total; 0 cancels.
using ProgressProc = std::int32_t(IDP_STDCALL*)(void* user, std::int32_t rowsDone,
                                                std::int32_t rowsTotal);

struct DecodeParams {
    std::uint8_t reserved0[36];
    ProgressProc progress;
    void* progressUser;
};

struct PageBitmap {
    std::uint32_t reserved0;
    void* dibHandle; // an HGLOBAL: the packed DIB, which the host frees with GlobalFree
    std::uint32_t reserved8;
};

struct DecodeStartInfo {
    std::uint32_t reserved0;
    std::uint8_t reserved4[16];
    std::int32_t width;
    std::int32_t height;
    std::int32_t bitsPerPixel;
    std::int32_t paletteCount;
    std::uint8_t palette[1024];
};

// A Win32 RECT.
struct IdpRect {
    std::int32_t left;
    std::int32_t top;
    std::int32_t right;
    std::int32_t bottom;
};

struct RowBand {
    std::uint32_t reserved0;
    IdpRect rowRect;
    std::uint8_t* rowPixels;
    std::int32_t rowsDone;
    std::int32_t rowsTotal;
    std::int32_t rowsDoneAgain;
    std::int32_t rowsTotalAgain;
};

// Layouts without pointers are the same on every target.
static_assert(sizeof(PageInfo) == 64 && offsetof(PageInfo, reserved24) == 24);
static_assert(sizeof(ImageInfo) == 28 && offsetof(ImageInfo, pageCount) == 24);
static_assert(sizeof(DecodeStartInfo) == 1060 && offsetof(DecodeStartInfo, width) == 20 &&
              offsetof(DecodeStartInfo, paletteCount) == 32 &&
              offsetof(DecodeStartInfo, palette) == 36);
static_assert(offsetof(FormatInfo, shortName) == 48 && offsetof(FormatInfo, extensions) == 56);
static_assert(offsetof(PlugInInfo, plugInName) == 8 && offsetof(PlugInInfo, formatCount) == 52);
static_assert(offsetof(StreamSource, data) == 8);

#if defined(_WIN32) && !defined(_WIN64)
static_assert(sizeof(PlugInInfo) == 60 && offsetof(PlugInInfo, formats) == 56);
static_assert(sizeof(FormatInfo) == 80 && offsetof(FormatInfo, typeName) == 60 &&
              offsetof(FormatInfo, constant68) == 68 && offsetof(FormatInfo, reserved76) == 76);
static_assert(sizeof(StreamSource) == 24 && offsetof(StreamSource, fileSize) == 12 &&
              offsetof(StreamSource, needBytes) == 16 && offsetof(StreamSource, user) == 20);
static_assert(sizeof(DecodeParams) == 44 && offsetof(DecodeParams, progress) == 36 &&
              offsetof(DecodeParams, progressUser) == 40);
static_assert(sizeof(PageBitmap) == 12 && offsetof(PageBitmap, dibHandle) == 4 &&
              offsetof(PageBitmap, reserved8) == 8);
static_assert(sizeof(RowBand) == 40 && offsetof(RowBand, rowRect) == 4 &&
              offsetof(RowBand, rowPixels) == 20 && offsetof(RowBand, rowsDone) == 24 &&
              offsetof(RowBand, rowsDoneAgain) == 32 && offsetof(RowBand, rowsTotalAgain) == 36);
#endif
