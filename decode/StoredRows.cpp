#include "decode/StoredRows.h"

#include <cstring>

namespace {

// The read side of ByteRun1: bytes the host has already declared valid are read without a
// call; beyond them, ensureAvailable asks for exactly the bytes of the step, as for any read.
class RunInput {
  public:
    explicit RunInput(InputWindow& window) : window_(window) { refresh(); }

    bool ensure(std::uint32_t count) {
        if (count <= granted())
            return true;
        const bool ok = window_.ensureAvailable(count);
        refresh();
        return ok;
    }
    // Bytes valid from the read position on, without asking.
    std::size_t granted() const { return std::size_t(end_ - window_.readPos); }

  private:
    void refresh() {
        const std::uint32_t valid = window_.available < window_.source.fileSize
                                        ? window_.available
                                        : window_.source.fileSize;
        end_ = window_.source.data + valid;
        if (end_ < window_.readPos)
            end_ = window_.readPos;
    }

    InputWindow& window_;
    const std::uint8_t* end_ = nullptr;
};

constexpr std::size_t kPiece = 16;

std::size_t wholePieces(std::size_t n) { return (n + kPiece - 1) / kPiece * kPiece; }

// A run's bytes at `to`, in whole 16-byte pieces when `room` bytes may be written there and
// (for a literal) `readable` read: a short run then costs a store or two instead of a call.
// Bytes a last piece writes past the run belong to the row's next runs, which rewrite them.
void putLiteral(std::uint8_t* to, std::size_t room, const std::uint8_t* from, std::size_t readable,
                std::size_t count) {
    const std::size_t pieces = wholePieces(count);
    if (pieces > room || pieces > readable) {
        std::memcpy(to, from, count);
        return;
    }
    for (std::size_t i = 0; i < pieces; i += kPiece)
        std::memcpy(to + i, from + i, kPiece);
}

void putFill(std::uint8_t* to, std::size_t room, std::uint8_t fill, std::size_t count) {
    const std::size_t pieces = wholePieces(count);
    if (pieces > room) {
        std::memset(to, fill, count);
        return;
    }
    std::uint8_t piece[kPiece];
    std::memset(piece, fill, kPiece);
    for (std::size_t i = 0; i < pieces; i += kPiece)
        std::memcpy(to + i, piece, kPiece);
}

} // namespace

IdpResult readStoredRow(InputWindow& window, bool compressed, std::int32_t rowBytes,
                        std::uint8_t* target, std::int32_t keep) {
    if (compressed)
        return expandByteRun1(window, rowBytes, target, keep);
    if (!window.ensureAvailable(std::uint32_t(rowBytes)))
        return IDP_ERR_READ;
    std::memcpy(target, window.readPos, std::size_t(keep));
    window.advance(std::uint32_t(rowBytes));
    return IDP_OK;
}

IdpResult expandByteRun1(InputWindow& window, std::int32_t rowBytes, std::uint8_t* target,
                         std::int32_t keep) {
    RunInput input(window);
    const std::int32_t total = rowBytes;
    std::int32_t produced = 0;
    // Bytes of a run that land at or after `keep` are counted but not written.
    const auto written = [&](std::int32_t count) {
        const std::int32_t room = keep - produced;
        return count < room ? count : (room > 0 ? room : 0);
    };
    while (produced < total) {
        if (!input.ensure(1))
            return IDP_ERR_READ;
        const int control = static_cast<std::int8_t>(*window.readPos);
        window.advance(1);
        if (control >= 0) {
            const std::int32_t count = control + 1;
            if (count > total - produced)
                return IDP_ERR_BAD_DATA;
            if (!input.ensure(std::uint32_t(count)))
                return IDP_ERR_READ;
            if (const std::int32_t n = written(count); n > 0)
                putLiteral(target + produced, std::size_t(keep - produced), window.readPos,
                           input.granted(), std::size_t(n));
            window.advance(std::uint32_t(count));
            produced += count;
        } else if (control != -128) {
            if (!input.ensure(1))
                return IDP_ERR_READ;
            const std::uint8_t fill = *window.readPos;
            window.advance(1);
            const std::int32_t count =
                1 - control < total - produced ? 1 - control : total - produced;
            if (const std::int32_t n = written(count); n > 0)
                putFill(target + produced, std::size_t(keep - produced), fill, std::size_t(n));
            produced += count;
        }
    }
    return IDP_OK;
}
