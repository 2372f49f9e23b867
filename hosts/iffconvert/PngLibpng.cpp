// PNG through libpng, into memory.
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "common/Platform.h"
#include "iffconvert/Encode.h"

namespace convert {

namespace {

// Reached by libpng's callbacks through two pointers: the I/O pointer for append and the error
// pointer for failed. It lives on encodePng's stack and so outlasts every libpng call there.
struct Sink {
    std::vector<std::uint8_t>* file;
    char problem[200];
};

void append(png_structp png, png_bytep bytes, png_size_t size) {
    auto& sink = *static_cast<Sink*>(png_get_io_ptr(png));
    // No exception may cross libpng's C frames; a failure is reported the way libpng expects.
    try {
        sink.file->insert(sink.file->end(), bytes, bytes + size);
    } catch (...) {
        png_error(png, "not enough memory for the PNG file");
    }
}

// Nothing is buffered here, but a function must still be given: with a null one libpng falls back
// to flushing a C FILE.
void flush(png_structp) {}

// libpng requires that an error handler never return, hence the jump back to write. The message is
// copied first, cut to 199 characters if longer.
void failed(png_structp png, png_const_charp message) {
    auto& sink = *static_cast<Sink*>(png_get_error_ptr(png));
    std::snprintf(sink.problem, sizeof sink.problem, "%s", message);
    png_longjmp(png, 1);
}

void warned(png_structp, png_const_charp) {}

// Everything between setjmp and the end is plain data, so that a longjmp skips no destructor.
bool write(png_structp png, png_infop info, const PngPicture& picture,
           std::vector<png_color>& palette, std::vector<png_bytep>& rows) {
    // The first pass gets 0 and goes on; a jump from failed lands here again with 1. The vectors
    // belong to the caller, which frees them either way.
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_IHDR(png, info, picture.width, picture.height, picture.bitDepth,
                 picture.indexed ? PNG_COLOR_TYPE_PALETTE
                 : picture.alpha ? PNG_COLOR_TYPE_RGB_ALPHA
                                 : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (picture.indexed)
        png_set_PLTE(png, info, palette.data(), int(palette.size()));
    png_write_info(png, info);
    // The rows hold blue first, while PNG stores red first, so libpng swaps them as it writes.
    if (!picture.indexed)
        png_set_bgr(png);
    // Row by row, so that an interrupt stops the encoder within the picture.
    for (png_bytep row : rows) {
        if (host::interrupted())
            png_error(png, "interrupted");
        png_write_row(png, row);
    }
    png_write_end(png, nullptr);
    return true;
}

} // namespace

bool encodePng(const PngPicture& picture, std::vector<std::uint8_t>& file, std::string& problem) {
    Sink sink{&file, "libpng failed"};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &sink, failed, warned);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    // Covers both a failed write struct and a failed info struct; destroying a null one does
    // nothing.
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        problem = "libpng could not start";
        return false;
    }
    std::vector<png_color> palette;
    // Takes whole triples only: 7 bytes give two colours and the last byte is ignored.
    for (std::size_t i = 0; i + 2 < picture.palette.size(); i += 3)
        palette.push_back({picture.palette[i], picture.palette[i + 1], picture.palette[i + 2]});
    std::vector<png_bytep> rows(picture.height);
    for (std::uint32_t y = 0; y < picture.height; ++y)
        rows[y] = const_cast<png_bytep>(picture.rows.data() + y * picture.rowBytes);
    file.clear();
    png_set_write_fn(png, &sink, append, flush);
    const bool written = write(png, info, picture, palette, rows);
    png_destroy_write_struct(&png, &info);
    if (!written)
        problem = sink.problem;
    return written;
}

} // namespace convert
