// The picture file as a host hands it to the plug-in: a buffer of the whole file's length whose
// bytes become valid from the front, all at once or in packets of a fixed size, as a download
// delivers them. Bytes not yet delivered hold filler (and are poisoned under AddressSanitizer),
// so a decoder that reads past what it was granted shows it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace host {

class Download {
  public:
    static constexpr std::uint8_t kFiller = 0xE5;
    // The largest file the plug-in's 32-bit sizes can describe.
    static constexpr std::uint64_t kLargestFile = 0xFFFFFFFEu;

    // `packet` 0 delivers the whole file at once; `file` must be at most kLargestFile bytes.
    Download(std::vector<std::uint8_t> file, std::uint32_t packet);
    ~Download();
    Download(const Download&) = delete;
    Download& operator=(const Download&) = delete;

    // Waits for whole packets until at least the first `end` bytes are valid, as the plug-in's
    // needBytes asks; false when the file is shorter than `end`.
    bool deliver(std::uint32_t end);

    const std::uint8_t* buffer() const { return packet_ == 0 ? file_.data() : arriving_.get(); }
    std::uint32_t size() const { return std::uint32_t(file_.size()); }
    std::uint32_t valid() const { return valid_; }
    std::uint64_t requests() const { return requests_; }
    // Every byte of the file, for the host's own reading; the plug-in sees only buffer().
    const std::vector<std::uint8_t>& file() const { return file_; }

  private:
    std::vector<std::uint8_t> file_;
    std::unique_ptr<std::uint8_t[]> arriving_; // the plug-in's buffer while packets arrive
    std::uint32_t packet_;
    std::uint32_t valid_ = 0;
    std::uint64_t requests_ = 0;
};

} // namespace host
