#include "iff/InputWindow.h"

bool InputWindow::requestFromHost(std::uint64_t end) {
    // An end beyond the file would have the host read, or the decoder trust, bytes outside its
    // buffer; such a request is refused without asking.
    if (end > source.fileSize)
        return false;
    return source.needBytes(source.user, std::uint32_t(end), &available) != 0;
}

bool InputWindow::seek(std::int32_t offset, SeekOrigin origin) {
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
    if (target < 0 || target >= std::int64_t(source.fileSize))
        return false;
    readPos = source.data + target;
    return true;
}

bool InputWindow::skipTo(std::uint64_t offset) {
    if (offset >= source.fileSize)
        return false;
    readPos = source.data + offset;
    return true;
}
