// Opens a file over a native host and pulls its rows through IDP_PageDecodeStart/Step, for the
// tests of one kind that look at rows, answers and the host's requests.
#pragma once

#include <cstdint>
#include <vector>

#include "quorvane/Exports.h"
#include "support/NativeHost.h"

namespace steps {

using Bytes = std::vector<std::uint8_t>;

struct Decoded {
    IdpResult open = IDP_ERR_FAIL;
    IdpResult start = IDP_ERR_FAIL;
    IdpResult last = IDP_OK;            // the step that stopped, or IDP_OK after every row
    std::vector<Bytes> rows;            // the rows decoded before it, each `stride` bytes
    std::vector<std::uint32_t> granted; // the host's grant after each step
    std::size_t startCalls = 0;         // the host's calls made by the open and the start

    // The first failure of the start or of a step.
    IdpResult answer() const { return start != IDP_OK ? start : last; }
};

// Steps until the first failure; `stride` is the DIB row the rows are cut to.
inline Decoded decode(NativeHost& host, std::size_t stride) {
    Decoded out;
    ImageHandle handle = nullptr;
    out.open = IDP_OpenImage(&host.source, &handle);
    if (out.open != IDP_OK)
        return out;
    DecodeStartInfo info{};
    out.start = IDP_PageDecodeStart(handle, 0, &info);
    out.startCalls = host.calls.size();
    for (std::int32_t row = 0; out.start == IDP_OK && row < info.height; ++row) {
        RowBand band{};
        out.last = IDP_PageDecodeStep(handle, &band);
        out.granted.push_back(host.granted);
        if (out.last != IDP_OK)
            break;
        out.rows.emplace_back(band.rowPixels, band.rowPixels + stride);
    }
    IDP_CloseImage(handle);
    return out;
}

inline Decoded decode(const Bytes& file, std::size_t stride,
                      NativeHost::Delivery delivery = NativeHost::Delivery::WholeFile) {
    NativeHost host(file, delivery);
    return decode(host, stride);
}

} // namespace steps
