#include "decode/StoredRows.h"

#include <emmintrin.h>

#include <cstring>

#include "simd/CopyBytes.h"

namespace {

// The read side of ByteRun1, kept in locals so that the row's stores cannot be taken to change
// it: bytes the host has already declared valid are read without a call; beyond them,
// ensureAvailable asks for exactly the bytes of the step, as for any read.
class RunInput {
  public:
    explicit RunInput(InputWindow& window) : window_(window), at_(window.atReadPos()) { refresh(); }
    // Puts the read position back into the window, whatever the answer of the expansion.
    ~RunInput() { catchUp(); }
    RunInput(const RunInput&) = delete;
    RunInput& operator=(const RunInput&) = delete;

    bool ensure(std::uint32_t count) {
        if (count <= granted())
            return true;
        catchUp();
        const bool ok = window_.ensureAvailable(count);
        refresh();
        return ok;
    }
    // Bytes valid from the read position on, without asking.
    std::size_t granted() const { return std::size_t(end_ - at_); }
    const std::uint8_t* at() const { return at_; }
    std::uint8_t take() { return *at_++; }
    void skip(std::uint32_t count) { at_ += count; }

  private:
    // The window's read position follows the bytes taken.
    void catchUp() { window_.advance(std::uint32_t(at_ - window_.atReadPos())); }
    void refresh() {
        end_ = window_.addressOf(window_.grantedEnd());
        if (end_ < at_)
            end_ = at_;
    }

    InputWindow& window_;
    const std::uint8_t* at_;
    const std::uint8_t* end_ = nullptr;
};

// Runs are written in 16-byte pieces held in SSE2 registers: at 32 bits a 64-bit integer would
// be split into two 32-bit moves, a fill value built from two halves would be reloaded whole, and
// a piece kept in an array on the stack would have the stack realigned, taking a register.
__m128i loadPiece(const std::uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

void storePiece(std::uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

__m128i fillPiece(std::uint8_t fill) { return _mm_set1_epi32(int(fill * 0x01010101u)); }

constexpr std::size_t kPiece = 16;

std::size_t wholePieces(std::size_t n) { return (n + kPiece - 1) / kPiece * kPiece; }

// A run's bytes at `to`, in whole 16-byte pieces when `room` bytes may be written there and
// (for a literal) `readable` read: a short run then costs a store or two instead of a call.
// Bytes a last piece writes past the run belong to the row's next runs, which rewrite them.
// Without that room, the run ends with a piece that ends with it.
void putLiteral(std::uint8_t* to, std::size_t room, const std::uint8_t* from, std::size_t readable,
                std::size_t count) {
    const std::size_t pieces = wholePieces(count);
    if (pieces > room || pieces > readable) {
        copyBytes(to, from, count);
        return;
    }
    for (std::size_t i = 0; i < pieces; i += kPiece)
        storePiece(to + i, loadPiece(from + i));
}

void putFill(std::uint8_t* to, std::size_t room, std::uint8_t fill, std::size_t count) {
    const __m128i piece = fillPiece(fill);
    const std::size_t pieces = wholePieces(count);
    if (pieces <= room) {
        for (std::size_t i = 0; i < pieces; i += kPiece)
            storePiece(to + i, piece);
        return;
    }
    if (count < kPiece) {
        std::memset(to, fill, count);
        return;
    }
    for (std::size_t i = 0; i + kPiece < count; i += kPiece)
        storePiece(to + i, piece);
    storePiece(to + count - kPiece, piece);
}

// The longest run: every run of the row's middle is handled with no check of its own where more
// bytes than this are granted, and at least this many are left and kept.
constexpr std::int32_t kLongestRun = 128;

// One run at `in` (its control byte) to `out`, the longest run's bytes being readable after the
// control byte and writable at `out`: the first 32 bytes are written whatever the run's length,
// so that short runs take no branch on it, and longer ones in 16-byte pieces; answers the run's
// output length and moves `in` past the run. The control byte -128 is not a run and never
// reaches here.
std::int32_t expandRun(const std::uint8_t*& in, std::uint8_t* out) {
    const int control = static_cast<std::int8_t>(in[0]);
    if (control >= 0) {
        const std::int32_t count = control + 1;
        storePiece(out, loadPiece(in + 1));
        storePiece(out + 16, loadPiece(in + 17));
        for (std::int32_t i = 32; i < count; i += 16)
            storePiece(out + i, loadPiece(in + 1 + i));
        in += count + 1;
        return count;
    }
    const std::int32_t count = 1 - control;
    const __m128i fill = fillPiece(in[1]);
    storePiece(out, fill);
    storePiece(out + 16, fill);
    for (std::int32_t i = 32; i < count; i += 16)
        storePiece(out + i, fill);
    in += 2;
    return count;
}

// Runs from `in` to `out` while `in` is before `inLimit` and `out` before `outLimit`, limits
// that leave the longest run room on both sides (a run writes at most 128 bytes and reads at
// most 128 after its control byte); answers where the next run's control byte is.
const std::uint8_t* expandMiddle(const std::uint8_t* in, const std::uint8_t* inLimit,
                                 std::uint8_t*& out, const std::uint8_t* outLimit) {
    std::uint8_t* to = out;
    while (in < inLimit && to < outLimit) {
        if (*in == 0x80) {
            ++in;
            continue;
        }
        to += expandRun(in, to);
    }
    out = to;
    return in;
}

} // namespace

Result readStoredRow(InputWindow& window, bool compressed, std::int32_t rowBytes,
                     std::uint8_t* target, std::int32_t keep) {
    if (compressed)
        return expandByteRun1(window, rowBytes, target, keep);
    if (!window.ensureAvailable(std::uint32_t(rowBytes)))
        return Result::inRow(IDP_ERR_READ, "the pixel data ends at row %d of %d");
    copyBytes(target, window.atReadPos(), std::size_t(keep));
    window.advance(std::uint32_t(rowBytes));
    return kOk;
}

Result expandByteRun1(InputWindow& window, std::int32_t rowBytes, std::uint8_t* target,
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
        // The row's middle, where no run can reach past the bytes granted, kept or left.
        const std::int32_t middleEnd = (keep < total ? keep : total) - kLongestRun;
        if (input.granted() > std::size_t(kLongestRun) && produced < middleEnd) {
            std::uint8_t* out = target + produced;
            const std::uint8_t* in = expandMiddle(
                input.at(), input.at() + (input.granted() - kLongestRun), out, target + middleEnd);
            input.skip(std::uint32_t(in - input.at()));
            produced = std::int32_t(out - target);
            continue;
        }
        if (!input.ensure(1))
            return Result::inRow(IDP_ERR_READ, "the pixel data ends at row %d of %d");
        const int control = static_cast<std::int8_t>(input.take());
        if (control >= 0) {
            const std::int32_t count = control + 1;
            if (count > total - produced)
                return Result::inRow(IDP_ERR_BAD_DATA,
                                     "a ByteRun1 literal run crosses the end of row %d of %d");
            if (!input.ensure(std::uint32_t(count)))
                return Result::inRow(IDP_ERR_READ, "the pixel data ends at row %d of %d");
            if (const std::int32_t n = written(count); n > 0)
                putLiteral(target + produced, std::size_t(keep - produced), input.at(),
                           input.granted(), std::size_t(n));
            input.skip(std::uint32_t(count));
            produced += count;
        } else if (control != -128) {
            if (!input.ensure(1))
                return Result::inRow(IDP_ERR_READ, "the pixel data ends at row %d of %d");
            const std::uint8_t fill = input.take();
            const std::int32_t count =
                1 - control < total - produced ? 1 - control : total - produced;
            if (const std::int32_t n = written(count); n > 0)
                putFill(target + produced, std::size_t(keep - produced), fill, std::size_t(n));
            produced += count;
        }
    }
    return kOk;
}
