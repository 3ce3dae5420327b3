// A decoded document as a tree of records, built from the record framer's
// walk (record_framer.h), with the global tables and the parser events
// expected for it: the form that the item model (model.h) converts from.
// The tool's commands stream instead and never build it.
#ifndef ORVEL_CONVERT_RECORDS_DECODE_H
#define ORVEL_CONVERT_RECORDS_DECODE_H

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "records/expected_events.h"
#include "records/record_framer.h"

namespace ot {

struct DecodedRecord {
    RecordKind kind = RecordKind::Container;
    int tag = 0;
    bool inPool = false;  // the record lies in the image pool (inside a candidate)
    size_t off = 0;       // offset of the tag byte (in the document or the image pool)
    size_t len = 0;       // bytes of the whole record, tag byte included

    uint32_t number = 0;                  // Int value, Count value, DrawIndex / TransformIndex / source index
    uint32_t fbits = 0;                   // Float bit pattern
    std::vector<uint8_t> data;            // Array, Void, Offsets data; verbs of PointsVerbs
    std::vector<uint16_t> px, py;         // point codes (x16)
    std::vector<uint8_t> pressure;        // pressure codes (x256)
    std::array<uint16_t, 4> rect{};       // rectangle codes (x16)
    uint32_t srcOff = 0, srcLen = 0;      // sources: pool offset and length; proxy: offset and length
    bool skipped = false;                 // text source outside the text pool: no event
    std::vector<DecodedRecord> children;  // containers; Proxy: the referenced record
    // Stroke sub-records (Track / PointsVerbs): offset and length of the second record.
    size_t pairOff = 0, pairLen = 0;
    // Points record fields as read (for a faithful replay).
    size_t pointsLen = 0;
    bool failed = false;  // the walk stopped inside this record
    // DrawIndex / TransformIndex: the table entry as it stood when the record was read.
    DrawEntry draw;
    std::array<uint32_t, 6> xf{};
};

struct Doc {
    std::vector<uint8_t> bytes;
    std::vector<uint8_t> images;
    std::vector<uint16_t> texts;
    // The name of a pool that was looked for and not found ("" when given or found).
    std::string missingImages, missingTexts;

    size_t headerLen = 0;
    uint32_t bodyLen = 0;
    std::vector<DecodedRecord> top;
    size_t localStart = 0;  // document offset where the local section begins (derived)

    // The tables as they stand after the walk.
    std::vector<DrawEntry> draw;
    std::vector<std::array<uint32_t, 6>> xforms;
    std::vector<uint32_t> offsets;
    uint32_t counts[4] = {0, 0, 0, 0};  // tags 5, 6, 7, 8
    bool haveCount[4] = {false, false, false, false};

    // The first error, if any.
    bool ok = true;
    std::string error;
    size_t errOff = 0;
    bool errInPool = false;
    bool errHeader = false;

    std::vector<Expect> expect;  // the expected event stream, ending in END_DOCUMENT or ERROR
    // Damage in parts the parser never reads (the children of a top-level shape,
    // the record behind a top-level proxy).
    std::vector<std::string> softErrors;
};

// Walks d.bytes with d.images and d.texts as the pools. Returns d.ok.
bool decodeDocument(Doc& d);
// The same without the tree: the expected events, the error and the tables only.
bool expectEvents(Doc& d);

}  // namespace ot

#endif
