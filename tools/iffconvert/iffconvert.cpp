// iffconvert: decodes an IFF picture through the Quorvane plug-in and writes it as a BMP file,
// or prints the picture's description as the plug-in reports it.
//
//   iffconvert --info PICTURE
//   iffconvert [--rows] [--arriving] PICTURE OUT.bmp
//   iffconvert --each PICTURE OUT
//
// --arriving hands the file over as a host does while it still arrives: only the bytes asked
// for, the rest of the buffer filler until then. --each decodes the picture all four ways, into
// OUT.page.bmp, OUT.rows.bmp, OUT.page_arriving.bmp and OUT.rows_arriving.bmp.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/host/PlugInHost.h"

namespace {

using host::get16;
using host::get32;
using host::geti32;

const char* colourKindName(std::int32_t kind) {
    switch (kind) {
    case 1:
        return "RGB";
    case 4:
        return "indexed";
    default:
        return "unspecified";
    }
}

int printInfo(host::PlugIn& plugIn, std::uint32_t handle) {
    std::uint8_t image[28] = {};
    std::uint8_t page[64] = {};
    const std::int32_t imageAnswer = plugIn.getImageInfo(handle, host::addr(image));
    const std::int32_t pageAnswer = plugIn.getPageInfo(handle, 0, host::addr(page));
    if (imageAnswer != 0 || pageAnswer != 0) {
        std::fprintf(stderr, "iffconvert: the plug-in answered %d and %d\n", imageAnswer,
                     pageAnswer);
        return 1;
    }
    std::printf("width %d\nheight %d\nbitsPerSample %d\nsamplesPerPixel %d\n", geti32(image, 8),
                geti32(image, 12), geti32(image, 16), geti32(image, 20));
    std::printf("colorKind %d (%s)\npages %d\n", geti32(page, 0), colourKindName(geti32(page, 0)),
                geti32(image, 24));
    return 0;
}

bool writeBmp(const std::string& path, const std::uint8_t* dib, std::size_t dibSize) {
    const std::uint32_t colours = get32(dib, 32);
    std::vector<std::uint8_t> file(14);
    file[0] = 'B';
    file[1] = 'M';
    host::put32(file.data(), 2, std::uint32_t(14 + dibSize));
    host::put32(file.data(), 10, 14 + 40 + 4 * colours);
    file.insert(file.end(), dib, dib + dibSize);
    return host::writeFile(path, file.data(), file.size());
}

// Bytes of the packed bitmap as its header describes it.
std::size_t packedSize(const std::uint8_t* dib) {
    const std::uint32_t stride = host::dibStride(geti32(dib, 4), get16(dib, 14));
    return 40 + 4 * std::size_t(get32(dib, 32)) + std::size_t(stride) * get32(dib, 8);
}

int decodePage(host::PlugIn& plugIn, std::uint32_t handle, const std::string& out) {
    std::uint8_t params[44] = {};
    std::uint8_t bitmap[12] = {};
    const std::int32_t answer = plugIn.pageDecode(handle, host::addr(params), host::addr(bitmap));
    const HGLOBAL block = host::ptr<void>(get32(bitmap, 4));
    if (answer != 0) {
        std::fprintf(stderr, "iffconvert: decoding failed with %d\n", answer);
        if (block != nullptr)
            GlobalFree(block);
        return 1;
    }
    const auto* dib = static_cast<const std::uint8_t*>(GlobalLock(block));
    const bool written = writeBmp(out, dib, packedSize(dib));
    GlobalUnlock(block);
    GlobalFree(block);
    return written ? 0 : 1;
}

int decodeRows(host::PlugIn& plugIn, std::uint32_t handle, const std::string& out) {
    std::vector<std::uint8_t> start(1060, 0);
    std::int32_t answer = plugIn.pageDecodeStart(handle, 0, host::addr(start.data()));
    if (answer != 0) {
        std::fprintf(stderr, "iffconvert: the row-by-row decode did not start (%d)\n", answer);
        return 1;
    }
    const std::int32_t width = geti32(start.data(), 20);
    const std::int32_t height = geti32(start.data(), 24);
    const std::uint32_t bits = get32(start.data(), 28);
    const std::uint32_t colours = get32(start.data(), 32);
    const std::uint32_t stride = host::dibStride(width, bits);

    std::vector<std::uint8_t> dib(40 + 4 * std::size_t(colours) + std::size_t(stride) * height);
    host::put32(dib.data(), 0, 40);
    host::put32(dib.data(), 4, std::uint32_t(width));
    host::put32(dib.data(), 8, std::uint32_t(height));
    host::put32(dib.data(), 12, 1 | (bits << 16));
    host::put32(dib.data(), 32, colours);
    std::memcpy(dib.data() + 40, start.data() + 36, 4 * std::size_t(colours));
    std::uint8_t* pixels = dib.data() + 40 + 4 * std::size_t(colours);
    for (std::int32_t row = 0; row < height && answer == 0; ++row) {
        std::uint8_t band[40] = {};
        answer = plugIn.pageDecodeStep(handle, host::addr(band));
        if (answer == 0)
            std::memcpy(pixels + std::size_t(height - row - 1) * stride,
                        host::ptr<std::uint8_t>(get32(band, 20)), stride);
    }
    plugIn.pageDecodeStop(handle);
    if (answer != 0) {
        std::fprintf(stderr, "iffconvert: decoding failed with %d\n", answer);
        return 1;
    }
    return writeBmp(out, dib.data(), dib.size()) ? 0 : 1;
}

// The plug-in beside this program.
std::string plugInPath() {
    char path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string dir(path, length);
    const std::size_t slash = dir.find_last_of("\\/");
    return (slash == std::string::npos ? std::string() : dir.substr(0, slash + 1)) + "Quorvane.dll";
}

enum class Mode { Info, Page, Rows };

// Opens the picture over a host that has the whole file, or one whose file is still arriving,
// and describes it or decodes it into `out`.
int convert(host::PlugIn& plugIn, const std::string& path, bool arriving, Mode mode,
            const std::string& out) {
    host::HostFile file;
    if (arriving)
        file.delivery = host::Delivery::Arriving;
    if (!host::readFile(path, file.data)) {
        std::fprintf(stderr, "iffconvert: cannot read %s\n", path.c_str());
        return 1;
    }
    std::uint32_t handle = 0;
    const std::int32_t opened =
        plugIn.openImage(host::addr(file.streamSource()), host::addr(&handle));
    if (opened != 0) {
        std::fprintf(stderr, "iffconvert: %s is not a picture the plug-in reads (%d)\n",
                     path.c_str(), opened);
        return 1;
    }
    const int status = mode == Mode::Info   ? printInfo(plugIn, handle)
                       : mode == Mode::Rows ? decodeRows(plugIn, handle, out)
                                            : decodePage(plugIn, handle, out);
    plugIn.closeImage(handle);
    return status;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    bool info = false;
    bool rows = false;
    bool arriving = false;
    bool each = false;
    std::vector<std::string> files;
    for (const std::string& a : args) {
        if (a == "--info")
            info = true;
        else if (a == "--rows")
            rows = true;
        else if (a == "--arriving")
            arriving = true;
        else if (a == "--each")
            each = true;
        else
            files.push_back(a);
    }
    if ((info && files.size() != 1) || (!info && files.size() != 2)) {
        std::fprintf(stderr, "usage: iffconvert --info PICTURE\n"
                             "       iffconvert [--rows] [--arriving] PICTURE OUT.bmp\n"
                             "       iffconvert --each PICTURE OUT\n");
        return 2;
    }

    host::PlugIn plugIn;
    if (!plugIn.load(plugInPath().c_str())) {
        std::fprintf(stderr, "iffconvert: cannot load %s\n", plugInPath().c_str());
        return 1;
    }
    plugIn.init(0);
    if (!each)
        return convert(plugIn, files[0], arriving,
                       info   ? Mode::Info
                       : rows ? Mode::Rows
                              : Mode::Page,
                       info ? std::string() : files[1]);
    int status = 0;
    for (const bool late : {false, true})
        for (const Mode mode : {Mode::Page, Mode::Rows})
            status |= convert(plugIn, files[0], late, mode,
                              files[1] + (mode == Mode::Rows ? ".rows" : ".page") +
                                  (late ? "_arriving" : "") + ".bmp");
    return status;
}
