// The walk over the IFF chunks, from the group header to the first byte of the pixel data. It
// knows groups and chunks, not formats: each family contributes its group types and the
// readers of its chunks in a table the walk is given.
#pragma once

#include <cstddef>

#include "base/Result.h"
#include "iff/Chunks.h"
#include "iff/InputWindow.h"
#include "iff/PictureCommon.h"

struct ChunkHandler {
    char id[5];
    ChunkReader read;
    bool describes; // a picture header: without one the walk describes nothing
};

// Handlers of one family's chunks.
struct ChunkHandlers {
    const ChunkHandler* first;
    std::size_t count;
};

// A group type the plug-in reads and how its chunks are walked.
struct GroupKind {
    char id[5];
    std::int32_t type; // the family's number for the group type, kept in the description
    const ChunkHandlers* handlers[4]; // the chunks read before the pixel data; others skipped
    // What the family adds to the description once the walk has reached the pixel data; null
    // when its header chunk said all.
    Result (*describe)(PictureCommon& header);
    char pixelChunk[5]; // the chunk whose data the walk stops at
    // Or a nested FOR4 group holding the pixel data: its type and its first child's id.
    const char* pixelGroup = nullptr;
    std::uint32_t alignment = 2; // chunk data is padded to a multiple of this
    // In a frame group, the chunk that may hold the first frame's pixels instead: a delta from
    // a blank picture.
    const char* frameDelta = nullptr;
};

// A FORM type that holds FORMs, the first of type `frame` being its picture (an animation's
// first frame); its other chunks and FORMs are passed over.
struct FrameGroup {
    char id[5];
    char frame[5];
};

struct WalkTable {
    const GroupKind* groups;
    std::size_t count;
    const FrameGroup* frameGroups = nullptr;
    std::size_t frameGroupCount = 0;
};

// Describes the picture into `header` and leaves the read position on its first stored byte.
// The picture is a FORM of a type in the table, or the first one inside CATs, LISTs and frame
// groups; the PROPs of its type in the LISTs around it give its defaults, inner ones last.
// `member` pictures are passed over first, a frame group's frames counting as one.
Result walkHeader(InputWindow& window, PictureCommon& header, const WalkTable& table,
                     std::int32_t member = 0);
