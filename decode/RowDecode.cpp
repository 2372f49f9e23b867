// Row decoding: one stored row from the pixel data, expanded and converted into DIB layout.
#include <cstring>

#include "decode/PixelKernels.h"
#include "iff/IffDecoder.h"

// Reads the next stored row and writes it to `destination`, either straight there or by way of
// `planeBuffer` and a conversion. `readStoredRow` takes the row from `readPos`, unpacking it if
// compressed, and stores only its first `keep` bytes. `nextRow` advances only once a row has
// succeeded, here or in `convertHamRow`.
IdpResult IffDecoder::decodeRow(std::uint8_t* destination) {
    const bool direct = output.bitsPerSample == 1 || (isChunky != 0 && hamMode == 0);
    if (direct) {
        // Only the pixel bytes reach the destination; the rest of the stored row (a mask
        // plane, a chunky row's pad byte) is consumed but must not touch the row before it.
        const IdpResult read = readStoredRow(destination, pixelRowBytes);
        if (read != IDP_OK)
            return read;
        ++nextRow;
        return IDP_OK;
    }

    // A chunky row gets this far only with HAM, at one byte a pixel.
    const std::int32_t keep = isChunky != 0 ? header.width : bodyRowBytes;
    const IdpResult read = readStoredRow(planeBuffer, keep);
    if (read != IDP_OK)
        return read;
    if (hamMode != 0)
        return convertHamRow(destination);
    if (output.samplesPerPixel == 1)
        mergeIndexedRow(planeBuffer, std::size_t(planeRowBytes),
                        header.bitsPerSample * header.samplesPerPixel, header.width, destination);
    else
        mergeTrueColourRow(planeBuffer, std::size_t(planeRowBytes), header.width, destination);
    ++nextRow;
    return IDP_OK;
}

// Both branches consume the whole stored row, whatever `keep` is, so that `readPos` ends at the
// next row.
IdpResult IffDecoder::readStoredRow(std::uint8_t* target, std::int32_t keep) {
    if (isCompressed != 0)
        return expandByteRun1(target, keep);
    if (!ensureAvailable(std::uint32_t(storedRowBytes)))
        return IDP_ERR_READ;
    std::memcpy(target, readPos, std::size_t(keep));
    readPos += storedRowBytes;
    return IDP_OK;
}

IdpResult IffDecoder::expandByteRun1(std::uint8_t* target, std::int32_t keep) {
    const std::int32_t total = storedRowBytes;
    std::int32_t produced = 0;
    // Bytes of a run that land at or after `keep` are counted but not written.
    const auto put = [&](const std::uint8_t* from, int fill, std::int32_t count) {
        const std::int32_t room = keep - produced;
        // `room` goes negative once output has passed `keep`. With `keep` 10 and 8 produced, a run
        // of 5 writes 2 bytes and counts 5; the next run has room -3 and writes none.
        const std::int32_t written = count < room ? count : (room > 0 ? room : 0);
        if (written > 0) {
            if (from != nullptr)
                std::memcpy(target + produced, from, std::size_t(written));
            else
                std::memset(target + produced, fill, std::size_t(written));
        }
        produced += count;
    };
    while (produced < total) {
        if (!ensureAvailable(1))
            return IDP_ERR_READ;
        const int control = static_cast<std::int8_t>(*readPos++);
        if (control >= 0) {
            const std::int32_t count = control + 1;
            // A literal running past the row is an error, whereas a repeat is cut to fit.
            if (count > total - produced)
                return IDP_ERR_BAD_DATA;
            if (!ensureAvailable(std::uint32_t(count)))
                return IDP_ERR_READ;
            put(readPos, 0, count);
            // -128 is a no-op: no data byte follows and nothing is produced.
            readPos += count;
        } else if (control != -128) {
            if (!ensureAvailable(1))
                return IDP_ERR_READ;
            const int fill = *readPos++;
            const std::int32_t count = 1 - control;
            // With 2 bytes left, control -4 asks for 5 and gets 2, so `produced` never exceeds
            // `total`.
            put(nullptr, fill, count < total - produced ? count : total - produced);
        }
    }
    return IDP_OK;
}

IdpResult IffDecoder::convertHamRow(std::uint8_t* destination) {
    // Data bits per pixel, apart from HAM's two control bits.
    const int dataPlanes = hamMode == 1 ? 4 : 6;
    if (isChunky != 0)
        convertHamChunkyRow(planeBuffer, dataPlanes, header.width, hamColours, destination);
    else
        convertHamPlanarRow(planeBuffer, std::size_t(planeRowBytes), dataPlanes, header.width,
                            hamColours, destination);
    // `decodeRow` returns this result directly, so the row is counted here.
    ++nextRow;
    return IDP_OK;
}
