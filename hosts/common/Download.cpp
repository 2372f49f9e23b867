/*
 * Plays a file already in memory as a download. With a packet of 0 the plug-in reads file_
 * directly; otherwise deliver copies packets from file_ into arriving_, and valid_ marks how far
 * they reach and only grows.
 */
#include "common/Download.h"

#include <cstring>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/asan_interface.h>
#define HOST_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define HOST_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#endif
#endif
#ifndef HOST_POISON
#define HOST_POISON(p, n) ((void)(p), (void)(n))
#define HOST_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace host {

Download::Download(std::vector<std::uint8_t> file, std::uint32_t packet)
    : file_(std::move(file)), packet_(packet) {
    // Even an empty file gets an address to hand over.
    if (file_.empty())
        file_.reserve(1);
    if (packet_ == 0) {
        valid_ = size();
        return;
    }
    // The extra byte keeps filler past the file's end and gives even an empty file an allocation.
    arriving_.reset(new std::uint8_t[file_.size() + 1]);
    std::memset(arriving_.get(), kFiller, file_.size() + 1);
    HOST_POISON(arriving_.get(), file_.size() + 1);
}

Download::~Download() {
    if (arriving_ != nullptr)
        HOST_UNPOISON(arriving_.get(), file_.size() + 1);
}

bool Download::deliver(std::uint32_t end) {
    ++requests_;
    if (end > size())
        return false;
    if (end <= valid_)
        return true;
    // Rounded up to whole packets: with 300 valid, packet 300 and end 650, two packets reach 900.
    // In 64 bits the sum cannot wrap before it is capped at the file size.
    const std::uint64_t packets = (std::uint64_t(end - valid_) + packet_ - 1) / packet_;
    const std::uint64_t reach = valid_ + packets * packet_;
    const std::uint32_t now = reach < size() ? std::uint32_t(reach) : size();
    HOST_UNPOISON(arriving_.get() + valid_, now - valid_);
    std::memcpy(arriving_.get() + valid_, file_.data() + valid_, now - valid_);
    valid_ = now;
    return true;
}

} // namespace host
