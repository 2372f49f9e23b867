/*
 * Converts one picture from reading to writing, and gathers the facts about a picture for a
 * description. convertPicture turns away refused or kept outputs, then convertRead reads the
 * bytes, opens them through the plug-in and picks one of four routes: colour cycling, a file for
 * each frame, an animated PNG, or a single still. Decoding goes through Opened::decodeFrame, files
 * go out through write, and results come back as a Converted. An interrupt stops the decoder
 * through its progress callback. describePicture takes the same opening steps but decodes no
 * pixels and writes nothing.
 */
#include "iffconvert/Convert.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <optional>
#include <thread>

#include "common/AnimChunks.h"
#include "common/ChunkSummary.h"
#include "common/ColourCycling.h"
#include "common/PixelShape.h"
#include "common/Platform.h"
#include "common/Results.h"
#include "iffconvert/Animate.h"
#include "iffconvert/Encode.h"
#include "iffconvert/Lasso.h"
#include "iffconvert/PngChunks.h"

namespace convert {

namespace {

Converted failure(std::string message) { return {Fate::Failed, std::move(message)}; }

// Whether the file written shows the plug-in's alpha: a PNG does, unless the lasso takes its
// place.
bool showsAlpha(const host::OpenedPicture& picture, const host::IffSummary& summary,
                const Batch& batch) {
    return batch.format == Format::Png && picture.alphaKind() != IDP_ALPHA_NONE &&
           !(host::lassoMasking(summary) && host::transparentIndex(summary));
}

// The page decoded, whole or row by row; with alpha row by row, as only that way gives it.
// Either stops at an interrupt.
host::Outcome decode(const host::OpenedPicture& picture, const host::Facts& facts, bool alpha,
                     host::Page& page, Batch& batch, std::size_t slot) {
    const bool rows = batch.options.rows || alpha;
    // A height of zero or less counts as 1, so the progress below never divides by zero.
    const std::int32_t height = facts.height > 0 ? facts.height : 1;
    if (rows)
        return picture.decodeRows(
            page,
            [&](std::int32_t done) {
                batch.bar.advance(slot, double(done) / height);
                return !host::interrupted();
            },
            alpha);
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
    // From here on page points at decoded or at owned, so both must live as long as the caller
    // uses it.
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
    // A separate page, because page may point at owned, which must not be overwritten while it is
    // being resampled.
    host::Page squared;
    if (std::string problem = squarePixels(*page, shape, squared); !problem.empty())
        return problem;
    owned = std::move(squared);
    page = &owned;
    // The larger density is used for both directions, 60 x 72 becoming 72 x 72, so that what is
    // written about the shape no longer describes the pixels before resampling.
    if (shape.dpi)
        shape.dpi->x = shape.dpi->y = std::max(shape.dpi->x, shape.dpi->y);
    shape.aspect = {1, 1};
    return {};
}

// The cores shared among the pictures converted at once.
PngSettings pngSettings(const Batch& batch) {
    // hardware_concurrency may return 0 when the count is unknown. With 8 cores and
    // options.threads of 3 each picture's share is 2; 4 cores and 8 threads would give 0, which is
    // raised to 1. options.threads itself must not be 0, as it divides.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    return {batch.options.compression, std::max(1u, cores / batch.options.threads),
            host::interrupted};
}

// The file's bytes: a BMP, or a PNG with the picture's shape, transparency and metadata.
std::string encode(const host::Page& decoded, const host::IffSummary& summary, Batch& batch,
                   std::vector<std::uint8_t>& encoded) {
    // An interrupt can return an empty string too, with encoded not filled in, so an empty string
    // means a finished file only when interrupted() is false; convertRead asks that first.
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
        // Pictures on other threads may need the same folder; looking and creating under one lock
        // keeps two of them from both finding it missing.
        const std::lock_guard<std::mutex> lock(batch.folders);
        if (host::pathKind(folder) == host::PathKind::Missing &&
            !host::makeFolders(folder, problem))
            return failure("cannot make the folder " + folder + ": " + problem);
    }
    // noClobber is passed on although convertPicture may have looked already, as a file can appear
    // during the conversion; that case comes back as kExists and counts as skipped.
    if (host::replaceFile(job.output, encoded, problem, batch.options.noClobber))
        return {Fate::Written, {}};
    if (problem == host::kExists)
        return {Fate::Skipped, job.output + " exists"};
    return failure("cannot write " + job.output + ": " + problem);
}

// The shape a PNG of square pixels says it has.
host::PixelShape squaredShape(host::PixelShape shape) {
    // The shape came by value, so the caller's copy keeps the original pixel proportions, which
    // resampling still needs.
    if (shape.dpi)
        shape.dpi->x = shape.dpi->y = std::max(shape.dpi->x, shape.dpi->y);
    shape.aspect = {1, 1};
    return shape;
}

// What an animated PNG of the picture carries besides its frames; `shape` must outlive it.
AnimationOutput animationOutput(const host::IffSummary& summary, const Batch& batch,
                                const host::PixelShape& shape) {
    // When squaring, the chunks describe the squared shape while the last field points at the
    // original one, from which each frame is resampled.
    const bool square = batch.options.squarePixels && !shape.square();
    return {describingChunks(host::physicalPixels(square ? squaredShape(shape) : shape),
                             summary.metadata),
            pngSettings(batch), host::transparentIndex(summary), square ? &shape : nullptr};
}

// NAME-0001.png for the first frame of NAME.png.
std::string frameFileName(const std::string& output, std::int32_t frame) {
    // Only a dot after the last slash starts an extension: out.d/pic gives out.d/pic-0001 for
    // frame 0, and a/pic.png gives a/pic-0012.png for frame 11. Numbers past 9999 simply grow
    // longer.
    const std::size_t slash = output.find_last_of("/\\");
    std::size_t dot = output.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        dot = output.size();
    char number[16];
    std::snprintf(number, sizeof number, "-%04d", int(frame + 1));
    return output.substr(0, dot) + number + output.substr(dot);
}

// What a picture opened for conversion gives the ways of writing its frames.
struct Opened {
    // Mostly references to convertRead's locals and arguments, so an Opened must not outlive that
    // call.
    const Job& job;
    Batch& batch;
    std::size_t slot;
    const host::OpenedPicture& picture;
    const host::Facts& facts;
    const host::IffSummary& summary;
    const host::Download& file;
    std::int32_t frames;

    host::Outcome decodeFrame(std::int32_t frame, host::Page& page) const {
        host::Outcome outcome;
        // The frame has to be selected before decoding, as decode itself is not told which frame
        // is wanted.
        outcome.code = picture.selectFrame(frame);
        if (outcome.code != IDP_OK)
            return outcome;
        return decode(picture, facts, showsAlpha(picture, summary, batch), page, batch, slot);
    }
};

// --frames: NAME-0001.png ... each frame a still picture; files that exist stay under -n.
Converted convertEachFrame(const Opened& o) {
    host::Page page;
    // Skipped stands until a frame is written; one written frame makes the whole picture count as
    // written, even if others were kept.
    Converted result{Fate::Skipped, o.job.output + "'s frames exist"};
    for (std::int32_t k = 0; k < o.frames; ++k) {
        const host::Outcome outcome = o.decodeFrame(k, page);
        // Asked before the outcome, so that a decode stopped by the user is not reported as a
        // damaged frame.
        if (host::interrupted())
            return {Fate::Interrupted, {}};
        if (!outcome.ok())
            return failure("frame " + std::to_string(k + 1) + ": " + outcome.message());
        const Job frame{o.job.picture, frameFileName(o.job.output, k), {}};
        // The planned refusal looked at the name without a number, so each numbered name is
        // checked here before it is written.
        if (std::string refusal = outputRefusal(frame.output, o.batch.format); !refusal.empty())
            return failure(refusal);
        std::vector<std::uint8_t> encoded;
        if (std::string problem = encode(page, o.summary, o.batch, encoded); !problem.empty())
            return failure(problem);
        Converted written = write(frame, encoded, o.batch);
        if (written.fate == Fate::Failed)
            return written;
        if (written.fate == Fate::Written)
            result = written;
    }
    return result;
}

// One turn of the animation's loop as an animated PNG.
Converted convertAnimation(const Opened& o) {
    std::int32_t played = o.frames;
    // A loop length is used only between 1 and the frame count: of 12 frames a loop of 10 plays
    // 10, while 0, 13 or a failed call plays all 12.
    if (o.picture.frameLoop(played) != IDP_OK || played < 1 || played > o.frames)
        played = o.frames;
    std::vector<std::int32_t> delays(std::size_t(played), 0);
    for (std::int32_t k = 0; k < played; ++k)
        o.picture.frameDelay(k, delays[std::size_t(k)]);
    const host::AnimChunks anim =
        host::readAnimChunks(o.file.file().data(), o.file.size(), o.summary);
    const host::PixelShape shape = host::pixelShape(o.summary);
    std::vector<std::uint8_t> encoded;
    const std::string problem = animatedPng(
        [&](std::int32_t frame, host::Page& page) { return o.decodeFrame(frame, page); }, delays,
        !anim.paletteChanges(), animationOutput(o.summary, o.batch, shape), encoded);
    if (host::interrupted())
        return {Fate::Interrupted, {}};
    return problem.empty() ? write(o.job, encoded, o.batch) : failure(problem);
}

// --cycle: a still picture's colour ranges cycling, as an animated PNG.
Converted convertCycling(const Opened& o) {
    if (o.frames > 1)
        return failure("--cycle writes a still picture's colour cycling; this is an animation of " +
                       std::to_string(o.frames) + " frames");
    if (o.batch.format != Format::Png)
        return failure("--cycle writes PNG files only");
    host::Page page;
    if (const host::Outcome outcome = o.decodeFrame(0, page); !outcome.ok())
        return failure(outcome.message());
    const host::ColourRanges ranges =
        host::readColourRanges(o.file.file().data(), o.file.size(), o.summary);
    const std::uint32_t camg = o.summary.camg.value_or(0);
    // The last argument is true for half-brite pictures: 0x80 set in CAMG and 0x800,
    // hold-and-modify, clear. Without a CAMG the mode counts as 0 and neither applies.
    const host::ColourCycle cycle(ranges, page.colourTable(), page.colours(),
                                  (camg & 0x80) != 0 && (camg & 0x800) == 0);
    if (!page.indexed() || !cycle.cycles())
        return failure("it has no colour ranges that cycle");
    const host::PixelShape shape = host::pixelShape(o.summary);
    std::vector<std::uint8_t> encoded;
    const std::string problem = cyclingPng(page, cycle, o.batch.options.cycleMilliseconds,
                                           animationOutput(o.summary, o.batch, shape), encoded);
    if (host::interrupted())
        return {Fate::Interrupted, {}};
    return problem.empty() ? write(o.job, encoded, o.batch) : failure(problem);
}

Converted convertRead(const Job& job, Batch& batch, std::size_t slot) {
    std::vector<std::uint8_t> bytes;
    std::string problem;
    if (!host::readWholeFile(job.picture, bytes, problem))
        return failure("cannot read it: " + problem);
    // The summary has to be taken before the bytes are moved into file on the next line.
    const host::IffSummary summary = host::summarize(bytes.data(), bytes.size());
    host::Download file(std::move(bytes), batch.options.feed);
    // Declared after file so that it is destroyed first, while the download it was given still
    // exists.
    const host::OpenedPicture picture(batch.plugIn, file);
    if (picture.openAnswer() != IDP_OK)
        return failure(host::openFailure(picture.openAnswer(), summary, picture.failureReason()));
    host::Facts facts;
    if (const std::int32_t answer = picture.describe(facts); answer != IDP_OK)
        return failure(host::decodeFailure(answer, picture.failureReason()));

    std::int32_t frames = 1;
    if (picture.frameCount(frames) != IDP_OK || frames < 1)
        frames = 1;
    const Opened opened{job, batch, slot, picture, facts, summary, file, frames};
    const Options& options = batch.options;
    // The order decides when options meet: cycling comes before a file for each frame. An
    // animation headed for BMP under Frames::Animated passes all these tests and is written as its
    // first frame.
    if (options.cycleMilliseconds != 0)
        return convertCycling(opened);
    if (options.frames == Frames::Each)
        return convertEachFrame(opened);
    if (frames > 1 && options.frames == Frames::Animated && batch.format == Format::Png)
        return convertAnimation(opened);
    // options.frame counts from 1: of 5 frames, 5 is accepted and decoded as frame 4, and 6 is
    // refused.
    if (options.frames == Frames::One && std::int32_t(options.frame) > frames)
        return failure("it has " + std::to_string(frames) + (frames == 1 ? " frame" : " frames") +
                       ", so no frame " + std::to_string(options.frame));

    host::Page page;
    const host::Outcome outcome = opened.decodeFrame(
        options.frames == Frames::One ? std::int32_t(options.frame) - 1 : 0, page);
    if (host::interrupted())
        return {Fate::Interrupted, {}};
    std::string damage;
    if (!outcome.ok()) {
        damage = outcome.message() + (summary.problem.empty() ? "" : "; " + summary.problem);
        // Rows decoded before the damage are kept only if partial output was asked for and there
        // is at least one; the damage then becomes the message of a written file.
        if (!batch.options.partial || page.rowsDecoded == 0)
            return failure(damage);
        damage += "; the " + std::to_string(page.rowsDecoded) + " rows before it are written";
    }
    std::vector<std::uint8_t> encoded;
    problem = encode(page, summary, batch, encoded);
    if (host::interrupted())
        return {Fate::Interrupted, {}};
    if (!problem.empty())
        return failure(problem);
    Converted written = write(job, encoded, batch);
    // Only a written file carries the damage note; a skip or failure keeps its own message.
    if (written.fate == Fate::Written)
        written.message = damage;
    return written;
}

} // namespace

Converted convertPicture(const Job& job, Batch& batch, std::size_t slot) {
    // The refusal and the existing-file test come before reading, so a picture they turn away
    // costs no decoding.
    if (!job.refusal.empty())
        return failure(job.refusal);
    // --frames writes other names than the output's, each looked at as it is written.
    if (batch.options.noClobber && batch.options.frames != Frames::Each &&
        host::pathKind(job.output) != host::PathKind::Missing)
        return {Fate::Skipped, job.output + " exists"};
    // Caught for each picture, so that one too large for memory becomes a failed result rather
    // than an exception in the caller.
    try {
        return convertRead(job, batch, slot);
    } catch (const std::bad_alloc&) {
        return failure("not enough memory to convert it");
    }
}

// The frames, their loop and delays, the frame headers and the colour ranges.
void describeFrames(const host::OpenedPicture& picture, const host::Download& file,
                    Description& d) {
    d.alphaKind = picture.alphaKind();
    if (picture.frameCount(d.frames) != IDP_OK || d.frames < 1)
        d.frames = 1;
    if (picture.frameLoop(d.loopFrames) != IDP_OK || d.loopFrames < 1 || d.loopFrames > d.frames)
        d.loopFrames = d.frames;
    d.delays.assign(std::size_t(d.frames), 0);
    for (std::int32_t k = 0; k < d.frames; ++k)
        picture.frameDelay(k, d.delays[std::size_t(k)]);
    d.anim = host::readAnimChunks(file.file().data(), file.size(), d.summary);
    d.ranges = host::readColourRanges(file.file().data(), file.size(), d.summary);
    // Whether a range cycles depends on the registers the picture has, not their colours.
    const std::uint32_t camg = d.summary.camg.value_or(0);
    const bool indexed = d.facts.colourKind == 4;
    const std::uint32_t planes = d.summary.bmhd ? d.summary.bmhd->planes : 8;
    // The palette's own colour count comes first; otherwise 5 planes mean 32 registers, and more
    // than 8 planes are held to 256, which also keeps the shift small. A missing BMHD counts as 8
    // planes.
    const std::uint32_t registers =
        d.summary.cmapColours.value_or(planes <= 8 ? 1u << planes : 256u);
    const bool halfBrite = (camg & 0x80) != 0 && (camg & 0x800) == 0;
    // No colours are passed, as only cycles() is asked of it. Half-brite pictures get 64 registers
    // whatever their palette holds; others are capped at 256.
    const host::ColourCycle cycle(
        d.ranges, nullptr, halfBrite ? 64 : std::min<std::uint32_t>(registers, 256), halfBrite);
    // rangeCycles runs parallel to the ranges, one answer for each, all false when the picture is
    // not indexed.
    for (const host::ColourRange& r : d.ranges.ranges)
        d.rangeCycles.push_back(indexed && cycle.cycles(r));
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
    // answer ends as the first failure, since describe is asked only after a good opening; the
    // message below is chosen by which of the two steps failed.
    if (d.answer == IDP_OK)
        d.answer = picture.describe(d.facts);
    d.opened = d.answer == IDP_OK;
    if (d.opened)
        describeFrames(picture, file, d);
    if (!d.opened)
        d.failure = picture.openAnswer() != IDP_OK
                        ? host::openFailure(d.answer, d.summary, picture.failureReason())
                        : host::decodeFailure(d.answer, picture.failureReason());
    return d;
}

} // namespace convert
