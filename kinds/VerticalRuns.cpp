// ILBM compression 2, written by DeluxePaint on the Atari ST: the BODY holds one VDAT chunk per
// plane, plane 0 first, each run-length coding its plane down 16-pixel word columns, column
// after column. The first row expands each plane the rows show once, into a bitmap laid out as
// plain ILBM rows of those planes; each row then converts straight from it.
#include <memory>
#include <new>

#include "decode/Bitplanes.h"
#include "decode/RowSource.h"
#include "iff/ByteOrder.h"
#include "iff/Chunks.h"

namespace {

// Where the words of one plane go: down a word column of the bitmap, then the next column,
// until the plane is full.
class ColumnWriter {
  public:
    ColumnWriter(std::uint8_t* plane, std::size_t rowStride, std::int32_t height,
                 std::int64_t words)
        : column_(plane), at_(plane), rowStride_(rowStride), height_(height), rowsLeft_(height),
          wordsLeft_(words) {}

    bool full() const { return wordsLeft_ == 0; }
    std::int64_t room() const { return wordsLeft_; }

    void put(const std::uint8_t* word) {
        at_[0] = word[0];
        at_[1] = word[1];
        --wordsLeft_;
        if (--rowsLeft_ > 0) {
            at_ += rowStride_;
            return;
        }
        column_ += 2;
        at_ = column_;
        rowsLeft_ = height_;
    }

  private:
    std::uint8_t* column_;
    std::uint8_t* at_;
    std::size_t rowStride_;
    std::int32_t height_;
    std::int32_t rowsLeft_;
    std::int64_t wordsLeft_;
};

// The words after a VDAT's commands; a lone byte at the end belongs to no word.
class WordStream {
  public:
    WordStream(const std::uint8_t* data, std::uint32_t bytes) : at_(data), left_(bytes / 2) {}

    const std::uint8_t* next() {
        if (left_ == 0)
            return nullptr;
        --left_;
        const std::uint8_t* word = at_;
        at_ += 2;
        return word;
    }

  private:
    const std::uint8_t* at_;
    std::uint32_t left_;
};

// One plane from a VDAT's data: a 16-bit count of the bytes before the words (itself
// included), the commands, then the words. Command 0 copies a counted stretch of words, 1
// repeats one word a counted number of times, -n copies n words, n from 2 to 127 repeats one
// word n times; counts come from the word stream. Runs go on from the foot of one column to the
// head of the next; the plane ends as soon as it is full, cutting a run there and leaving any
// commands and words after it unread. A plane not filled by its chunk is damaged.
IdpResult expandPlane(const std::uint8_t* data, std::uint32_t size, ColumnWriter& out) {
    if (size < 2)
        return IDP_ERR_BAD_DATA;
    const std::uint32_t commandEnd = readBe16(data);
    if (commandEnd < 2 || commandEnd > size)
        return IDP_ERR_BAD_DATA; // the commands pass the chunk's end
    WordStream words(data + commandEnd, size - commandEnd);
    for (std::uint32_t i = 2; i < commandEnd && !out.full(); ++i) {
        const int command = static_cast<std::int8_t>(data[i]);
        const bool repeat = command >= 1;
        std::int64_t count = command < 0 ? -command : command;
        if (command == 0 || command == 1) {
            const std::uint8_t* counted = words.next();
            if (counted == nullptr)
                return IDP_ERR_BAD_DATA;
            count = readBe16(counted);
        }
        if (count > out.room())
            count = out.room();
        const std::uint8_t* word = repeat ? words.next() : nullptr;
        if (repeat && word == nullptr)
            return IDP_ERR_BAD_DATA;
        for (std::int64_t k = 0; k < count; ++k) {
            if (!repeat && (word = words.next()) == nullptr)
                return IDP_ERR_BAD_DATA;
            out.put(word);
        }
    }
    return out.full() ? IDP_OK : IDP_ERR_BAD_DATA;
}

class VerticalRuns final : public RowSource {
  public:
    VerticalRuns(InputWindow& window, const PictureHeader& header, const DecodePlan& plan)
        : window_(window), header_(header), plan_(plan),
          rowStride_(std::size_t(plan.planesRead) * std::size_t(plan.planeRowBytes)) {}

    // A BODY that passes the end of the file cannot give a single row (each needs every
    // plane whole), so no bitmap is allocated for it and the first row answers the short file.
    IdpResult start() override {
        const ChunkPlace& body = header_.pixelData;
        inFile_ = window_.inFile(body.offset, body.size);
        if (inFile_) {
            bitmap_.reset(new (std::nothrow) std::uint8_t[std::size_t(plan_.workBufferSize)]);
            if (bitmap_ == nullptr)
                return IDP_ERR_FAIL;
        }
        converter_.start(window_, header_, plan_);
        return IDP_OK;
    }

    IdpResult produceRow(std::int32_t row, std::uint8_t* destination) override {
        if (!expanded_) {
            const IdpResult answer = inFile_ ? expandBody() : IDP_ERR_READ;
            if (answer != IDP_OK)
                return answer;
            expanded_ = true;
        }
        return converter_.convert(bitmap_.get() + std::size_t(row) * rowStride_, row, destination);
    }

  private:
    // Walks the BODY's sub-chunks (each padded to an even length) and expands the VDATs of the
    // planes read, in turn; other sub-chunks are skipped, and the VDATs after them (a mask
    // plane's, deep alpha planes') are never read.
    IdpResult expandBody() {
        const std::int64_t words =
            std::int64_t(plan_.planeRowBytes / 2) * std::int64_t(header_.info.height);
        if (words == 0)
            return IDP_OK;
        const ChunkPlace& body = header_.pixelData;
        const std::uint64_t end = std::uint64_t(body.offset) + body.size;
        std::uint64_t at = body.offset;
        for (std::int32_t plane = 0; plane < plan_.planesRead;) {
            if (at > end || end - at < 8)
                return IDP_ERR_BAD_DATA; // the BODY ends before this plane's VDAT
            const std::uint8_t* head = window_.grant(at, 8);
            if (head == nullptr)
                return IDP_ERR_READ;
            const std::uint32_t size = readBe32(head + 4);
            const std::uint64_t dataStart = at + 8;
            if (size > end - dataStart)
                return IDP_ERR_BAD_DATA; // the VDAT passes the end of the BODY
            at = dataStart + storedLength(size);
            if (!isId(head, "VDAT"))
                continue;
            const std::uint8_t* data = window_.grant(dataStart, size);
            if (data == nullptr)
                return IDP_ERR_READ;
            ColumnWriter out(bitmap_.get() + std::size_t(plane) * std::size_t(plan_.planeRowBytes),
                             rowStride_, header_.info.height, words);
            const IdpResult expanded = expandPlane(data, size, out);
            if (expanded != IDP_OK)
                return expanded;
            ++plane;
        }
        return IDP_OK;
    }

    InputWindow& window_;
    const PictureHeader& header_;
    const DecodePlan& plan_;
    const std::size_t rowStride_; // bytes of one row of the bitmap: a row of each plane read
    std::unique_ptr<std::uint8_t[]> bitmap_;
    PlaneConverter converter_;
    bool inFile_ = false;
    bool expanded_ = false;
};

bool matches(const PictureHeader& header) {
    return header.type == GroupType::Ilbm && header.compression == 2 && !header.tiled;
}

// The fewest BODY bytes that can fill `planes` planes of `words` words: per plane a VDAT
// header and count, and commands at best 5 bytes for 65535 words (1, a count and the word),
// at least one command and its word.
std::int64_t fewestBodyBytes(std::int64_t planes, std::int64_t words) {
    if (words == 0)
        return 0;
    const std::int64_t commandBytes = (5 * words + 65534) / 65535;
    return planes * (8 + 2 + (commandBytes > 3 ? commandBytes : 3));
}

// The work buffer is the bitmap of the planes read, no bigger than the planes unpacked. A BODY
// too short to fill it is refused before anything is allocated.
IdpResult plan(const PictureHeader& header, DecodePlan& plan) {
    const std::int64_t planeRow = (std::int64_t(header.info.width) + 15) / 16 * 2;
    const IdpResult planned = planBitplanePicture(header, header.planes * planeRow, plan);
    if (planned != IDP_OK)
        return planned;
    const std::int64_t height = header.info.height;
    const std::int64_t bitmap = plan.planesRead * planeRow * height;
    if (bitmap > kLargestSize)
        return IDP_ERR_BAD_DATA;
    if (header.pixelData.size < fewestBodyBytes(plan.planesRead, planeRow / 2 * height))
        return IDP_ERR_BAD_DATA;
    plan.workBufferSize = std::int32_t(bitmap);
    return IDP_OK;
}

RowSource* create(InputWindow& window, const PictureHeader& header, const DecodePlan& plan) {
    return new (std::nothrow) VerticalRuns(window, header, plan);
}

} // namespace

extern const PixelKind kVerticalRuns{matches, plan, create};
