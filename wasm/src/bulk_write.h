// The module's write of a page given as flat arrays, through the library's
// bulk page writer (OrvelPage.h), on one writer kept for the module's life.
//
// JavaScript lays the page out in one arena of the module: a head of
// kHeadFields 32-bit integers (the counts, then the byte offset of each array
// in the arena, in the order of HeadField), then the arrays. Offsets come as
// 32-bit integers and are widened here.
#ifndef ORVEL_WASM_BULK_WRITE_H
#define ORVEL_WASM_BULK_WRITE_H

#include <OrvelPage.h>

#include <cstdint>
#include <string>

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
    kHeadFields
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

    const OrvelPageDocument& document() const { return document_; }
    const std::string& message() const { return message_; }

private:
    OrvelPageWriter* writer_ = nullptr;
    ScratchBuffer<double> arena_;
    size_t arenaBytes_ = 0;
    ScratchBuffer<int64_t> pointOffsets_, pressureOffsets_, verbOffsets_;
    OrvelPageDocument document_{};
    std::string message_;
};

}  // namespace orvel_wasm

#endif
