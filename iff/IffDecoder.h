// The IFF decoder behind every handle: its state, the input window onto the host's buffer,
// the header walk and the page-decoding operations.
#pragma once

#include <cstddef>
#include <cstdint>

#include "plugin/ImageDecoder.h"

enum class SeekOrigin : std::int32_t { FromStart = 0, FromCurrent = 1, FromEnd = 2 };

class IffDecoder final : public ImageDecoder {
  public:
    explicit IffDecoder(const StreamSource& host);
    ~IffDecoder() override;
    IffDecoder(const IffDecoder&) = delete;
    IffDecoder& operator=(const IffDecoder&) = delete;

    IdpResult GetImageInfo(ImageInfo* info) override;
    IdpResult GetPageInfo(std::int32_t page, PageInfo* info) override;
    IdpResult PageDecode(const DecodeParams* params, PageBitmap* bitmap) override;
    IdpResult PageDecodeStart(std::uintptr_t hostArg, DecodeStartInfo* info) override;
    IdpResult PageDecodeStep(RowBand* band) override;
    IdpResult PageDecodeStop() override;

    // Makes `count` bytes at the read position valid, asking the host only for bytes beyond
    // those it has already declared valid.
    bool ensureAvailable(std::uint32_t count) {
        const std::uint64_t end = std::uint64_t(readOffset()) + count;
        return (end <= available && end <= source.fileSize) || requestFromHost(end);
    }
    bool seek(std::int32_t offset, SeekOrigin origin);
    std::uint32_t readOffset() const { return std::uint32_t(readPos - source.data); }

    IdpResult readHeader();
    IdpResult prepareDecode();
    IdpResult buildPalette(std::uint8_t* entries) const;
    IdpResult decodeRow(std::uint8_t* destination);
    // Expands one stored row into `target`, keeping its first `keep` bytes and dropping the rest.
    IdpResult expandByteRun1(std::uint8_t* target, std::int32_t keep);
    IdpResult convertHamRow(std::uint8_t* destination);

    // The decoder's state, in the documented order; the fields after `viewMode` are
    // bookkeeping of this implementation.
    StreamSource source;
    const std::uint8_t* readPos;
    std::uint32_t available = 0;
    PageInfo header{};
    PageInfo output{};
    std::int32_t headerRead = 0;
    std::int32_t bodyPlanes = 0;
    std::int32_t planeRowBytes = 0;
    std::int32_t bodyRowBytes = 0;
    std::int32_t rowBufferSize = 0;
    std::int32_t nextRow = 0;
    std::int32_t cmapCount = 0;
    std::int32_t paletteCount = 0;
    const std::uint8_t* cmapData = nullptr;
    std::uint8_t* rowBuffer = nullptr;
    std::uint8_t* planeBuffer = nullptr;
    std::int32_t isChunky = 0;
    std::int32_t hamMode = 0;
    std::int32_t isCompressed = 0;
    std::uint32_t viewMode = 0;

    std::uint32_t pixelDataOffset = 0; // where the walk found the pixel data; decodes rewind here
    std::int32_t maskPlane = 0;        // 1 when a mask plane follows the colour planes
    std::int32_t sawTbhd = 0;          // a TBHD chunk described the picture
    std::int32_t stepsReady = 0;       // a row-by-row decode is under way
    std::int32_t storedRowBytes = 0;   // bytes of one stored row as it lies in the file
    std::int32_t pixelRowBytes = 0;    // bytes decodeRow writes at its destination
    std::int32_t stride = 0;           // bytes of one DIB row
    std::int32_t blockBytes = 0;       // size of the page bitmap's memory block
    std::uint32_t hamColours[64] = {}; // colour-map entries reachable by HAM, 0x00RRGGBB

  private:
    bool requestFromHost(std::uint64_t end);
    bool skipTo(std::uint64_t offset);
    IdpResult readBmhd(std::uint32_t size, std::uint32_t dataStart);
    IdpResult readTbhd(std::uint32_t size, std::uint32_t dataStart);
    IdpResult readCmap(std::uint32_t size, std::uint32_t dataStart);
    IdpResult readCamg(std::uint32_t size, std::uint32_t dataStart);
    IdpResult checkDecodable() const;
    IdpResult computeGeometry();
    IdpResult allocateBuffers(std::int32_t planeBufferSize);
    void releaseBuffers();
    IdpResult readStoredRow(std::uint8_t* target, std::int32_t keep);
};
