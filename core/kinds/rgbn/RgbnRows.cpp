// RGBN and RGB8 pictures: one stream of run records over the whole picture in row order, each a
// colour and a count (RGBN a 16-bit word of 4-bit red, green, blue, the genlock bit and a 3-bit
// count; RGB8 8-bit red, green, blue and a byte of the genlock bit and a 7-bit count). A count
// of 0 is extended by the byte that follows, and a byte of 0 by the 16-bit word after it. Runs
// carry on into the next row; the genlock bit is not shown.
#include <new>

#include "decode/RowSource.h"
#include "iff/ByteOrder.h"
#include "iff/ChunkStream.h"
#include "kinds/PictureHeader.h"
#include "kinds/rgbn/BgrRuns.h"
#include "kinds/rgbn/RunRecordChunks.h"
#include "kinds/truecolour/RgbPixels.h"

namespace {

class RgbnRows final : public RowSource {
  public:
    RgbnRows(InputWindow& window, const PictureHeader& header, const DecodePlan& plan)
        : stream_(window, header.pixelData), wide_(header.type == GroupType::Rgb8),
          width_(std::uint32_t(plan.output.width)) {}

    Result start() override { return kOk; }

    // Rows take what they need of the current run and read records until they are full; the
    // rest of a run waits for the next row, and what is left after the last row is dropped.
    Result produceRow(std::int32_t, std::uint8_t* destination) override {
        std::uint32_t x = 0;
        while (x < width_) {
            if (left_ == 0) {
                x = readMiddle(destination, x);
                if (x == width_)
                    break;
                if (left_ == 0) {
                    QV_TRY(readRecord());
                    continue;
                }
            }
            const std::uint32_t count = left_ < width_ - x ? left_ : width_ - x;
            fillBgrAny(destination + 3 * std::size_t(x), count, colour_);
            x += count;
            left_ -= count;
        }
        return kOk;
    }

  private:
    // Pixels a short run is written as, whatever its length.
    static constexpr std::uint32_t kShortRun = 8;

    // Records from pixel `x` on, read in place where the host has already granted them whole and
    // a short run cannot pass the row's end; answers the pixel reached. A long run that passes
    // the row's end is left in the current run for the next row.
    std::uint32_t readMiddle(std::uint8_t* destination, std::uint32_t x) {
        if (width_ - x <= kShortRun)
            return x;
        const std::uint8_t* const first = stream_.data();
        std::uint8_t* const rowEnd = destination + 3 * std::size_t(width_);
        Middle at{first, destination + 3 * std::size_t(x), 0, 0};
        if (wide_)
            runMiddle<true>(at, first + stream_.ready(), rowEnd);
        else
            runMiddle<false>(at, first + stream_.ready(), rowEnd);
        if (at.left != 0) {
            // The run that passes the row's end: its pixels up to there, the rest kept.
            const std::uint32_t room = std::uint32_t(rowEnd - at.out) / 3;
            fillBgrAny(at.out, room, at.bgr);
            at.out = rowEnd;
            left_ = at.left - room;
            colour_ = at.bgr;
        }
        stream_.take(std::uint32_t(at.in - first));
        return std::uint32_t((at.out - destination) / 3);
    }

    struct Middle {
        const std::uint8_t* in;
        std::uint8_t* out;
        std::uint32_t left; // the pixels of a run that passes the row's end, or 0
        std::uint32_t bgr;  // its colour
    };

    // A static loop over locals: few values live, so that a 32-bit build keeps them in
    // registers.
    template <bool kWide>
    static void runMiddle(Middle& at, const std::uint8_t* end, std::uint8_t* rowEnd) {
        // The longest record, with both extensions of its count.
        constexpr std::size_t kLongest = kWide ? 7 : 5;
        const std::uint8_t* in = at.in;
        std::uint8_t* out = at.out;
        std::uint8_t* const shortLimit = rowEnd - 3 * kShortRun;
        while (out < shortLimit && std::size_t(end - in) >= kLongest) {
            std::uint32_t bgr, count;
            if (kWide) {
                const std::uint32_t record = readBe32(in);
                bgr = record >> 8;
                count = record & 0x7Fu;
                in += 4;
            } else {
                const std::uint32_t word = readBe16(in);
                const std::uint32_t spread =
                    (word >> 4 & 15u) | (word >> 8 & 15u) << 8 | (word >> 12) << 16;
                bgr = spread << 4 | spread;
                count = word & 7u;
                in += 2;
            }
            if (count == 0) {
                count = *in++;
                if (count == 0) {
                    count = readBe16(in);
                    in += 2;
                }
            }
            const __m128i pattern = bgrPattern(bgr);
            if (count <= kShortRun) {
                storeEightBgr(out, pattern);
                out += 3 * count;
                continue;
            }
            if (3 * std::size_t(count) > std::size_t(rowEnd - out)) {
                at.left = count;
                at.bgr = bgr;
                break;
            }
            fillBgrRun(out, count, pattern);
            out += 3 * std::size_t(count);
        }
        at.in = in;
        at.out = out;
    }

    // The next record's colour and count. A count that comes out 0 even after both extensions
    // is an empty run, passed over as netpbm does.
    Result readRecord() {
        const std::uint32_t recordBytes = wide_ ? 4 : 2;
        QV_TRY(stream_.need(recordBytes));
        const std::uint8_t* record = stream_.data();
        if (wide_) {
            colour_ = std::uint32_t(record[0]) << 16 | std::uint32_t(record[1]) << 8 | record[2];
            left_ = record[3] & 0x7Fu;
        } else {
            const std::uint32_t word = readBe16(record);
            colour_ = std::uint32_t(expand4(word >> 12)) << 16 |
                      std::uint32_t(expand4(word >> 8)) << 8 | expand4(word >> 4);
            left_ = word & 7u;
        }
        stream_.take(recordBytes);
        if (left_ != 0)
            return kOk;
        QV_TRY(stream_.need(1));
        left_ = *stream_.data();
        stream_.take(1);
        if (left_ != 0)
            return kOk;
        QV_TRY(stream_.need(2));
        left_ = readBe16(stream_.data());
        stream_.take(2);
        return kOk;
    }

    // A 4-bit component to 8 bits: 0 stays black, 15 becomes full.
    static std::uint8_t expand4(std::uint32_t nibble) { return std::uint8_t((nibble & 15u) * 17u); }

    ChunkStream stream_;
    const bool wide_;
    const std::uint32_t width_;
    std::uint32_t colour_ = 0; // blue in the low byte, then green and red
    std::uint32_t left_ = 0;   // pixels of the current run not yet placed
};

bool matches(const PictureHeader& header) {
    return header.type == GroupType::Rgbn || header.type == GroupType::Rgb8;
}

Result plan(const PictureHeader& header, DecodePlan& plan) {
    if (header.bitmap.compression != kRunRecords)
        return {IDP_ERR_UNSUPPORTED, "RGBN and RGB8 pixels other than run records are not read"};
    QV_TRY(planRgbPage(header, plan));
    // At their densest, records of 65535 pixels: a colour, a byte of 0 and a 16-bit count.
    const std::int64_t pixels = std::int64_t(header.info.width) * header.info.height;
    plan.leastInputBytes = densestBytes(pixels, 65535, header.type == GroupType::Rgb8 ? 7 : 5);
    return kOk;
}

RowSource* create(InputWindow& window, const PictureHeader& header, const DecodePlan& plan) {
    return new (std::nothrow) RgbnRows(window, header, plan);
}

} // namespace

extern const PixelKind kRgbnRows{matches, plan, create};
