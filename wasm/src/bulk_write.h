// The module's write of a page given as flat arrays, through the library's
// bulk page writer (OrvelPage.h), on one writer kept for the module's life.
//
// JavaScript lays the page out in one arena of the module: a head of
// kHeadFields 32-bit integers (the counts, then the byte offset of each array
// in the arena, in the order of HeadField), then the arrays. Offsets come as
// 32-bit integers and are widened here. After the page's own fields come
// its channels (a head of kChannelFields integers per channel, its scales
// as doubles, and each channel's name, units, values, offsets and origins)
// and, for a fitted write, its real coordinates as doubles in place of the
// points.
#ifndef ORVEL_WASM_BULK_WRITE_H
#define ORVEL_WASM_BULK_WRITE_H

#include <OrvelPage.h>

#include <cstdint>
#include <string>
#include <vector>

#include "scratch_buffer.h"

namespace orvel_wasm {

enum HeadField : int {
    kStrokes,
    kPoints,
    kPressure,
    kVerbs,
    kContainers,
    kTransforms,
    kAtPoints,  // floats, 2 per point
    kAtPressure,
    kAtVerbs,
    kAtPointOffsets,  // uint32, strokes + 1 each
    kAtPressureOffsets,
    kAtVerbOffsets,
    kAtTags,             // uint8 per stroke
    kAtStrokeContainer,  // int32 per stroke
    kAtContainerTag,     // int32 per container
    kAtContainerParent,
    kAtContainerTransform,
    kAtContainerAttributeFlags,  // uint8
    kAtContainerAttributeInt,
    kAtContainerAttributeFraction,  // float
    kAtTransformOwn,                // 6 floats per transform
    kChannels,                      // the channel count
    kFit,                           // 1: realXY in place of the points, fitted
    kAtChannelHeads,                // kChannelFields int32 per channel
    kAtChannelScales,               // a double per channel
    kAtRealXY,                      // 2 doubles per point (kFit)
    kHeadFields
};

// A channel's head: where its arrays lie (byte offsets in the arena) and
// their lengths. The name and units are followed by a 0 byte; values count
// the largest of the offsets (uint32, strokes + 1), origins are int64 per
// stroke (-1: none, all 0).
enum ChannelField : int {
    kNameAt,
    kNameBytes,
    kUnitsAt,
    kUnitsBytes,
    kKind,
    kValuesAt,
    kOffsetsAt,
    kOriginsAt,
    kChannelFields
};

class BulkWrite {
public:
    BulkWrite() = default;
    ~BulkWrite();
    BulkWrite(const BulkWrite&) = delete;
    BulkWrite& operator=(const BulkWrite&) = delete;

    // The arena, room for `bytes` bytes, aligned for every array's type.
    uint8_t* arena(size_t bytes);

    // Writes the page laid out in the first `bytes` bytes of the arena; an
    // ORVEL_PAGE_ result.
    int write(size_t bytes);
    // The page laid out there, pointing into the arena (valid until the next
    // call); an ORVEL_PAGE_ result, with message() on an error.
    int page(size_t bytes, OrvelPage& page);
    // The channels laid out after the page (call page() first), pointing into
    // the arena; an ORVEL_PAGE_ result, with message() on an error.
    int channels(size_t bytes, int64_t strokes, OrvelPageChannels& channels);

    const OrvelPageDocument& document() const { return document_; }
    // After a fitted write: the map chosen.
    const OrvelPageFit& fit() const { return fit_; }
    const std::string& message() const { return message_; }

private:
    OrvelPageWriter* writer_ = nullptr;
    ScratchBuffer<double> arena_;
    size_t arenaBytes_ = 0;
    // The page's channels laid out in the arena, or false (message_ says why).
    bool readChannels(const uint8_t* arena, size_t bytes, const int32_t* head, int64_t strokes);

    ScratchBuffer<int64_t> pointOffsets_, pressureOffsets_, verbOffsets_;
    std::vector<OrvelPageChannel> channels_;
    std::vector<ScratchBuffer<int64_t>> channelOffsets_;  // kept grown
    OrvelPageFit fit_{};
    OrvelPageDocument document_{};
    std::string message_;
};

}  // namespace orvel_wasm

#endif
