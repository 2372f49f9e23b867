#include "iffconvert/Convert.h"

#include <algorithm>
#include <new>
#include <optional>
#include <thread>

#include "common/ChunkSummary.h"
#include "common/PixelShape.h"
#include "common/Platform.h"
#include "common/Results.h"
#include "iffconvert/Encode.h"
#include "iffconvert/Lasso.h"
#include "iffconvert/PngChunks.h"

namespace convert {

namespace {

Converted failure(std::string message) { return {Fate::Failed, std::move(message)}; }

// The page decoded, whole or row by row; pictures with alpha row by row, as only that way
// gives their alpha. Either stops at an interrupt.
host::Outcome decode(const host::OpenedPicture& picture, const host::Facts& facts, host::Page& page,
                     Batch& batch, std::size_t slot) {
    const bool rows = batch.options.rows || picture.alphaKind() != IDP_ALPHA_NONE;
    const std::int32_t height = facts.height > 0 ? facts.height : 1;
    if (rows)
        return picture.decodeRows(
            page,
            [&](std::int32_t done) {
                batch.bar.advance(slot, double(done) / height);
                return !host::interrupted();
            },
            true);
    return picture.decodePage(page, [&](std::int32_t done, std::int32_t total) {
        batch.bar.advance(slot, double(done - 1) / (total > 0 ? total : 1));
        return !host::interrupted();
    });
}

// The page a PNG shows, in `owned` when it is not `decoded`: the lasso's, then with square
// pixels if asked; `transparent` is what is left for tRNS.
std::string shownPage(const host::Page& decoded, const host::IffSummary& summary, Batch& batch,
                      host::PixelShape& shape, std::optional<std::uint32_t>& transparent,
                      host::Page& owned, const host::Page*& page) {
    page = &decoded;
    if (batch.format == Format::Png && transparent && host::lassoMasking(summary)) {
        if (std::optional<Lassoed> lassoed = withLasso(decoded, *transparent)) {
            owned = std::move(lassoed->page);
            page = &owned;
            transparent = lassoed->transparent;
        }
    }
    if (!batch.options.squarePixels || shape.square())
        return {};
    host::Page squared;
    if (std::string problem = squarePixels(*page, shape, squared); !problem.empty())
        return problem;
    owned = std::move(squared);
    page = &owned;
    if (shape.dpi)
        shape.dpi->x = shape.dpi->y = std::max(shape.dpi->x, shape.dpi->y);
    shape.aspect = {1, 1};
    return {};
}

// The cores shared among the pictures converted at once.
PngSettings pngSettings(const Batch& batch) {
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    return {batch.options.compression, std::max(1u, cores / batch.options.threads),
            host::interrupted};
}

// The file's bytes: a BMP, or a PNG with the picture's shape, transparency and metadata.
std::string encode(const host::Page& decoded, const host::IffSummary& summary, Batch& batch,
                   std::vector<std::uint8_t>& encoded) {
    host::PixelShape shape = host::pixelShape(summary);
    std::optional<std::uint32_t> transparent = host::transparentIndex(summary);
    host::Page owned;
    const host::Page* page = nullptr;
    if (std::string problem = shownPage(decoded, summary, batch, shape, transparent, owned, page);
        !problem.empty() || host::interrupted())
        return problem;
    if (batch.format == Format::Bmp) {
        encoded = bmpFile(*page);
        return {};
    }
    const PngPicture png = pngPicture(*page, transparent);
    std::string problem;
    if (host::interrupted())
        return {};
    if (!encodePng(png, describingChunks(host::physicalPixels(shape), summary.metadata),
                   pngSettings(batch), encoded, problem))
        return "cannot make the PNG file: " + problem;
    return {};
}

Converted write(const Job& job, const std::vector<std::uint8_t>& encoded, Batch& batch) {
    std::string problem;
    const std::string folder = host::folderPart(job.output);
    if (batch.makesFolders && !folder.empty()) {
        const std::lock_guard<std::mutex> lock(batch.folders);
        if (host::pathKind(folder) == host::PathKind::Missing &&
            !host::makeFolders(folder, problem))
            return failure("cannot make the folder " + folder + ": " + problem);
    }
    if (host::replaceFile(job.output, encoded, problem, batch.options.noClobber))
        return {Fate::Written, {}};
    if (problem == host::kExists)
        return {Fate::Skipped, job.output + " exists"};
    return failure("cannot write " + job.output + ": " + problem);
}

Converted convertRead(const Job& job, Batch& batch, std::size_t slot) {
    std::vector<std::uint8_t> bytes;
    std::string problem;
    if (!host::readWholeFile(job.picture, bytes, problem))
        return failure("cannot read it: " + problem);
    const host::IffSummary summary = host::summarize(bytes.data(), bytes.size());
    host::Download file(std::move(bytes), batch.options.feed);
    const host::OpenedPicture picture(batch.plugIn, file);
    if (picture.openAnswer() != IDP_OK)
        return failure(host::openFailure(picture.openAnswer(), summary));
    host::Facts facts;
    if (const std::int32_t answer = picture.describe(facts); answer != IDP_OK)
        return failure(host::decodeFailure(answer));

    host::Page page;
    const host::Outcome outcome = decode(picture, facts, page, batch, slot);
    if (host::interrupted())
        return {Fate::Interrupted, {}};
    std::string damage;
    if (!outcome.ok()) {
        damage = outcome.message() + (summary.problem.empty() ? "" : "; " + summary.problem);
        if (!batch.options.partial || page.rowsDecoded == 0)
            return failure(damage);
        damage += "; the " + std::to_string(page.rowsDecoded) + " rows before it are written";
    }
    std::vector<std::uint8_t> encoded;
    if (problem = encode(page, summary, batch, encoded); !problem.empty())
        return failure(problem);
    if (host::interrupted())
        return {Fate::Interrupted, {}};
    Converted written = write(job, encoded, batch);
    if (written.fate == Fate::Written)
        written.message = damage;
    return written;
}

} // namespace

Converted convertPicture(const Job& job, Batch& batch, std::size_t slot) {
    if (!job.refusal.empty())
        return failure(job.refusal);
    if (batch.options.noClobber && host::pathKind(job.output) != host::PathKind::Missing)
        return {Fate::Skipped, job.output + " exists"};
    try {
        return convertRead(job, batch, slot);
    } catch (const std::bad_alloc&) {
        return failure("not enough memory to convert it");
    }
}

Description describePicture(const host::LoadedPlugIn& plugIn, const std::string& path,
                            std::uint32_t feed) {
    Description d;
    d.file = path;
    std::vector<std::uint8_t> bytes;
    std::string problem;
    if (!host::readWholeFile(path, bytes, problem)) {
        d.failure = "cannot read it: " + problem;
        return d;
    }
    d.read = true;
    d.summary = host::summarize(bytes.data(), bytes.size());
    host::Download file(std::move(bytes), feed);
    const host::OpenedPicture picture(plugIn, file);
    d.answer = picture.openAnswer();
    if (d.answer == IDP_OK)
        d.answer = picture.describe(d.facts);
    d.opened = d.answer == IDP_OK;
    if (d.opened)
        d.alphaKind = picture.alphaKind();
    if (!d.opened)
        d.failure = picture.openAnswer() != IDP_OK ? host::openFailure(d.answer, d.summary)
                                                   : host::decodeFailure(d.answer);
    return d;
}

} // namespace convert
