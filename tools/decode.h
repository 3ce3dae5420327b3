// The tool's own walk over the raw bytes of a document: every record with its
// position, the global tables, and the events the library's pull parser is
// expected to report for it. It follows the record framing of the tag
// catalogue and the library's reading rules, and it never reads outside the
// bytes it is given.
#ifndef ORVEL_TOOL_DECODE_H
#define ORVEL_TOOL_DECODE_H

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace ot {

enum class RK {
    Container,       // Trunk (10-47, 51, 52, 57-61, 71, 85-95)
    Shape,           // TrunkShape 56
    Candidate,       // TrunkCandidate 72 (read through a proxy, or inline)
    Proxy,           // ProxyLatency 127; kids[0] is the referenced record
    Int,             // 9, 63, 75, 96-111
    Float,           // 62, 64, 65, 76, 112-126
    Array,           // 128-255
    Void,            // 73, 74
    Offsets,         // 66
    Rect,            // 54, 2
    DrawIndex,       // 48 (and 79-82)
    TransformIndex,  // 49
    Points,          // 50 or 67 with nothing paired
    Track,           // points 50/67 + pressure 51
    PointsVerbs,     // points 50/67 + verbs 52 (an outline's content)
    Image,           // 69, 77 (index form) and 55 (offset form)
    Text,            // 70, 78 (index form) and 53 (offset form)
    DrawTable,       // 3
    TransformTable,  // 4
    Count,           // 5-8
    OffsetTable,     // 68
    BareStroke,  // a record of tag 83 or 84 (never written): an empty byte run, then its payload's records
};

struct DrawEntry {
    int32_t intValue = 0;
    uint16_t fixed = 0;
    uint8_t spare = 0;
    uint8_t flags = 0;
};

struct Rec {
    RK kind = RK::Container;
    int tag = 0;
    bool inPool = false;  // the record lies in the image pool (inside a candidate)
    size_t off = 0;       // offset of the tag byte (in the document or the image pool)
    size_t len = 0;       // bytes of the whole record, tag byte included

    uint32_t u = 0;                   // Int value, Count value, DrawIndex / TransformIndex / source index
    uint32_t fbits = 0;               // Float bit pattern
    std::vector<uint8_t> data;        // Array, Void, Offsets data; verbs of PointsVerbs
    std::vector<uint16_t> px, py;     // point codes (x16)
    std::vector<uint8_t> pressure;    // pressure codes (x256)
    std::array<uint16_t, 4> rect{};   // rectangle codes (x16)
    uint32_t srcOff = 0, srcLen = 0;  // sources: pool offset and length; proxy: offset and length
    bool skipped = false;             // text source outside the text pool: no event
    std::vector<Rec> kids;            // containers; Proxy: the referenced record
    // Stroke sub-records (Track / PointsVerbs): offset and length of the second record.
    size_t pairOff = 0, pairLen = 0;
    // Points record fields as read (for a faithful replay).
    size_t pointsLen = 0;
    bool failed = false;  // the walk stopped inside this record
    // DrawIndex / TransformIndex: the table entry as it stood when the record was read.
    DrawEntry draw;
    std::array<uint32_t, 6> xf{};
};

// One expected parser event.
struct Expect {
    int event = 0;  // Orvel event codes
    int tag = 0;
    const Rec* rec = nullptr;  // the record (null for the document events)
    int depth = 0;
    int valueType = 0;  // the value type the library reports (VALUE events)
    std::string note;   // ERROR: the tool's message
    size_t off = 0;
    bool inPool = false;
};

struct Doc {
    std::vector<uint8_t> bytes;
    std::vector<uint8_t> images;
    std::vector<uint16_t> texts;

    size_t headerLen = 0;
    uint32_t bodyLen = 0;
    std::vector<Rec> top;
    size_t localStart = 0;  // document offset where the local section begins (derived)

    // The tables as they stand after the walk.
    std::vector<DrawEntry> draw;
    std::vector<std::array<uint32_t, 6>> xforms;
    std::vector<uint32_t> offsets;
    uint32_t counts[4] = {0, 0, 0, 0};  // tags 5, 6, 7, 8
    bool haveCount[4] = {false, false, false, false};
    size_t drawTables = 0, xformTables = 0, offsetTables = 0;  // how many table records were read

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

// "0x001c" or "img:0x001c".
std::string offText(size_t off, bool inPool);
// "byte 28 (0x001c)" or "image-pool byte 28 (img:0x001c)".
std::string posText(size_t off, bool inPool);

}  // namespace ot

#endif
