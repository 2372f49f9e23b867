// ILBM compression 2, written by DeluxePaint on the Atari ST: the BODY holds one VDAT chunk per
// plane, plane 0 first, each run-length coding its plane down 16-pixel word columns, column
// after column. The first row walks the commands of each plane the rows show once, without
// placing a word, and keeps where each word column starts; from there every column goes on
// where it stopped, placing its next words into a few rows of planes that the rows convert.
// Nothing the size of the picture is held: a few bytes a column a plane and those rows.
#include <cstring>
#include <memory>
#include <new>

#include "decode/HeapArray.h"
#include "decode/RowSource.h"
#include "iff/ByteOrder.h"
#include "iff/ChunkCursor.h"
#include "kinds/PictureHeader.h"
#include "kinds/bitplanes/Bitplanes.h"
#include "kinds/bitplanes/PlaneAlpha.h"

namespace {

// Where one word column of a plane stands, as offsets into its VDAT's data: the next command,
// the word to place next and how many more words the current command places. A repeat's word
// stays (step 0), literal words move on (step 2); the word stream goes on after a repeat's
// word, or at the next literal word.
struct Column {
    std::uint32_t command;
    std::uint32_t word;
    std::uint16_t left;
    std::uint16_t step;
};

Result wordsRunOut(std::int32_t plane) {
    return {IDP_ERR_BAD_DATA, "the words of plane %d's VDAT run out", plane};
}

// The count (a 16-bit count of the bytes before the words, itself included), the commands and
// the words of one plane's VDAT. Command 0 copies a counted stretch of words, 1 repeats one
// word a counted number of times, -n copies n words, n from 2 to 127 repeats one word n times;
// counts come from the word stream. A lone byte at the end belongs to no word.
//
// Runs go on from the foot of one column to the head of the next; the plane ends as soon as it
// is full, cutting a run there and leaving any commands and words after it unread. A plane not
// filled by its chunk is damaged. The walk checks all that once, counting words without placing
// them, and keeps the state at the head of each of `columns` columns of `height` words.
Result walkPlane(const std::uint8_t* data, std::uint32_t size, std::int64_t height,
                 std::int64_t columns, Column* heads, std::int32_t plane) {
    if (size < 2)
        return {IDP_ERR_BAD_DATA, "the VDAT of plane %d holds no count", plane};
    const std::uint32_t commandEnd = readBe16(data);
    if (commandEnd < 2 || commandEnd > size)
        return {IDP_ERR_BAD_DATA, "the commands of plane %d's VDAT pass its end", plane};
    const std::int64_t total = height * columns;
    std::uint32_t stream = commandEnd;                 // the next word's offset
    std::uint32_t wordsLeft = (size - commandEnd) / 2; // words from there on
    std::int64_t placed = 0;                           // words the commands so far place
    std::int64_t nextHead = 0;                         // the next column head to keep
    for (std::uint32_t i = 2; i < commandEnd && placed < total; ++i) {
        const int command = static_cast<std::int8_t>(data[i]);
        const bool repeat = command >= 1;
        std::int64_t count = command < 0 ? -command : command;
        if (command == 0 || command == 1) {
            if (wordsLeft == 0)
                return wordsRunOut(plane);
            count = readBe16(data + stream);
            stream += 2;
            --wordsLeft;
        }
        if (count > total - placed)
            count = total - placed;
        if (repeat ? wordsLeft == 0 : wordsLeft < count)
            return wordsRunOut(plane);
        const std::uint32_t first = stream;
        const std::uint32_t taken = repeat ? 1 : std::uint32_t(count);
        stream += 2 * taken;
        wordsLeft -= taken;
        for (; nextHead < placed + count; nextHead += height) {
            const std::int64_t into = nextHead - placed;
            Column& head = heads[nextHead / height];
            head.command = i + 1;
            head.word = repeat ? first : first + std::uint32_t(2 * into);
            head.left = std::uint16_t(count - into);
            head.step = repeat ? 0 : 2;
        }
        placed += count;
    }
    if (placed != total)
        return {IDP_ERR_BAD_DATA, "plane %d's VDAT does not fill its %d words", plane,
                std::int32_t(total)};
    return kOk;
}

// Places the next `rows` words of each of `columns` columns of a plane walked by walkPlane
// down `out`, rows `stride` bytes apart. The walk found every command and word the columns
// reach, so nothing is checked here.
void takeRows(const std::uint8_t* data, Column* column, std::int32_t columns, std::int32_t rows,
              std::uint8_t* out, std::size_t stride) {
    for (std::int32_t c = 0; c < columns; ++c, ++column) {
        Column s = *column;
        std::uint8_t* at = out + 2 * std::size_t(c);
        for (std::int32_t need = rows; need > 0;) {
            while (s.left == 0) {
                const int command = static_cast<std::int8_t>(data[s.command++]);
                std::uint32_t stream = s.word + 2 - s.step;
                std::uint32_t count = std::uint32_t(command < 0 ? -command : command);
                if (command == 0 || command == 1) {
                    count = readBe16(data + stream);
                    stream += 2;
                }
                s.word = stream;
                s.left = std::uint16_t(count);
                s.step = command >= 1 ? 0 : 2;
            }
            const std::int32_t n = s.left < need ? s.left : need;
            const std::uint8_t* word = data + s.word;
            if (s.step == 0) {
                for (std::int32_t k = 0; k < n; ++k, at += stride)
                    std::memcpy(at, word, 2);
            } else {
                for (std::int32_t k = 0; k < n; ++k, at += stride, word += 2)
                    std::memcpy(at, word, 2);
                s.word += std::uint32_t(2 * n);
            }
            s.left = std::uint16_t(s.left - n);
            need -= n;
        }
        *column = s;
    }
}

// Rows of planes are taken a few at a time, so that each column's runs are placed in one go:
// up to 16 rows in no more than 256 KiB, a cache line more than a row of planes apart so that
// a column's words do not all fall in the same cache sets.
struct Batch {
    std::int64_t stride;
    std::int64_t rows;
};

Batch batchOf(std::int64_t rowBytes) {
    const std::int64_t stride = rowBytes + 64;
    const std::int64_t fit = std::int64_t(256 * 1024) / stride;
    return {stride, fit < 1 ? 1 : fit > 16 ? 16 : fit};
}

class VdatRows final : public RowSource {
  public:
    VdatRows(InputWindow& window, const PictureHeader& header, const DecodePlan& plan)
        : window_(window), header_(header), plan_(plan), columnCount_(plan.planeRowBytes / 2),
          batch_(batchOf(std::int64_t(plan.planesRead) * plan.planeRowBytes)) {}

    // A BODY that passes the end of the file cannot give a single row (each needs every
    // plane whole), so nothing is allocated for it and the first row answers the short file.
    Result start() override {
        const ChunkPlace& body = header_.pixelData;
        inFile_ = window_.inFile(body.offset, body.size);
        if (inFile_) {
            const std::size_t planes = std::size_t(plan_.planesRead);
            rows_ = allocateArray<std::uint8_t>(std::size_t(batch_.rows * batch_.stride));
            columns_ = allocateArray<Column>(planes * std::size_t(columnCount_));
            data_ = allocateArray<const std::uint8_t*>(planes);
            if (rows_ == nullptr || columns_ == nullptr || data_ == nullptr)
                return noMemoryFor(plan_.workBufferSize);
        }
        converter_.start(window_, header_, plan_);
        return kOk;
    }

    Result produceRow(std::int32_t row, std::uint8_t* destination) override {
        if (!walked_) {
            if (!inFile_)
                return {IDP_ERR_READ, "the BODY of %d bytes ends past the end of the file",
                        std::int32_t(header_.pixelData.size)};
            QV_TRY(walkBody());
            walked_ = true;
        }
        const std::int32_t inBatch = std::int32_t(row % batch_.rows);
        const std::int64_t batchStart = std::int64_t(row) - inBatch;
        if (batchStart != heldStart_) {
            if (batchStart != rowsTaken_ || row >= header_.info.height)
                return Result::inRow(IDP_ERR_FAIL,
                                     "row %d of %d comes out of order: only the rows held or the "
                                     "next ones can be had");
            takeBatch();
            heldStart_ = batchStart;
        }
        return converter_.convert(rows_.get() + std::size_t(inBatch) * std::size_t(batch_.stride),
                                  row, destination);
    }

    // Only the planes the colours read are walked: alpha from the transparent colour alone.
    Result rowAlpha(std::uint8_t* alpha) override {
        return converter_.rowAlpha(alpha, plan_.planesRead);
    }

  private:
    // Places the next batch of rows of every plane read. Each batch is taken once, so no column
    // is moved past the words its walk counted, however often a row is asked for.
    void takeBatch() {
        const std::int64_t rowsLeft = header_.info.height - rowsTaken_;
        const std::int32_t rows = std::int32_t(rowsLeft < batch_.rows ? rowsLeft : batch_.rows);
        for (std::int32_t plane = 0; plane < plan_.planesRead; ++plane)
            takeRows(data_[plane], columns_.get() + std::size_t(plane) * std::size_t(columnCount_),
                     columnCount_, rows,
                     rows_.get() + std::size_t(plane) * std::size_t(plan_.planeRowBytes),
                     std::size_t(batch_.stride));
        rowsTaken_ += rows;
    }

    // Walks the BODY's sub-chunks (each padded to an even length) and the VDATs of the planes
    // read, in turn; other sub-chunks are skipped, and the VDATs after them (a mask plane's,
    // deep alpha planes') are never read. The bytes granted stay valid for the later rows.
    Result walkBody() {
        const std::int64_t height = header_.info.height;
        if (std::int64_t(columnCount_) * height == 0)
            return kOk;
        const ChunkPlace& body = header_.pixelData;
        ChunkCursor children(window_, body.offset, std::uint64_t(body.offset) + body.size);
        for (std::int32_t plane = 0; plane < plan_.planesRead;) {
            if (!children.headerFits())
                return {IDP_ERR_BAD_DATA, "the BODY ends before the VDAT of plane %d", plane};
            ChildChunk child;
            if (!children.next(child))
                return {IDP_ERR_READ, "the file ends before the VDAT of plane %d", plane};
            if (!children.holds(child))
                return {IDP_ERR_BAD_DATA, "the VDAT of plane %d passes the end of the BODY", plane};
            if (!child.is("VDAT"))
                continue;
            const std::uint32_t size = child.size;
            const std::uint8_t* data = window_.grant(child.dataStart, size);
            if (data == nullptr)
                return {IDP_ERR_READ, "the file ends in the VDAT of plane %d", plane};
            QV_TRY(walkPlane(data, size, height, columnCount_,
                             columns_.get() + std::size_t(plane) * std::size_t(columnCount_),
                             plane));
            data_[plane] = data;
            ++plane;
        }
        return kOk;
    }

    InputWindow& window_;
    const PictureHeader& header_;
    const DecodePlan& plan_;
    const std::int32_t columnCount_; // word columns of each plane
    const Batch batch_;
    HeapArray<std::uint8_t> rows_;        // a batch of rows of the planes read
    HeapArray<Column> columns_;           // where each column of each plane stands
    HeapArray<const std::uint8_t*> data_; // each plane's VDAT data
    PlaneConverter converter_;
    std::int64_t rowsTaken_ = 0;  // rows every column has placed
    std::int64_t heldStart_ = -1; // the first row of the batch in rows_, -1 before the first
    bool inFile_ = false;
    bool walked_ = false;
};

bool matches(const PictureHeader& header) {
    return header.type == GroupType::Ilbm && header.bitmap.compression == 2;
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

// The work buffers: a batch of rows of the planes read, each plane's column states and its
// data's place. A BODY too short to fill the planes is refused before anything is allocated.
Result plan(const PictureHeader& header, DecodePlan& plan) {
    const std::int64_t planeRow = bitplaneRowBytes(header.info.width);
    QV_TRY(planBitplanePicture(header, header.bitmap.planes * planeRow, plan));
    const std::int64_t height = header.info.height;
    const std::int64_t planes = plan.planesRead;
    const Batch batch = batchOf(planes * planeRow);
    const std::int64_t work =
        batch.rows * batch.stride + planes * (planeRow / 2 * std::int64_t(sizeof(Column)) +
                                              std::int64_t(sizeof(const std::uint8_t*)));
    if (work > kLargestSize)
        return {IDP_ERR_BAD_DATA, "the rows of %d planes of %d pixels are too large",
                std::int32_t(planes), header.info.width};
    const std::int64_t fewest = fewestBodyBytes(planes, planeRow / 2 * height);
    if (header.pixelData.size < fewest)
        return {IDP_ERR_BAD_DATA, "a BODY of %d bytes cannot fill %d planes of VDAT",
                std::int32_t(header.pixelData.size), std::int32_t(planes)};
    plan.workBufferSize = std::int32_t(work);
    plan.leastInputBytes = fewest;
    plan.alphaKind = bitplaneAlphaKind(header, plan, plan.planesRead);
    return kOk;
}

RowSource* create(InputWindow& window, const PictureHeader& header, const DecodePlan& plan) {
    return new (std::nothrow) VdatRows(window, header, plan);
}

} // namespace

extern const PixelKind kVdatRows{matches, plan, create};
