// The tool's record framer.
//
// Why it exists: the library's pull parser reports values and nesting, but the
// tool's outputs need more than its events carry: where each record lies (the
// byte offsets of dump and of every message, the image pool behind a proxy),
// the records it reports nothing for (the tables and counters, the pressure and
// verbs records of a stroke, a top-level shape or proxy, a text outside its
// pool, the index of a draw-attribute record) and the raw framing that the JSON
// form writes back (shapes, candidates, the section of a global record). The
// framer walks those frames in document order and hands each record to a
// visitor as it is read; it builds nothing and holds only the open records and
// the global tables. It follows the library's framing and reading rules,
// reads the same limits (codec/read_limits.h), and never reads outside the
// bytes it is given.
#ifndef ORVEL_CONVERT_RECORDS_RECORD_FRAMER_H
#define ORVEL_CONVERT_RECORDS_RECORD_FRAMER_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ot {

enum class RecordKind {
    Container,       // Trunk (10-47, 51, 52, 57-61, 71, 85-95)
    Shape,           // TrunkShape 56
    Candidate,       // TrunkCandidate 72 (read through a proxy, or inline)
    Proxy,           // ProxyLatency 127: its one child is the record it refers to
    Integer,         // 9, 63, 75, 96-111
    Float,           // 62, 64, 65, 76, 112-126
    ByteArray,       // 128-255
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
    Counter,         // 5-8
    OffsetTable,     // 68
    BareStroke,      // a record of tag 83 or 84 (never written): a byte run holding records
};

struct DrawEntry {
    int32_t intValue = 0;
    uint16_t fixed = 0;
    uint8_t spare = 0;
    uint8_t flags = 0;
};

using TransformEntry = std::array<uint32_t, 6>;  // a b c d e f as float bit patterns

// Bytes of the document or of a pool.
struct ByteSpan {
    const uint8_t* data = nullptr;
    size_t size = 0;
};

// One record as read; the spans point into the bytes given to the framer.
struct Record {
    RecordKind kind = RecordKind::Container;
    int tag = 0;
    bool inPool = false;  // the record lies in the image pool (behind a proxy)
    size_t offset = 0;    // of the tag byte (in the document or the image pool)
    size_t length = 0;    // bytes of the whole record, tag byte included (known at its end)

    uint32_t value = 0;      // integer, counter, table size, draw/transform index, source index
    uint32_t floatBits = 0;  // float
    ByteSpan bytes;          // byte array, void, offsets: the value; outline: the verbs
    uint32_t pointCount = 0;
    const uint8_t* pointCodes = nullptr;          // x block then y block, 2 bytes a code (1/16)
    ByteSpan pressure;                            // track: pressure codes (1/256)
    std::array<uint16_t, 4> rect{};               // rectangle codes (1/16)
    uint32_t sourceOffset = 0, sourceLength = 0;  // sources: pool offset and length; proxy too
    bool skipped = false;                         // text source outside the text pool: no event
    bool poolMissing = false;  // source or proxy whose pool is missing (drawSourcesOfMissingPools)
    size_t pointsLength = 0;   // bytes of the points record of a stroke
    size_t pairOffset = 0, pairLength = 0;  // the pressure or verbs record of a stroke
    DrawEntry draw;                         // draw index: the table entry when read
    TransformEntry transform{};             // transform index: the table entry when read

    uint16_t x(size_t i) const { return uint16_t(pointCodes[2 * i] | (pointCodes[2 * i + 1] << 8)); }
    uint16_t y(size_t i) const {
        const uint8_t* q = pointCodes + 2 * size_t(pointCount);
        return uint16_t(q[2 * i] | (q[2 * i + 1] << 8));
    }
};

// Where a record stands.
struct Place {
    int depth = 0;             // nesting of records (0 for the records of the document body)
    bool top = false;          // a record of the document body itself
    bool skippedPart = false;  // under a top-level shape or proxy, which the parser never reads
};

class RecordVisitor {
public:
    virtual ~RecordVisitor() = default;
    // A record that holds records (container, shape, candidate, proxy, bare stroke),
    // before and after them.
    virtual void open(const Record&, const Place&) {}
    virtual void close(const Record&, const Place&) {}
    // A record that holds none.
    virtual void leaf(const Record&, const Place&) {}
    // The record where the read stopped, with what was read of it. The walk
    // unwinds after it (no close for the records around it), except under a
    // top-level shape or proxy, where skippedPartFailed follows and the walk
    // goes on after that shape or proxy.
    virtual void broken(const Record&, const Place&) {}
    virtual void skippedPartFailed(const Record& /*shapeOrProxy*/, const std::string& /*message*/) {}
};

// The global tables as they stand.
struct Tables {
    std::vector<DrawEntry> draw;
    std::vector<TransformEntry> transforms;
    std::vector<uint32_t> offsets;
    uint32_t counters[4] = {0, 0, 0, 0};  // tags 5, 6, 7, 8
    bool haveCounter[4] = {false, false, false, false};
};

enum class Pool { None, Images, Texts };

// The first error of a walk.
struct FrameError {
    bool ok = true;
    bool inHeader = false;  // the version byte or the body length
    std::string message;
    size_t offset = 0;
    bool inPool = false;
    Pool missingPool = Pool::None;  // the record lies outside a pool that is missing
};

// The document and its pools, as given. A pool that was looked for and not
// found (DOC.images when no --images is given and there is no such file) is
// empty and named: the messages say that it is missing.
struct DocumentBytes {
    ByteSpan document;
    ByteSpan images;
    const uint16_t* texts = nullptr;
    size_t textUnits = 0;
    const char* missingImages = nullptr;  // the missing image pool's name, or null
    const char* missingTexts = nullptr;   // the missing text pool's name, or null
};

// "the image pool NAME is missing" when the error is a record outside a
// missing pool, else "".
std::string missingPoolNote(const DocumentBytes& bytes, Pool pool);

class RecordFramer {
public:
    explicit RecordFramer(const DocumentBytes& bytes) : bytes_(bytes) {}

    // Sources and proxies that lie outside a missing pool are handed to the
    // visitor as leaves marked poolMissing instead of failing (what svg draws
    // as placeholders; the library's parser stops there).
    void drawSourcesOfMissingPools() { passMissing_ = true; }

    // Reads the header, then every record of the body in order. Returns error().ok.
    bool walk(RecordVisitor& visitor);

    const FrameError& error() const { return error_; }
    const Tables& tables() const { return tables_; }
    size_t headerLength() const { return headerLength_; }
    // Where the local section starts: after the last top-level table record, or
    // after the leading run of global records when there is no table.
    size_t localStart() const { return tableSeen_ ? afterLastTable_ : afterLeadingGlobals_; }
    // Damage in the parts the parser never reads: "message (at offset)".
    const std::vector<std::string>& skippedPartErrors() const { return skippedPartErrors_; }

private:
    struct Cursor {
        const uint8_t* bytes;
        size_t pos;
        size_t end;
        bool pool;
    };

    bool fail(const Cursor& c, size_t offset, const std::string& message);
    void clearError() {
        error_ = FrameError();
        brokenReported_ = false;
    }
    bool readHeader(Cursor& c);
    bool readList(Cursor& c, bool top, int depth);
    bool readRecord(Cursor& c, bool top, int depth);
    bool readBody(Cursor& c, Record& r, const Place& place);
    bool framed(Cursor& c, const Record& r, Cursor& payload);
    bool readChildren(Cursor& payload, Record& r, const Place& place);

    bool readRect(Cursor& c, Record& r);
    bool readTable(Cursor& c, Record& r);
    bool readCounter(Cursor& c, Record& r);
    bool readInteger(Cursor& c, Record& r);
    bool readFloat(Cursor& c, Record& r);
    bool readDrawIndex(Cursor& c, Record& r);
    bool readTransformIndex(Cursor& c, Record& r);
    bool readPointsPayload(Cursor& p, Record& r);
    bool readStroke(Cursor& c, Record& r);
    bool readStrokePair(Cursor& c, Record& r);
    bool readSource(Cursor& c, Record& r);
    bool readOffsets(Cursor& c, Record& r);
    bool readVoid(Cursor& c, Record& r);
    bool readByteArray(Cursor& c, Record& r);
    bool readProxy(Cursor& c, Record& r, const Place& place);
    bool readContainer(Cursor& c, Record& r, const Place& place);

    bool proxyBudgetLeft(uint32_t length);
    // A source or proxy outside its pool: passed as poolMissing when the pool
    // is missing and the walk draws such records, else the walk's failure.
    bool outsidePool(const Cursor& c, Record& r, Pool pool, const std::string& message);
    void noteTopRecord(const Record& r);

    DocumentBytes bytes_;
    RecordVisitor* visitor_ = nullptr;
    Tables tables_;
    FrameError error_;
    size_t headerLength_ = 0;
    int skipped_ = 0;  // inside a top-level shape or proxy
    uint32_t proxyDepth_ = 0;
    int64_t proxyBytes_ = 0;
    bool brokenReported_ = false;
    bool passMissing_ = false;
    bool tableSeen_ = false, leadingGlobals_ = true;
    size_t afterLastTable_ = 0, afterLeadingGlobals_ = 0;
    std::vector<std::string> skippedPartErrors_;
};

// "0x001c" or "img:0x001c".
std::string offText(size_t off, bool inPool);
// "byte 28 (0x001c)" or "image-pool byte 28 (img:0x001c)".
std::string posText(size_t off, bool inPool);

// A top-level record of a class that the serializer keeps in the global section.
bool globalClassAtTop(int tag);

}  // namespace ot

#endif
