/*
 * Drives the plug-in through the functions in calls and turns its answers into Outcome values and
 * filled pages. LoadedPlugIn owns the library and must have loaded it before its other methods or
 * an OpenedPicture use it. OpenedPicture keeps a reference to that library, so it must not outlive
 * the LoadedPlugIn, and holds the handle that its calls pass on. A page arrives either as one
 * block through a callback or row by row between startRows and stopRows.
 */
#include "common/LoadedPlugIn.h"

#include <algorithm>
#include <cstring>

#include "common/PlugInCalls.h"
#include "common/Results.h"

namespace host {

std::string colourKindName(std::int32_t kind) {
    switch (kind) {
    case 1:
        return "RGB";
    case 4:
        return "indexed";
    case 0:
        return "RGB";
    default:
        return "unspecified";
    }
}

// Splits a run of NUL-terminated strings that ends at an empty one: "IFF", NUL, "LBM", NUL, NUL
// gives two entries, with `at` going 0, 4, 8. A null list gives none, and at most kMaxExtensions
// are taken.
std::vector<std::string> extensionList(const char* list, std::size_t limit) {
    std::vector<std::string> extensions;
    std::size_t at = 0;
    while (list != nullptr && at < limit && list[at] != '\0' &&
           extensions.size() < kMaxExtensions) {
        // The search stops at the limit, so a last string without a terminator is cut there; `at`
        // then passes the limit and ends the loop.
        const std::size_t length = strnlen(list + at, limit - at);
        extensions.emplace_back(list + at, length);
        at += length + 1;
    }
    return extensions;
}

std::string Outcome::message() const {
    return problem.empty() ? decodeFailure(code, reason) : problem;
}

LoadedPlugIn::LoadedPlugIn() = default;
LoadedPlugIn::~LoadedPlugIn() = default;

bool LoadedPlugIn::load(std::string& problem) {
    // The new library is loaded before reset releases one held earlier; a null result leaves
    // library_ empty.
    library_.reset(calls::load(problem));
    return library_ != nullptr;
}

std::string LoadedPlugIn::name() const { return calls::name(*library_); }

std::string LoadedPlugIn::identity() const {
    // An empty path is how a built-in core is told from a DLL.
    const std::string path = calls::path(*library_);
    if (path.empty())
        return "the Quorvane core, built in";
    const std::string version = calls::version(*library_);
    return "Quorvane.dll " + (version.empty() ? "(no version)" : version) + ", " + path;
}

std::vector<FormatDescription> LoadedPlugIn::formats() const { return calls::formats(*library_); }

void LoadedPlugIn::showAbout(void* window) const { calls::showAbout(*library_, window); }

OpenedPicture::OpenedPicture(const LoadedPlugIn& plugIn, Download& file)
    : library_(plugIn.library()) {
    openAnswer_ = calls::open(library_, file, handle_);
    // A failed open leaves no picture to ask about, so handle 0 stands in for it.
    if (openAnswer_ != IDP_OK)
        openReason_ = calls::failureReason(library_, 0);
}

OpenedPicture::~OpenedPicture() {
    // A failed open has nothing to close.
    if (openAnswer_ == IDP_OK)
        calls::close(library_, handle_);
}

std::int32_t OpenedPicture::describe(Facts& facts) const {
    return calls::describe(library_, handle_, facts);
}

Outcome OpenedPicture::decodePage(Page& page, const PageProgress& progress) const {
    // The last progress call names the row being decoded when the decode stopped.
    std::int32_t reached = 0;
    // Notes the row before asking the caller, so a cancelled decode still knows where it stopped.
    // Without a progress function the decode runs on.
    const PageProgress watch = [&](std::int32_t done, std::int32_t total) {
        reached = done;
        return !progress || progress(done, total);
    };
    Outcome outcome;
    bool adopted = false;
    // The page takes its copy of the block inside the callback, before the decode's answer is
    // known, so a failed decode can still leave rows behind.
    outcome.code = calls::decodePage(library_, handle_, watch,
                                     [&](const std::uint8_t* dib, std::uint64_t size) {
                                         outcome.problem = page.adopt(dib, size);
                                         adopted = outcome.problem.empty();
                                     });
    // Catches an answer of IDP_OK for which the callback never ran; a block that adopt refused
    // already has its problem set.
    if (outcome.code == IDP_OK && !adopted && outcome.problem.empty())
        outcome.problem = "the plug-in answered without handing over a bitmap";
    if (outcome.code != IDP_OK) {
        // Progress counts the row about to be decoded, so a stop at 5 leaves 4 finished rows. With
        // no progress call, 0 - 1 is clamped to 0. This replaces the full height that adopt
        // recorded.
        page.rowsDecoded = adopted ? std::clamp(reached - 1, 0, page.height()) : 0;
        outcome.problem.clear(); // the plug-in's own answer says more
        outcome.reason = failureReason();
    }
    return outcome;
}

std::int32_t OpenedPicture::alphaKind() const { return calls::alphaKind(library_, handle_); }

std::string OpenedPicture::failureReason() const {
    return openAnswer_ != IDP_OK ? openReason_ : calls::failureReason(library_, handle_);
}

std::int32_t OpenedPicture::frameCount(std::int32_t& frames) const {
    return calls::frameCount(library_, handle_, frames);
}

std::int32_t OpenedPicture::selectFrame(std::int32_t frame) const {
    return calls::selectFrame(library_, handle_, frame);
}

std::int32_t OpenedPicture::frameLoop(std::int32_t& frames) const {
    return calls::frameLoop(library_, handle_, frames);
}

std::int32_t OpenedPicture::frameDelay(std::int32_t frame, std::int32_t& milliseconds) const {
    return calls::frameDelay(library_, handle_, frame, milliseconds);
}

Outcome OpenedPicture::decodeRows(Page& page, const RowArrived& arrived, bool withAlpha) const {
    Outcome outcome;
    RowsStart start;
    // A failed start returns without stopRows; once it has succeeded, every path below runs
    // through stopRows, even when the geometry is refused.
    outcome.code = calls::startRows(library_, handle_, start);
    if (outcome.code != IDP_OK) {
        outcome.reason = failureReason();
        return outcome;
    }
    // Must come before allocate, which relies on checked geometry.
    outcome.problem =
        Page::checkGeometry(start.width, start.height, start.bitsPerPixel, start.colours);
    if (outcome.problem.empty()) {
        // As in a whole page: a colour table only for indexed pixels.
        const bool indexed = start.bitsPerPixel <= 8;
        page.allocate(start.width, start.height, start.bitsPerPixel, start.colours,
                      indexed ? start.palette : nullptr);
        const std::int32_t alpha = withAlpha ? alphaKind() : IDP_ALPHA_NONE;
        if (alpha != IDP_ALPHA_NONE)
            page.allocateAlpha(alpha);
        for (std::int32_t y = 0; y < page.height(); ++y) {
            const std::uint8_t* pixels = nullptr;
            outcome.code = calls::stepRow(library_, handle_, pixels);
            if (outcome.code != IDP_OK)
                break;
            if (pixels == nullptr) {
                outcome.problem = "the plug-in handed over no row";
                break;
            }
            // Rows come top first, while page.row(y) finds their place in the bottom-up DIB. The
            // plug-in's row must hold a full stride, padding included.
            std::copy(pixels, pixels + page.stride(), page.row(y));
            if (page.hasAlpha()) {
                outcome.code = calls::rowAlpha(library_, handle_, page.alphaRow(y), page.width());
                if (outcome.code != IDP_OK)
                    break;
            }
            // Counted only once both pixels and alpha are in, and before the caller is told: if
            // `arrived` returns false at row 3, the page still reports 3 rows.
            page.rowsDecoded = y + 1;
            if (arrived && !arrived(y + 1)) {
                outcome.code = IDP_ERR_ABORTED;
                break;
            }
        }
    }
    // Read before stopRows makes another call on the picture. An abort carries no reason of its
    // own, its code being enough.
    if (outcome.code != IDP_OK && outcome.code != IDP_ERR_ABORTED)
        outcome.reason = failureReason();
    calls::stopRows(library_, handle_);
    return outcome;
}

} // namespace host
