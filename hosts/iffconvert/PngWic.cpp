// PNG through the Windows Imaging Component, into a memory stream.
#include <windows.h>

#include <objbase.h>
#include <wincodec.h>

#include <algorithm>

#include "common/Platform.h"
#include "common/Win32Text.h"
#include "iffconvert/Encode.h"

namespace convert {

namespace {

template <typename T> struct Com {
    T* p = nullptr;
    ~Com() {
        if (p != nullptr)
            p->Release();
    }
    // For calls that create an object and store its pointer. The old pointer is overwritten
    // without a release, so use it only while p is null.
    T** out() { return &p; }
    T* operator->() const { return p; }
};

// COM for this thread while the encoder works.
struct ComApartment {
    // Fails if the thread already runs COM in another mode; the encoder then works in that mode.
    // Only a successful start, which includes "already initialised", has to be balanced by
    // CoUninitialize.
    HRESULT started = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    ~ComApartment() {
        if (SUCCEEDED(started))
            CoUninitialize();
    }
};

const WICPixelFormatGUID& formatOf(const PngPicture& picture) {
    if (!picture.indexed)
        return picture.alpha ? GUID_WICPixelFormat32bppBGRA : GUID_WICPixelFormat24bppBGR;
    switch (picture.bitDepth) {
    case 1:
        return GUID_WICPixelFormat1bppIndexed;
    case 2:
        return GUID_WICPixelFormat2bppIndexed;
    case 4:
        return GUID_WICPixelFormat4bppIndexed;
    default:
        return GUID_WICPixelFormat8bppIndexed;
    }
}

// Each step names what it does, so that a failure says where it happened.
struct Steps {
    // Returns whether the step succeeded, so that steps chained with && or || stop at the first
    // failure, whose text is the one kept.
    std::string& problem;
    bool operator()(HRESULT result, const char* step) {
        if (SUCCEEDED(result))
            return true;
        problem = std::string("the Windows Imaging Component failed to ") + step + ": " +
                  host::systemMessage(DWORD(result));
        return false;
    }
};

bool setPalette(IWICImagingFactory* factory, IWICBitmapFrameEncode* frame,
                const PngPicture& picture, Steps& ok) {
    std::vector<WICColor> colours;
    // WIC wants alpha, red, green, blue from the top byte down, so the triple 255, 128, 0 becomes
    // 0xFFFF8000, fully opaque.
    for (std::size_t i = 0; i + 2 < picture.palette.size(); i += 3)
        colours.push_back(0xFF000000u | std::uint32_t(picture.palette[i]) << 16 |
                          std::uint32_t(picture.palette[i + 1]) << 8 | picture.palette[i + 2]);
    Com<IWICPalette> palette;
    return ok(factory->CreatePalette(palette.out()), "make a palette") &&
           ok(palette->InitializeCustom(colours.data(), UINT(colours.size())),
              "fill the palette") &&
           ok(frame->SetPalette(palette.p), "set the palette");
}

bool copyOut(IStream* stream, std::vector<std::uint8_t>& file, Steps& ok) {
    STATSTG status{};
    // The memory block behind the stream can be larger than what was written, so the length comes
    // from the stream. Leaving out the name spares an allocation that would have to be freed.
    if (!ok(stream->Stat(&status, STATFLAG_NONAME), "measure the PNG"))
        return false;
    HGLOBAL memory = nullptr;
    // The handle stays the stream's own, as the stream was created to free it on release; it is
    // only locked and unlocked here.
    if (!ok(GetHGlobalFromStream(stream, &memory), "find the PNG's memory"))
        return false;
    const auto* bytes = static_cast<const std::uint8_t*>(GlobalLock(memory));
    // Passing a failed result to ok both sets the message and returns false.
    if (bytes == nullptr)
        return ok(E_OUTOFMEMORY, "read the PNG's memory");
    file.assign(bytes, bytes + std::size_t(status.cbSize.QuadPart));
    GlobalUnlock(memory);
    return true;
}

} // namespace

bool encodePng(const PngPicture& picture, std::vector<std::uint8_t>& file, std::string& problem) {
    // Declared before the interface pointers so that it is destroyed after them: they must be
    // released while COM is still running on this thread.
    const ComApartment apartment;
    Steps ok{problem};
    Com<IWICImagingFactory> factory;
    Com<IStream> stream;
    Com<IWICBitmapEncoder> encoder;
    Com<IWICBitmapFrameEncode> frame;
    Com<IPropertyBag2> options;
    // A copy, because SetPixelFormat overwrites it with the nearest format the encoder supports.
    WICPixelFormatGUID format = formatOf(picture);
    if (!ok(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                             IID_PPV_ARGS(factory.out())),
            "start") ||
        !ok(CreateStreamOnHGlobal(nullptr, TRUE, stream.out()), "make a memory stream") ||
        !ok(factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, encoder.out()),
            "find its PNG encoder") ||
        !ok(encoder->Initialize(stream.p, WICBitmapEncoderNoCache), "start the PNG encoder") ||
        !ok(encoder->CreateNewFrame(frame.out(), options.out()), "make a frame") ||
        !ok(frame->Initialize(options.p), "start the frame") ||
        !ok(frame->SetSize(picture.width, picture.height), "set the size") ||
        !ok(frame->SetPixelFormat(&format), "set the pixel format"))
        return false;
    // A substituted format still counts as success above, but the rows would then be read with the
    // wrong layout, so it is refused.
    if (!IsEqualGUID(format, formatOf(picture))) {
        problem = "the Windows Imaging Component offers another pixel format for PNG";
        return false;
    }
    if (picture.indexed && !setPalette(factory.p, frame.p, picture, ok))
        return false;
    // In bands, so that an interrupt stops the encoder within the picture.
    constexpr std::uint32_t kBand = 64;
    // A height of 150 goes out as bands of 64, 64 and 22 lines.
    for (std::uint32_t y = 0; y < picture.height; y += kBand) {
        const std::uint32_t lines = std::min(kBand, picture.height - y);
        BYTE* band = const_cast<BYTE*>(picture.rows.data() + std::size_t(y) * picture.rowBytes);
        if (host::interrupted())
            return ok(E_ABORT, "write the pixels");
        if (!ok(frame->WritePixels(lines, UINT(picture.rowBytes),
                                   UINT(std::size_t(lines) * picture.rowBytes), band),
                "write the pixels"))
            return false;
    }
    // The frame must be committed before the encoder, and the stream holds the complete file only
    // after both, so the copy comes last.
    return ok(frame->Commit(), "finish the frame") && ok(encoder->Commit(), "finish the file") &&
           copyOut(stream.p, file, ok);
}

} // namespace convert
