#include "decode/StoredRows.h"

#include <cstring>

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
    const std::int32_t total = rowBytes;
    std::int32_t produced = 0;
    // Bytes of a run that land at or after `keep` are counted but not written.
    const auto put = [&](const std::uint8_t* from, int fill, std::int32_t count) {
        const std::int32_t room = keep - produced;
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
        if (!window.ensureAvailable(1))
            return IDP_ERR_READ;
        const int control = static_cast<std::int8_t>(*window.readPos);
        window.advance(1);
        if (control >= 0) {
            const std::int32_t count = control + 1;
            if (count > total - produced)
                return IDP_ERR_BAD_DATA;
            if (!window.ensureAvailable(std::uint32_t(count)))
                return IDP_ERR_READ;
            put(window.readPos, 0, count);
            window.advance(std::uint32_t(count));
        } else if (control != -128) {
            if (!window.ensureAvailable(1))
                return IDP_ERR_READ;
            const int fill = *window.readPos;
            window.advance(1);
            const std::int32_t count = 1 - control;
            put(nullptr, fill, count < total - produced ? count : total - produced);
        }
    }
    return IDP_OK;
}
