/*
 * Walks a document's bytes as nested tagged records and reports them to a visitor as it goes,
 * without building a tree. After the header is checked, each record goes to a reader chosen by its
 * tag, and containers and proxies recurse into the records they hold or refer to. Tables met on
 * the way are kept, and later index records are resolved against them, so the order of records
 * matters. The first failure is stored and ends the walk through a chain of false returns, except
 * below a top-level shape or proxy, where it is noted apart and the walk goes on.
 */
#include "records/record_framer.h"

#include "base/base.h"
#include "codec/read_limits.h"
#include "codec/tags.h"

namespace ot {

namespace {

// What the library's tag table says a tag is.
using TagKind = orvel::RecordKind;

constexpr uint8_t kPointsMarker = orvel::kFixedPointMarker;
constexpr uint8_t kPressureMarker = orvel::kFixedPointMarker;
constexpr uint8_t kVerbsMarker = orvel::kRawMarker;
constexpr int kPressureTag = orvel::kTagPressure;
constexpr int kVerbsTag = orvel::kTagVerbs;

// Seven bits a byte, lowest group first, the high bit saying that another byte follows: AC 02
// gives 0x2C + (2 << 7) = 300. The fifth byte is the last one whatever its high bit says, and its
// bits beyond the 32nd fall away. False means only that the input ended too early.
bool readVarint(const uint8_t* b, size_t& pos, size_t end, uint32_t& v) {
    v = 0;
    for (int k = 0; k < 5; ++k) {
        if (pos >= end) return false;
        uint8_t byte = b[pos++];
        v |= uint32_t(byte & 0x7F) << (7 * k);
        if (!(byte & 0x80)) return true;
    }
    return true;
}

// The 16-bit count of an offsets record: up to three bytes, the high bits dropped.
bool readShortVarint(const uint8_t* b, size_t& pos, size_t end, uint32_t& v) {
    v = 0;
    for (int k = 0; k < 3; ++k) {
        if (pos >= end) return false;
        uint8_t byte = b[pos++];
        v |= uint32_t(byte & 0x7F) << (7 * k);
        // Leaves the loop instead of returning, so that the mask below applies to short counts
        // too. FF FF 7F makes 0x1FFFFF, which becomes 0xFFFF.
        if (!(byte & 0x80)) break;
    }
    v &= 0xFFFF;
    return true;
}

// Assembled byte by byte, so neither the alignment of e nor the byte order of the machine matters.
// The casts come before the shifts because a promoted int could overflow in the top byte.
uint32_t le32(const uint8_t* e) {
    return uint32_t(e[0]) | (uint32_t(e[1]) << 8) | (uint32_t(e[2]) << 16) | (uint32_t(e[3]) << 24);
}

bool isTableKind(RecordKind k) {
    return k == RecordKind::DrawTable || k == RecordKind::TransformTable || k == RecordKind::Counter ||
           k == RecordKind::OffsetTable;
}

}  // namespace

// Pads to at least four digits, so offset 26 reads 0x001a, or img:0x001a in the image pool.
std::string offText(size_t off, bool inPool) { return strprintf(inPool ? "img:0x%04zx" : "0x%04zx", off); }

std::string posText(size_t off, bool inPool) {
    return strprintf("%sbyte %zu (%s)", inPool ? "image-pool " : "", off, offText(off, inPool).c_str());
}

bool globalClassAtTop(int t) { return orvel::tagInfo(t).globalAt(true) && !isTableTag(t); }

// Keeps the first error and ignores later ones while it stands. The result is false in every case,
// so a reader can return the call directly. The cursor serves only to tell which buffer the offset
// belongs to.
bool RecordFramer::fail(const Cursor& c, size_t offset, const std::string& message) {
    if (error_.ok) {
        error_.ok = false;
        error_.message = message;
        error_.offset = offset;
        error_.inPool = c.pool;
    }
    return false;
}

// True means that the body was read to its end; damage below top-level shapes and proxies does not
// change that. The visitor is kept by pointer and must live through the walk.
bool RecordFramer::walk(RecordVisitor& visitor) {
    visitor_ = &visitor;
    Cursor c{bytes_.document.data, 0, bytes_.document.size, false};
    if (!readHeader(c)) return false;
    headerLength_ = c.pos;
    // Both marks start at the first body byte, which is the answer for a document with no tables
    // or leading globals.
    afterLastTable_ = afterLeadingGlobals_ = c.pos;
    return readList(c, true, 0);
}

bool RecordFramer::readHeader(Cursor& c) {
    // Set before the checks and cleared only on success, so each early return leaves the error
    // marked as one of the header. ExpectedEvents::finish() relies on this mark.
    error_.inHeader = true;
    if (c.end == 0 || c.bytes[0] != 0) {
        error_.ok = false;
        error_.message =
            c.end == 0 ? "empty input: no version byte"
                       : strprintf("version byte is 0x%02x, not 0 (\"version check error\")", c.bytes[0]);
        return false;
    }
    c.pos = 1;
    uint32_t length;
    if (!readVarint(c.bytes, c.pos, c.end, length)) {
        error_.ok = false;
        error_.message = "the body length runs past the end of the input";
        error_.offset = 1;
        return false;
    }
    // The match must be exact, so surplus bytes fail as well as missing ones. An input of 12 bytes
    // with a one-byte length has to state 10.
    if (length != c.end - c.pos) {
        error_.ok = false;
        error_.message = strprintf("body length %u, but %zu bytes follow the header (\"data size error\")",
                                   length, c.end - c.pos);
        error_.offset = 1;
        return false;
    }
    error_.inHeader = false;
    return true;
}

// An empty range succeeds without a callback. The readers check against c.end, so a child cannot
// read on into what follows its parent.
bool RecordFramer::readList(Cursor& c, bool top, int depth) {
    while (c.pos < c.end)
        if (!readRecord(c, top, depth)) return false;
    return true;
}

// The tag byte is read without a check, so the caller must make sure that c.pos < c.end. readList
// tests it, and readProxy rejects a length of 0.
bool RecordFramer::readRecord(Cursor& c, bool top, int depth) {
    Record r;
    r.offset = c.pos;
    r.inPool = c.pool;
    r.tag = c.bytes[c.pos++];
    // Taken before the body is read, so a top-level shape or proxy is not itself a skipped part,
    // while the records below it are.
    Place place{depth, top, skipped_ > 0};
    bool ok = readBody(c, r, place);
    // Set again after the body because a failed record has no full length: it then covers the
    // bytes consumed so far.
    r.length = c.pos - r.offset;
    if (top) noteTopRecord(r);
    if (!ok) {
        if (!brokenReported_) visitor_->broken(r, place);  // the innermost record only
        brokenReported_ = true;
        return false;
    }
    return true;
}

// Moves two marks by different rules. The table mark follows the latest table or counter anywhere
// at the top level. The other advances only through an unbroken run from the start of the body:
// the first record outside that class ends the run for good, even if more globals come later.
void RecordFramer::noteTopRecord(const Record& r) {
    if (isTableKind(r.kind)) {
        tableSeen_ = true;
        afterLastTable_ = r.offset + r.length;
    }
    if (leadingGlobals_ && globalClassAtTop(r.tag)) {
        afterLeadingGlobals_ = r.offset + r.length;
    } else {
        leadingGlobals_ = false;
    }
}

// Simple records leave the switch and are reported below through leaf(). Proxies and containers
// return directly, because they report themselves with open() and close() around their children.
bool RecordFramer::readBody(Cursor& c, Record& r, const Place& place) {
    int t = r.tag;
    bool ok = false;
    // Depth grows by one through containers and proxies alike, so this one test bounds the
    // recursion of the whole walk.
    if (place.depth > int(orvel::kMaxNesting))
        return fail(
            c, r.offset,
            strprintf("records nested deeper than %u levels (\"nesting too deep\")", orvel::kMaxNesting));
    switch (orvel::recordKind(t)) {
        case TagKind::kNone:
            return fail(c, r.offset, strprintf("tag %d has no node (\"tag=%d\")", t, t));
        case TagKind::kRect:
            ok = readRect(c, r);
            break;
        case TagKind::kDrawAttribTable:
        case TagKind::kTransformTable:
        case TagKind::kOffsetTable:
            ok = readTable(c, r);
            break;
        case TagKind::kCounter:
            ok = readCounter(c, r);
            break;
        case TagKind::kInteger:
            ok = readInteger(c, r);
            break;
        case TagKind::kFloat:
            ok = readFloat(c, r);
            break;
        case TagKind::kDrawAttribIndex:
            ok = readDrawIndex(c, r);
            break;
        case TagKind::kTransformIndex:
            ok = readTransformIndex(c, r);
            break;
        case TagKind::kPoints:
            ok = readStroke(c, r);
            break;
        case TagKind::kOldTextSource:
        case TagKind::kOldImageSource:
        case TagKind::kImageSource:
        case TagKind::kTextSource:
            ok = readSource(c, r);
            break;
        case TagKind::kOffsetsRun:
            ok = readOffsets(c, r);
            break;
        case TagKind::kRawBytes:
            ok = readVoid(c, r);
            break;
        case TagKind::kByteArray:
            ok = readByteArray(c, r);
            break;
        case TagKind::kProxy:
            return readProxy(c, r, place);
        default:
            return readContainer(c, r, place);  // also 83 and 84, read by their framing alone
    }
    if (ok) {
        // readRecord sets the length only after this returns, and the visitor needs it now.
        r.length = c.pos - r.offset;
        visitor_->leaf(r, place);
    }
    return ok;
}

// Reads the size prefix of a framed record; on success payload covers the
// payload and c stands after it.
bool RecordFramer::framed(Cursor& c, const Record& r, Cursor& payload) {
    uint32_t size;
    if (!readVarint(c.bytes, c.pos, c.end, size))
        return fail(c, r.offset, strprintf("tag %d: the size prefix runs past the end", r.tag));
    size_t remaining = c.end - c.pos;
    // Compared with the bytes left rather than by adding to the position, so a huge prefix cannot
    // wrap around.
    if (size > remaining)
        return fail(c, r.offset,
                    strprintf("tag %d: size prefix %u is larger than the %zu bytes that follow", r.tag, size,
                              remaining));
    payload = Cursor{c.bytes, c.pos, c.pos + size, c.pool};
    // Steps over the whole payload at once. Bytes that a reader leaves unused at the end of its
    // payload therefore do not disturb the next record.
    c.pos += size;
    return true;
}

bool RecordFramer::readRect(Cursor& c, Record& r) {
    r.kind = RecordKind::Rect;
    // A rectangle has no size prefix, so its 8 bytes are checked here: four 16-bit codes, low byte
    // first.
    if (c.end - c.pos < 8) return fail(c, r.offset, strprintf("rectangle (tag %d): 8 bytes needed", r.tag));
    for (int k = 0; k < 4; ++k)
        r.rect[size_t(k)] = uint16_t(c.bytes[c.pos + 2 * k] | (c.bytes[c.pos + 2 * k + 1] << 8));
    c.pos += 8;
    return true;
}

bool RecordFramer::readTable(Cursor& c, Record& r) {
    int t = r.tag;
    TagKind tagKind = orvel::recordKind(t);
    r.kind = tagKind == TagKind::kDrawAttribTable  ? RecordKind::DrawTable
             : tagKind == TagKind::kTransformTable ? RecordKind::TransformTable
                                                   : RecordKind::OffsetTable;
    Cursor sub{};
    if (!framed(c, r, sub)) return false;
    size_t size = sub.end - sub.pos;
    const uint8_t* q = c.bytes + sub.pos;
    r.value = uint32_t(size);
    // An empty table leaves the earlier one in force instead of clearing it.
    if (size == 0 || skipped_)
        return true;  // the parser never reads records under a top-level shape or proxy
    if (tagKind == TagKind::kDrawAttribTable) {
        // A new table replaces the old one whole, without merging. The division drops an
        // incomplete last entry: 20 bytes give two entries, and the last 4 bytes are ignored.
        tables_.draw.assign(size / 8, DrawEntry());
        for (size_t i = 0; i < size / 8; ++i) {
            const uint8_t* e = q + 8 * i;
            // The entry's 8 bytes are the integer (0 to 3), the fixed value (4 and 5), the spare
            // byte (6) and the flags (7), which decide the events of a DrawIndex record.
            DrawEntry& de = tables_.draw[i];
            de.intValue = int32_t(le32(e));
            de.fixed = uint16_t(e[4] | (e[5] << 8));
            de.spare = e[6];
            de.flags = e[7];
        }
    } else if (tagKind == TagKind::kTransformTable) {
        // Each entry takes 24 bytes, six 32-bit patterns kept raw so that no conversion can alter
        // them.
        tables_.transforms.assign(size / 24, {});
        for (size_t i = 0; i < size / 24; ++i)
            for (size_t k = 0; k < 6; ++k) tables_.transforms[i][k] = le32(q + 24 * i + 4 * k);
    } else {
        tables_.offsets.assign(size / 4, 0);
        for (size_t i = 0; i < size / 4; ++i) tables_.offsets[i] = le32(q + 4 * i);
    }
    return true;
}

bool RecordFramer::readCounter(Cursor& c, Record& r) {
    r.kind = RecordKind::Counter;
    uint32_t v;
    if (!readVarint(c.bytes, c.pos, c.end, v))
        return fail(c, r.offset, strprintf("count record (tag %d) runs past the end", r.tag));
    r.value = v;
    if (!skipped_) {
        // The distance from the first counter tag is the slot, so this depends on the counter tags
        // being consecutive.
        tables_.counters[r.tag - orvel::kTagPathDataCount] = v;
        tables_.haveCounter[r.tag - orvel::kTagPathDataCount] = true;
    }
    return true;
}

bool RecordFramer::readInteger(Cursor& c, Record& r) {
    r.kind = RecordKind::Integer;
    uint32_t v;
    if (!readVarint(c.bytes, c.pos, c.end, v))
        return fail(c, r.offset, strprintf("integer record (tag %d) runs past the end", r.tag));
    r.value = v;
    return true;
}

// The bits are kept as read and not turned into a float, which preserves every pattern, NaNs
// included.
bool RecordFramer::readFloat(Cursor& c, Record& r) {
    r.kind = RecordKind::Float;
    if (c.end - c.pos < 4)
        return fail(c, r.offset, strprintf("float record (tag %d): 4 bytes needed", r.tag));
    r.floatBits = le32(c.bytes + c.pos);
    c.pos += 4;
    return true;
}

bool RecordFramer::readDrawIndex(Cursor& c, Record& r) {
    r.kind = RecordKind::DrawIndex;
    uint32_t v;
    if (!readVarint(c.bytes, c.pos, c.end, v))
        return fail(c, r.offset, "draw-attribute index runs past the end");
    // Stored before the range check, so that broken() can still show the offending index.
    r.value = v;
    // Checked against the table as it stands at this point of the walk. A table that comes later
    // does not help, and with no table yet every index fails.
    if (v >= tables_.draw.size())
        return fail(
            c, r.offset,
            strprintf("draw-attribute index %u, but the table has %zu entries (\"DrawAttribIndex index\")", v,
                      tables_.draw.size()));
    // The entry goes into the record because a later table may replace this one. Below a top-level
    // shape or proxy, tables are not taken over, so the lookup uses those read outside it.
    r.draw = tables_.draw[v];
    return true;
}

bool RecordFramer::readTransformIndex(Cursor& c, Record& r) {
    r.kind = RecordKind::TransformIndex;
    uint32_t v;
    if (!readVarint(c.bytes, c.pos, c.end, v)) return fail(c, r.offset, "transform index runs past the end");
    r.value = v;
    // The same rule as for draw attributes: only the transform table read so far counts.
    if (v >= tables_.transforms.size())
        return fail(c, r.offset,
                    strprintf("transform index %u, but the table has %zu entries (\"TransformIndex index\")",
                              v, tables_.transforms.size()));
    r.transform = tables_.transforms[v];
    return true;
}

// Points payload: count, marker 0x40, x block, y block.
bool RecordFramer::readPointsPayload(Cursor& p, Record& r) {
    uint32_t n;
    if (!readVarint(p.bytes, p.pos, p.end, n))
        return fail(p, r.offset, strprintf("points record (tag %d): the count runs past the payload", r.tag));
    if (p.pos >= p.end || p.bytes[p.pos] != kPointsMarker)
        return fail(
            p, r.offset,
            strprintf("points record (tag %d): marker is not 0x40 (\"Points check fix error\")", r.tag));
    ++p.pos;
    // A point takes 4 bytes, two for x and two for y. The product is formed in 64 bits, since a
    // count of 0x40000000 would come to 0 in 32 and pass.
    if (uint64_t(n) * 4 > p.end - p.pos)
        return fail(p, r.offset,
                    strprintf("points record (tag %d): %u points do not fit in the payload", r.tag, n));
    r.pointCount = n;
    // Points into the input without copying, so the record's codes are valid only as long as the
    // input buffer. With 3 points the x codes fill bytes 0 to 5 and the y codes 6 to 11.
    r.pointCodes = p.bytes + p.pos;
    return true;
}

// A points record, and the pressure or verbs record right after it that the
// library pairs with it into one stroke.
bool RecordFramer::readStroke(Cursor& c, Record& r) {
    r.kind = RecordKind::Points;
    Cursor sub{};
    if (!framed(c, r, sub)) return false;
    if (!readPointsPayload(sub, r)) return false;
    // Taken before a second record is joined on, because the final record length covers both.
    r.pointsLength = c.pos - r.offset;
    // Looks at the next tag without consuming it. Since c ends with the enclosing list, a pair
    // never reaches across the end of a container.
    if (c.pos < c.end && (c.bytes[c.pos] == kPressureTag || c.bytes[c.pos] == kVerbsTag))
        return readStrokePair(c, r);
    return true;
}

bool RecordFramer::readStrokePair(Cursor& c, Record& r) {
    int b = c.bytes[c.pos];
    const char* what = b == kPressureTag ? "pressure" : "verbs";
    r.pairOffset = c.pos;
    // A record of its own for the second half, so that errors carry its offset and tag instead of
    // those of the points record. It is not reported to the visitor separately.
    Record pair;
    pair.offset = c.pos;
    pair.tag = b;
    ++c.pos;
    Cursor p{};
    if (!framed(c, pair, p)) return false;
    uint32_t n;
    if (!readVarint(p.bytes, p.pos, p.end, n))
        return fail(p, pair.offset, strprintf("%s record: the count runs past the payload", what));
    uint8_t marker = b == kPressureTag ? kPressureMarker : kVerbsMarker;
    if (p.pos >= p.end || p.bytes[p.pos] != marker)
        return fail(p, pair.offset,
                    b == kPressureTag ? "pressure record: marker is not 0x40 (\"Pressure check fix error\")"
                                      : "verbs record: marker is not 0x00 (\"Verbs check None error\")");
    ++p.pos;
    if (n > p.end - p.pos)
        return fail(p, pair.offset, strprintf("%s record: %u values do not fit in the payload", what, n));
    if (b == kPressureTag) {
        // The kind changes only once the second record has passed its checks; a failed pair is
        // still reported as Points. The span has its own count n, which may differ from
        // r.pointCount.
        r.kind = RecordKind::Track;
        r.pressure = ByteSpan{p.bytes + p.pos, n};
    } else {
        r.kind = RecordKind::PointsVerbs;
        r.bytes = ByteSpan{p.bytes + p.pos, n};
    }
    r.pairLength = c.pos - r.pairOffset;
    return true;
}

// Reads two numbers, an index into the offset table or a direct pool offset, and then a length in
// bytes. Both forms end in sourceOffset and sourceLength, so a visitor need not tell them apart.
bool RecordFramer::readSource(Cursor& c, Record& r) {
    int t = r.tag;
    TagKind k = orvel::recordKind(t);
    bool image = k == TagKind::kOldImageSource || k == TagKind::kImageSource;
    // The offset form: the pool offset itself instead of an index.
    bool old = k == TagKind::kOldTextSource || k == TagKind::kOldImageSource;
    r.kind = image ? RecordKind::Image : RecordKind::Text;
    uint32_t a, len;
    const std::vector<uint32_t>& offsets = tables_.offsets;
    if (!readVarint(c.bytes, c.pos, c.end, a))
        return fail(c, r.offset, strprintf("source record (tag %d) runs past the end", t));
    // A text index is checked before the length is read, an image index only after it. The order
    // decides which error is told when the index is bad and the length is cut off too.
    if (!old && !image && a >= offsets.size())
        return fail(
            c, r.offset,
            strprintf("text source index %u, but the offset table has %zu entries (\"TextSource index\")", a,
                      offsets.size()));
    if (!readVarint(c.bytes, c.pos, c.end, len))
        return fail(c, r.offset, strprintf("source record (tag %d) runs past the end", t));
    r.value = a;
    r.sourceLength = len;
    if (!old) {
        if (a >= offsets.size())
            return fail(c, r.offset,
                        strprintf("image source index %u, but the offset table has %zu entries "
                                  "(\"ImageSource index\")",
                                  a, offsets.size()));
        r.sourceOffset = offsets[a];
    } else {
        r.sourceOffset = a;
    }
    // Counted in bytes for both pools, so the text pool's 16-bit units are doubled.
    uint64_t total = image ? bytes_.images.size : uint64_t(bytes_.textUnits) * 2;
    // The first test keeps the subtraction from wrapping. In a pool of 100 bytes, offset 90 with
    // length 10 fits and length 11 does not; offset 100 with length 0 fits.
    if (r.sourceOffset <= total && len <= total - r.sourceOffset) return true;
    if (image)
        return outsidePool(
            c, r, Pool::Images,
            strprintf("image source: %u bytes at offset 0x%x lie outside the image pool of %llu bytes", len,
                      r.sourceOffset, (unsigned long long)total));
    if (old)
        return outsidePool(
            c, r, Pool::Texts,
            strprintf("text source (tag 53): %u bytes at offset 0x%x lie outside the text pool of "
                      "%llu bytes",
                      len, r.sourceOffset, (unsigned long long)total));
    // Only the indexed text form gets here: the walk continues, and ExpectedEvents emits nothing
    // for the record.
    r.skipped = true;  // the library passes over it without an event
    r.poolMissing = bytes_.missingTexts != nullptr && passMissing_;
    return true;
}

// True means that the caller may go on with the record marked poolMissing, which takes both a
// missing pool and passMissing_. Otherwise the error is stored and the result is false.
bool RecordFramer::outsidePool(const Cursor& c, Record& r, Pool pool, const std::string& message) {
    bool images = pool == Pool::Images;
    const char* missing = images ? bytes_.missingImages : bytes_.missingTexts;
    if (missing && passMissing_) {
        r.poolMissing = true;
        return true;
    }
    std::string note = missingPoolNote(bytes_, pool);
    // The option is suggested only when the pool holds nothing; with a pool present, the range
    // itself is wrong.
    bool empty = images ? bytes_.images.size == 0 : bytes_.textUnits == 0;
    const char* hint = images ? " (give --images)" : " (give --texts)";
    bool failed = fail(c, r.offset, message + (note.empty() ? "" : ": " + note) + (empty ? hint : ""));
    if (missing) error_.missingPool = pool;
    return failed;
}

std::string missingPoolNote(const DocumentBytes& bytes, Pool pool) {
    if (pool == Pool::Images && bytes.missingImages)
        return std::string("the image pool ") + bytes.missingImages + " is missing";
    if (pool == Pool::Texts && bytes.missingTexts)
        return std::string("the text pool ") + bytes.missingTexts + " is missing";
    return "";
}

bool RecordFramer::readOffsets(Cursor& c, Record& r) {
    r.kind = RecordKind::Offsets;
    Cursor sub{};
    if (!framed(c, r, sub)) return false;
    uint32_t n;
    if (!readShortVarint(sub.bytes, sub.pos, sub.end, n))
        return fail(sub, r.offset, "offsets record: the count runs past the payload (\"offsets error\")");
    if (sub.pos >= sub.end || sub.bytes[sub.pos] != orvel::kRawMarker)
        return fail(sub, r.offset, "offsets record: marker is not 0 (\"offsets check error\")");
    ++sub.pos;
    if (uint64_t(n) * 4 > sub.end - sub.pos)
        return fail(sub, r.offset, strprintf("offsets record: %u offsets do not fit in the payload", n));
    r.value = n;
    // The value is the 4n bytes after the marker. The library takes the whole
    // payload as used, also the 1 to 3 bytes after the value that a length not
    // a multiple of 4 leaves.
    r.bytes = ByteSpan{sub.bytes + sub.pos, sub.end - sub.pos};
    return true;
}

bool RecordFramer::readVoid(Cursor& c, Record& r) {
    r.kind = RecordKind::Void;
    Cursor sub{};
    if (!framed(c, r, sub)) return false;
    // The whole payload is the value, with no marker, and it may be empty.
    r.bytes = ByteSpan{sub.bytes + sub.pos, sub.end - sub.pos};
    return true;
}

bool RecordFramer::readByteArray(Cursor& c, Record& r) {
    r.kind = RecordKind::ByteArray;
    Cursor sub{};
    if (!framed(c, r, sub)) return false;
    // The marker is required even for an array without data, so the shortest valid payload is one
    // byte and yields an empty span.
    if (sub.pos >= sub.end)
        return fail(c, r.offset, strprintf("array record (tag %d) has no marker byte", r.tag));
    if (sub.bytes[sub.pos] != orvel::kRawMarker)
        return fail(c, r.offset,
                    strprintf("array record (tag %d): marker is not 0 (\"check!=0,error\")", r.tag));
    r.bytes = ByteSpan{sub.bytes + sub.pos + 1, sub.end - sub.pos - 1};
    return true;
}

// Charges each proxy with the length it refers to and never gives it back. Nesting limits alone
// would not do: a few levels of records that each hold several proxies to the next multiply the
// work. The added 1 keeps the limit above zero when both buffers are empty.
bool RecordFramer::proxyBudgetLeft(uint32_t length) {
    proxyBytes_ += length;
    return proxyBytes_ <= orvel::kProxyReadFactor * int64_t(bytes_.document.size + bytes_.images.size + 1);
}

bool RecordFramer::readProxy(Cursor& c, Record& r, const Place& place) {
    r.kind = RecordKind::Proxy;
    uint32_t off, len;
    if (!readVarint(c.bytes, c.pos, c.end, off) || !readVarint(c.bytes, c.pos, c.end, len))
        return fail(c, r.offset, "proxy record runs past the end");
    r.sourceOffset = off;
    r.sourceLength = len;
    // Added in 64 bits, so an offset near the 32-bit limit cannot wrap back into the pool.
    if (uint64_t(off) + len > bytes_.images.size) {
        if (!outsidePool(c, r, Pool::Images,
                         strprintf("proxy: %u bytes at offset 0x%x lie outside the image pool of %zu bytes",
                                   len, off, bytes_.images.size)))
            return false;
        // The records behind it are in the missing pool: an empty proxy.
        r.length = c.pos - r.offset;
        // Both calls are made, so that visitors keeping a stack stay balanced.
        visitor_->open(r, place);
        visitor_->close(r, place);
        return true;
    }
    if (len == 0) return fail(c, r.offset, "proxy of length 0");
    r.length = c.pos - r.offset;
    // The range bounds the target, but just one record is read from it; bytes after that record
    // are not looked at.
    Cursor target{bytes_.images.data, off, size_t(off) + len, true};
    if (place.top) {
        // The parser passes over a proxy at the top level without reading the
        // record it refers to; the tool still reads it, without disturbing the walk.
        visitor_->open(r, place);
        // While this is above zero, tables and counters are parsed but not stored, and the places
        // handed to the visitor are marked as skipped.
        ++skipped_;
        ++proxyDepth_;
        bool ok = proxyBudgetLeft(len)
                      ? readRecord(target, false, place.depth + 1)
                      : fail(c, r.offset, "proxies that read the same records again and again");
        --proxyDepth_;
        --skipped_;
        // The failure becomes a message in skippedPartErrors_ and is cleared from the walk. The
        // visitor is told before close(), so it can drop the records left open below this one.
        if (!ok) {
            std::string message =
                strprintf("%s (at %s)", error_.message.c_str(), offText(error_.offset, true).c_str());
            skippedPartErrors_.push_back(message);
            clearError();
            visitor_->skippedPartFailed(r, message);
        }
        visitor_->close(r, place);
        return true;
    }
    // The chain limit stops a proxy that leads back to itself, and the budget stops wide
    // repetition. Both are tested before open(), so a refused proxy is reported only through
    // broken().
    if (!proxyBudgetLeft(len) || proxyDepth_ + 1 > orvel::kMaxProxyChain)
        return fail(c, r.offset,
                    "proxies that lead back into each other or read the same records again and again "
                    "(\"ProxyLatency loop error\")");
    visitor_->open(r, place);
    ++proxyDepth_;
    bool ok = readRecord(target, false, place.depth + 1);
    --proxyDepth_;
    // After a failure there is no close(), and the same holds for containers: a visitor must
    // expect records still open when the walk stops.
    if (ok) visitor_->close(r, place);
    return ok;
}

bool RecordFramer::readContainer(Cursor& c, Record& r, const Place& place) {
    int t = r.tag;
    TagKind k = orvel::recordKind(t);
    r.kind = k == TagKind::kShape       ? RecordKind::Shape
             : k == TagKind::kCandidate ? RecordKind::Candidate
             : k == TagKind::kStroke    ? RecordKind::BareStroke
                                        : RecordKind::Container;
    Cursor sub{};
    if (!framed(c, r, sub)) return false;
    // c already stands after the payload while sub covers the children, so open() gets the full
    // length before any child is read.
    r.length = c.pos - r.offset;
    visitor_->open(r, place);
    if (place.top && k == TagKind::kShape) {
        // A top-level shape reports nothing and its children are not read by the
        // parser; read them without letting them change the walk.
        ++skipped_;
        bool ok = readList(sub, false, place.depth + 1);
        --skipped_;
        // Handled as for a top-level proxy: note the message, clear the error, tell the visitor
        // and carry on with the next top-level record. A shape deeper down does not come here, and
        // its failure ends the walk.
        if (!ok) {
            std::string message = strprintf("%s (at %s)", error_.message.c_str(),
                                            offText(error_.offset, error_.inPool).c_str());
            skippedPartErrors_.push_back(message);
            clearError();
            visitor_->skippedPartFailed(r, message);
        }
        visitor_->close(r, place);
        return true;
    }
    if (!readList(sub, false, place.depth + 1)) return false;
    visitor_->close(r, place);
    return true;
}

}  // namespace ot
