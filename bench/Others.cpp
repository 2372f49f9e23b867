// The other IFF decoders: libavcodec (through libavformat's IFF demuxer reading from memory)
// and SDL2_image, each on one thread.
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <cstring>

#include "bench/Decoders.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
}

namespace bench {

namespace {

struct Memory {
    const std::uint8_t* data;
    std::int64_t size;
    std::int64_t position = 0;
};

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
    if ((whence & AVSEEK_SIZE) != 0)
        return m.size;
    const std::int64_t base = whence == SEEK_CUR ? m.position : whence == SEEK_END ? m.size : 0;
    if (base + offset < 0 || base + offset > m.size)
        return -1;
    m.position = base + offset;
    return m.position;
}

// Everything one libavcodec decode holds, released in reverse order whatever happens.
struct AvDecode {
    Memory memory;
    AVIOContext* io = nullptr;
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();

    explicit AvDecode(const Picture& p) : memory{p.file.data(), std::int64_t(p.file.size())} {}
    ~AvDecode() {
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
        if (io != nullptr)
            av_freep(&io->buffer);
        avio_context_free(&io);
    }
    AvDecode(const AvDecode&) = delete;
    AvDecode& operator=(const AvDecode&) = delete;

    bool run() {
        constexpr int kBuffer = 1 << 16;
        auto* buffer = static_cast<unsigned char*>(av_malloc(kBuffer));
        io = avio_alloc_context(buffer, kBuffer, 0, &memory, &readMemory, nullptr, &seekMemory);
        format = avformat_alloc_context();
        if (io == nullptr || format == nullptr)
            return false;
        format->pb = io;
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
        codec->thread_count = 1;
        if (avcodec_open2(codec, decoder, nullptr) < 0 || av_read_frame(format, packet) < 0)
            return false;
        return avcodec_send_packet(codec, packet) >= 0 && avcodec_receive_frame(codec, frame) >= 0;
    }
};

// A frame as indices (PAL8, GRAY8) or RGB (packed formats of 3 or 4 bytes a pixel).
bool takeFrame(const AVFrame& frame, Pixels& out) {
    const auto format = AVPixelFormat(frame.format);
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(format);
    out.width = frame.width;
    out.height = frame.height;
    out.rgb = format != AV_PIX_FMT_PAL8 && format != AV_PIX_FMT_GRAY8;
    const std::size_t w = std::size_t(frame.width);
    out.bytes.assign(w * std::size_t(frame.height) * (out.rgb ? 3 : 1), 0);
    if (!out.rgb) {
        for (int y = 0; y < frame.height; ++y)
            std::memcpy(out.bytes.data() + w * std::size_t(y),
                        frame.data[0] + y * frame.linesize[0], w);
        return true;
    }
    if (d == nullptr || d->nb_components < 3 || (d->flags & AV_PIX_FMT_FLAG_PLANAR) != 0 ||
        d->comp[0].depth != 8)
        return false;
    const int step = d->comp[0].step;
    for (int y = 0; y < frame.height; ++y) {
        const std::uint8_t* row = frame.data[0] + y * frame.linesize[0];
        std::uint8_t* to = out.bytes.data() + 3 * w * std::size_t(y);
        for (std::size_t x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c)
                to[3 * x + std::size_t(c)] = row[x * std::size_t(step) + d->comp[c].offset];
    }
    return true;
}

bool takeSurface(SDL_Surface& s, Pixels& out) {
    out.width = s.w;
    out.height = s.h;
    const int bytes = s.format->BytesPerPixel;
    out.rgb = bytes != 1;
    const std::size_t w = std::size_t(s.w);
    out.bytes.assign(w * std::size_t(s.h) * (out.rgb ? 3 : 1), 0);
    for (int y = 0; y < s.h; ++y) {
        const auto* row = static_cast<const std::uint8_t*>(s.pixels) + y * s.pitch;
        for (std::size_t x = 0; x < w; ++x) {
            if (!out.rgb) {
                out.bytes[w * std::size_t(y) + x] = row[x];
                continue;
            }
            Uint32 value = 0;
            std::memcpy(&value, row + x * std::size_t(bytes), std::size_t(bytes));
            std::uint8_t* to = out.bytes.data() + 3 * (w * std::size_t(y) + x);
            SDL_GetRGB(value, s.format, &to[0], &to[1], &to[2]);
        }
    }
    return true;
}

} // namespace

bool libavcodec(const Picture& picture, Pixels* out) {
    AvDecode decode(picture);
    if (!decode.run())
        return false;
    return out == nullptr || takeFrame(*decode.frame, *out);
}

bool sdl2Image(const Picture& picture, Pixels* out) {
    SDL_RWops* rw = SDL_RWFromConstMem(picture.file.data(), int(picture.file.size()));
    SDL_Surface* surface = IMG_LoadTyped_RW(rw, 1, "LBM");
    if (surface == nullptr)
        return false;
    const bool ok = out == nullptr || takeSurface(*surface, *out);
    SDL_FreeSurface(surface);
    return ok;
}

} // namespace bench
