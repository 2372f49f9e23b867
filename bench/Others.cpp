// The other IFF decoders: libavcodec (through libavformat's IFF demuxer reading from memory),
// SDL2_image and OpenImageIO (its Maya IFF reader, from memory), each on one thread.
#include <OpenImageIO/filesystem.h>
#include <OpenImageIO/imageio.h>
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <cstring>
#include <memory>
#include <vector>

#include "Animations.h"
#include "Decoders.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
}

namespace bench {

namespace {

// A view of the file's bytes, which it does not own; the file must outlive it. The position stays
// between 0 and size.
struct Memory {
    const std::uint8_t* data;
    std::int64_t size;
    std::int64_t position = 0;
};

// Gives fewer bytes than wanted near the end, and the end-of-file code rather than 0 once nothing
// is left. With size 100 and position 90, a request for 64 gets 10 and the next one AVERROR_EOF.
int readMemory(void* opaque, std::uint8_t* to, int wanted) {
    Memory& m = *static_cast<Memory*>(opaque);
    const std::int64_t left = m.size - m.position;
    if (left <= 0)
        return AVERROR_EOF;
    const int n = int(wanted < left ? wanted : left);
    std::memcpy(to, m.data + m.position, std::size_t(n));
    m.position += n;
    return n;
}

std::int64_t seekMemory(void* opaque, std::int64_t offset, int whence) {
    Memory& m = *static_cast<Memory*>(opaque);
    // With this flag libavformat asks for the size and expects no movement.
    if ((whence & AVSEEK_SIZE) != 0)
        return m.size;
    const std::int64_t base = whence == SEEK_CUR ? m.position : whence == SEEK_END ? m.size : 0;
    // A target outside the file is refused and leaves the position as it was; the end itself is
    // allowed, and the next read there reports the end of file.
    if (base + offset < 0 || base + offset > m.size)
        return -1;
    m.position = base + offset;
    return m.position;
}

// Everything one libavcodec decode holds, released in reverse order whatever happens.
struct AvDecode {
    // open() hands the address of this member to the I/O context, so the object must stay where it
    // is; this is why copying is deleted.
    Memory memory;
    AVIOContext* io = nullptr;
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    // Holds the latest complete frame while all() asks for the next one.
    AVFrame* kept = av_frame_alloc();

    explicit AvDecode(const iff::Bytes& file) : memory{file.data(), std::int64_t(file.size())} {}
    ~AvDecode() {
        // The freeing functions accept pointers that are still null, so this also works after
        // open() has stopped halfway. The format goes before the I/O context it reads through,
        // which avformat_close_input leaves to its owner.
        av_frame_free(&kept);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
        // The buffer is taken from the context, not from open(), because libavformat may have
        // replaced it with another. avio_context_free does not release it.
        if (io != nullptr)
            av_freep(&io->buffer);
        avio_context_free(&io);
    }
    AvDecode(const AvDecode&) = delete;
    AvDecode& operator=(const AvDecode&) = delete;

    bool open() {
        constexpr int kBuffer = 1 << 16;
        auto* buffer = static_cast<unsigned char*>(av_malloc(kBuffer));
        io = avio_alloc_context(buffer, kBuffer, 0, &memory, &readMemory, nullptr, &seekMemory);
        format = avformat_alloc_context();
        if (io == nullptr || format == nullptr)
            return false;
        format->pb = io;
        // The demuxer is named, so the format is not probed. On failure this call frees the
        // context and sets `format` to null, which the destructor can handle.
        if (avformat_open_input(&format, nullptr, av_find_input_format("iff"), nullptr) < 0)
            return false;
        if (format->nb_streams < 1)
            return false;
        const AVCodecParameters* parameters = format->streams[0]->codecpar;
        const AVCodec* decoder = avcodec_find_decoder(parameters->codec_id);
        codec = avcodec_alloc_context3(decoder);
        if (decoder == nullptr || codec == nullptr ||
            avcodec_parameters_to_context(codec, parameters) < 0)
            return false;
        // Must be set before the codec is opened. One thread also avoids the delay of frame
        // threading, so first() can expect a picture after a single packet.
        codec->thread_count = 1;
        return avcodec_open2(codec, decoder, nullptr) >= 0;
    }

    // Each step runs only if the one before succeeded; the frame stays owned by this object and is
    // valid as long as it lives.
    bool first() {
        return open() && av_read_frame(format, packet) >= 0 &&
               avcodec_send_packet(codec, packet) >= 0 && avcodec_receive_frame(codec, frame) >= 0;
    }

    // Every packet decoded in turn, the last frame left in `frame`; the frames decoded.
    int all() {
        // After an error the count so far is returned, which libavcodecPlay then finds too small.
        int frames = 0;
        if (!open())
            return 0;
        while (av_read_frame(format, packet) >= 0) {
            const bool sent = avcodec_send_packet(codec, packet) >= 0;
            // The codec holds its own reference to the data, so the packet is released whether or
            // not the sending succeeded, ready for the next read.
            av_packet_unref(packet);
            if (!sent)
                return frames;
            // avcodec_receive_frame clears `frame` at each call, also at the one that ends this
            // loop, so each picture is moved to `kept` first. `kept` is released before that
            // because the move overwrites it without freeing.
            for (; avcodec_receive_frame(codec, frame) >= 0; ++frames) {
                av_frame_unref(kept);
                av_frame_move_ref(kept, frame);
            }
        }
        av_frame_move_ref(frame, kept);
        return frames;
    }
};

// Component `c` of every pixel of row `y`, in 8 bits: a sample of n bits v becomes
// v * 255 / (2^n - 1) rounded, so RGB444's 4-bit components show as n * 17, as in the file.
void readComponent(const AVFrame& frame, const AVPixFmtDescriptor& d, int c, int y,
                   std::vector<std::uint16_t>& samples, std::uint8_t* to) {
    const std::uint8_t* planes[4] = {frame.data[0], frame.data[1], frame.data[2], frame.data[3]};
    // The last argument is the size of a sample in bytes and must match the uint16_t elements. The
    // 0 before it asks for palette indices instead of looked-up colours.
    av_read_image_line2(samples.data(), planes, frame.linesize, &d, 0, y, c, frame.width, 0, 2);
    const unsigned top = (1u << d.comp[c].depth) - 1;
    // Half of top is added to round. A 5-bit 16 gives (16 * 255 + 15) / 31 = 132, a 4-bit 9 gives
    // (9 * 255 + 7) / 15 = 153, which is 9 * 17.
    for (std::size_t x = 0; x < std::size_t(frame.width); ++x)
        to[3 * x + std::size_t(c)] = std::uint8_t((samples[x] * 255u + top / 2) / top);
}

// A frame as indices (PAL8, GRAY8) or RGB (packed formats of any component depth).
bool takeFrame(const AVFrame& frame, Pixels& out) {
    const auto format = AVPixelFormat(frame.format);
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(format);
    out.width = frame.width;
    out.height = frame.height;
    out.rgb = format != AV_PIX_FMT_PAL8 && format != AV_PIX_FMT_GRAY8;
    const std::size_t w = std::size_t(frame.width);
    out.bytes.assign(w * std::size_t(frame.height) * (out.rgb ? 3 : 1), 0);
    if (!out.rgb) {
        // Copied row by row, since linesize may be larger than the width.
        for (int y = 0; y < frame.height; ++y)
            std::memcpy(out.bytes.data() + w * std::size_t(y),
                        frame.data[0] + y * frame.linesize[0], w);
        return true;
    }
    // readComponent takes components 0, 1 and 2 as red, green and blue, so planar, non-RGB and
    // two-component formats are refused here.
    if (d == nullptr || d->nb_components < 3 || (d->flags & AV_PIX_FMT_FLAG_PLANAR) != 0 ||
        (d->flags & AV_PIX_FMT_FLAG_RGB) == 0)
        return false;
    std::vector<std::uint16_t> samples(w);
    for (int y = 0; y < frame.height; ++y)
        for (int c = 0; c < 3; ++c)
            readComponent(frame, *d, c, y, samples, out.bytes.data() + 3 * w * std::size_t(y));
    return true;
}

// One byte a pixel is taken as a palette index and copied; any wider pixel is turned into 8-bit
// RGB by SDL.
bool takeSurface(SDL_Surface& s, Pixels& out) {
    out.width = s.w;
    out.height = s.h;
    const int bytes = s.format->BytesPerPixel;
    out.rgb = bytes != 1;
    const std::size_t w = std::size_t(s.w);
    out.bytes.assign(w * std::size_t(s.h) * (out.rgb ? 3 : 1), 0);
    for (int y = 0; y < s.h; ++y) {
        // Steps by pitch, which may exceed the bytes of a row's pixels.
        const auto* row = static_cast<const std::uint8_t*>(s.pixels) + y * s.pitch;
        for (std::size_t x = 0; x < w; ++x) {
            if (!out.rgb) {
                out.bytes[w * std::size_t(y) + x] = row[x];
                continue;
            }
            // Cleared for each pixel because a 24-bit one fills only three of the four bytes.
            Uint32 value = 0;
            std::memcpy(&value, row + x * std::size_t(bytes), std::size_t(bytes));
            std::uint8_t* to = out.bytes.data() + 3 * (w * std::size_t(y) + x);
            SDL_GetRGB(value, s.format, &to[0], &to[1], &to[2]);
        }
    }
    return true;
}

// The red, green and blue of OpenImageIO's 8-bit RGB or RGBA pixels.
bool takeImage(const OIIO::ImageSpec& layout, const std::vector<std::uint8_t>& image, Pixels& out) {
    if (layout.format != OIIO::TypeDesc::UINT8 || layout.nchannels < 3)
        return false;
    out.width = layout.width;
    out.height = layout.height;
    out.rgb = true;
    const std::size_t pixels = std::size_t(layout.width) * std::size_t(layout.height);
    out.bytes.resize(3 * pixels);
    // Steps by the source's own channel count and copies the first three: with RGBA, pixel 1 is
    // read at byte 4 and written at byte 3, and the alpha is left out.
    for (std::size_t i = 0; i < pixels; ++i)
        std::memcpy(&out.bytes[3 * i], &image[std::size_t(layout.nchannels) * i], 3);
    return true;
}

} // namespace

bool libavcodec(const Picture& picture, Pixels* out) {
    // A kind it does not read shows as "-" in the table, without its notices.
    static const bool quiet = (av_log_set_level(AV_LOG_FATAL), true);
    (void)quiet;
    AvDecode decode(picture.file);
    if (!decode.first())
        return false;
    return out == nullptr || takeFrame(*decode.frame, *out);
}

bool libavcodecPlay(const AnimationFile& animation, Pixels* last) {
    AvDecode decode(animation.file);
    // A play that loses frames is a failure, so it cannot pass for a fast one.
    if (decode.all() != animation.frames)
        return false;
    return last == nullptr || takeFrame(*decode.frame, *last);
}

bool sdl2Image(const Picture& picture, Pixels* out) {
    SDL_RWops* rw = SDL_RWFromConstMem(picture.file.data(), int(picture.file.size()));
    // The 1 makes the call release rw, also when loading fails. The type is given by name as there
    // is no file name to go by.
    SDL_Surface* surface = IMG_LoadTyped_RW(rw, 1, "LBM");
    if (surface == nullptr)
        return false;
    const bool ok = out == nullptr || takeSurface(*surface, *out);
    SDL_FreeSurface(surface);
    return ok;
}

bool openImageIo(const Picture& picture, Pixels* out) {
    static const bool oneThread = OIIO::attribute("threads", 1);
    (void)oneThread;
    // Its "iff" reader is Maya's; an Amiga FORM fails at the header.
    const std::unique_ptr<OIIO::ImageInput> input = OIIO::ImageInput::create("iff");
    if (input == nullptr)
        return false;
    OIIO::Filesystem::IOMemReader memory(picture.file.data(), picture.file.size());
    OIIO::Filesystem::IOProxy* proxy = &memory;
    OIIO::ImageSpec config, layout;
    // The attribute is of pointer type, so it takes the address of the variable that holds the
    // pointer.
    config.attribute("oiio:ioproxy", OIIO::TypeDesc::PTR, &proxy);
    config.attribute("oiio:UnassociatedAlpha", 1); // the samples as stored, as the plug-in shows
    std::vector<std::uint8_t> image;
    bool ok = input->open("memory.iff", layout, config);
    if (ok) {
        // The size is known only after open has filled in the layout.
        image.resize(layout.image_bytes());
        ok = input->read_image(0, 0, 0, layout.nchannels, layout.format, image.data());
    }
    if (!ok) {
        input->geterror(); // read, so that it is not reported when the reader goes
        return false;
    }
    return out == nullptr || takeImage(layout, image, *out);
}

} // namespace bench
