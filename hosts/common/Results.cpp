/*
 * Turns a result code into a sentence for the user, ending in the code's name in brackets. One
 * table holds the names and the decode wording, and its lookup returns null for a code it lacks,
 * for which each caller has its own fallback. An open failure mostly ignores the code's meaning
 * and picks its sentence from the host's summary of the file.
 */
#include "common/Results.h"

#include <algorithm>

#include "common/ChunkSummary.h"

namespace host {

namespace {

struct Meaning {
    std::int32_t code;
    const char* name;
    const char* decoding; // what the code means when a decode answers it
};

constexpr Meaning kMeanings[] = {
    {IDP_OK, "IDP_OK", "no failure"},
    {IDP_ERR_FAIL, "IDP_ERR_FAIL", "the plug-in could not decode the picture"},
    {IDP_ERR_UNSUPPORTED, "IDP_ERR_UNSUPPORTED", "the plug-in cannot decode this kind of picture"},
    {IDP_ERR_READ, "IDP_ERR_READ", "damaged file: the pixel data ends before the last row"},
    {IDP_ERR_UNKNOWN_FORMAT, "IDP_ERR_UNKNOWN_FORMAT", "not a picture Quorvane reads"},
    {IDP_ERR_BAD_DATA, "IDP_ERR_BAD_DATA", "damaged file: the pixel data does not fit the picture"},
    {IDP_ERR_NO_PAGE, "IDP_ERR_NO_PAGE", "the picture has no such page"},
    {IDP_ERR_ABORTED, "IDP_ERR_ABORTED", "the decode was cancelled"},
};

// The pointer refers to the static table, so callers may keep it and must not free it.
const Meaning* meaningOf(std::int32_t code) {
    for (const Meaning& m : kMeanings)
        if (m.code == code)
            return &m;
    return nullptr;
}

std::string withName(const std::string& sentence, std::int32_t code) {
    return sentence + " (" + resultName(code) + ")";
}

} // namespace

std::string resultName(std::int32_t code) {
    const Meaning* m = meaningOf(code);
    return m != nullptr ? m->name : "result " + std::to_string(code);
}

std::string decodeFailure(std::int32_t code) {
    const Meaning* m = meaningOf(code);
    return withName(m != nullptr ? m->decoding : "the plug-in failed", code);
}

// The tests run from the most basic fault to the most specific, and the first that fits wins. An
// empty file would also fail the IFF test, so it is caught before it.
std::string openFailure(std::int32_t code, const IffSummary& summary) {
    if (summary.fileSize == 0)
        return withName("empty file", code);
    if (!summary.iff) {
        const std::string looks = summary.looksLike.empty() ? "" : ": it is " + summary.looksLike;
        return withName("not an IFF file" + looks, code);
    }
    if (!summary.problem.empty())
        return withName("damaged file: " + summary.problem, code);
    const bool hasBody = std::any_of(summary.chunks.begin(), summary.chunks.end(),
                                     [](const ChunkEntry& c) { return c.id == "BODY"; });
    // Only a file with a BMHD is blamed for a missing BODY; without one, it falls through to the
    // last sentence as a kind of picture that is not read.
    if (summary.bmhd && !hasBody)
        return withName("damaged file: the " + summary.group + " " + summary.type +
                            " has no BODY chunk, which holds the pixels",
                        code);
    return withName("not a picture Quorvane reads: " + summary.group + " " + summary.type, code);
}

} // namespace host
