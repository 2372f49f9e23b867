/*
 * Moves the decoder's read position through the host's buffer and answers queries about the
 * picture. Moving only sets readPos; bytes there may be read once ensureAvailable has succeeded,
 * which calls requestFromHost when needed. GetImageInfo runs the header walk on demand, while
 * GetPageInfo copies header as it stands.
 */
#include "iff/IffDecoder.h"

#include <cstring>

IffDecoder::IffDecoder(const StreamSource& host) : source(host), readPos(host.data) {}

IffDecoder::~IffDecoder() { releaseBuffers(); }

bool IffDecoder::requestFromHost(std::uint64_t end) {
    // An end beyond the file would have the host read, or the decoder trust, bytes outside its
    // buffer; such a request is refused without asking.
    if (end > source.fileSize)
        return false;
    // The cast loses nothing, because end is at most the 32-bit fileSize.
    return source.needBytes(source.user, std::uint32_t(end), &available) != 0;
}

bool IffDecoder::seek(std::int32_t offset, SeekOrigin origin) {
    std::int64_t target;
    switch (origin) {
    case SeekOrigin::FromStart:
        target = offset;
        break;
    case SeekOrigin::FromCurrent:
        target = std::int64_t(readOffset()) + offset;
        break;
    case SeekOrigin::FromEnd:
        target = std::int64_t(source.fileSize) + offset;
        break;
    default:
        return false;
    }
    // The end itself is refused: in a 100-byte file, FromEnd with -1 gives 99, with 0 fails and
    // leaves readPos unchanged.
    if (target < 0 || target >= std::int64_t(source.fileSize))
        return false;
    readPos = source.data + target;
    return true;
}

bool IffDecoder::skipTo(std::uint64_t offset) {
    if (offset >= source.fileSize)
        return false;
    readPos = source.data + offset;
    return true;
}

IdpResult IffDecoder::GetImageInfo(ImageInfo* info) {
    if (headerRead == 0) {
        const IdpResult walked = readHeader();
        if (walked != IDP_OK)
            return walked;
        // Set only after success, so a failed walk is tried again on the next call.
        headerRead = 1;
    }
    info->reserved0 = 0;
    info->formatTag = 0x00464649;
    info->width = header.width;
    info->height = header.height;
    info->bitsPerSample = header.bitsPerSample;
    info->samplesPerPixel = header.samplesPerPixel;
    info->pageCount = 1;
    return IDP_OK;
}

IdpResult IffDecoder::GetPageInfo(std::int32_t page, PageInfo* info) {
    if (page != 0)
        return IDP_ERR_NO_PAGE;
    std::memcpy(info, &header, sizeof header);
    return IDP_OK;
}
