#include "iff/InputWindow.h"

bool InputWindow::requestFromHost(std::uint64_t end) {
    // An end beyond the file would have the host read, or the decoder trust, bytes outside its
    // buffer; such a request is refused without asking.
    if (end > source_.fileSize)
        return false;
    return source_.needBytes(source_.user, std::uint32_t(end), &available_) != 0;
}

bool InputWindow::skipTo(std::uint64_t offset) {
    if (offset >= source_.fileSize)
        return false;
    readPos_ = source_.data + offset;
    return true;
}
