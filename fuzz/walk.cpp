/*
 * Steps a parser through its document and turns each event into a WalkEvent, checking on the way
 * that the getters agree with one another and that stroke records are well formed. Contents behind
 * pointers are hashed, and most are also remembered in a list shared by the whole walk. When the
 * walk stops, each remembered run is hashed again to prove that it did not change while the parser
 * moved on. A broken rule ends in fail(), which aborts the process.
 */
#include "walk.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace orvel_fuzz {

namespace {

// A value whose contents must stay as they were until the walk ends.
struct HeldValue {
    const unsigned char* data;
    size_t length;
    // Hash of the bytes when they were handed out. The pointer is borrowed, so the parser's
    // buffers must outlive the final check in walkDocument.
    uint64_t hash;
};

// Values that live in a node (rectangles, transforms) are valid only until
// the next record of that node; all others until the next input.
bool heldUntilEnd(int tag) { return tag != 2 && tag != 54 && tag != 49; }

// Checks the record's shape, then hashes its counts and arrays into one number. Each array that is
// not empty is added to held, and copy, if given, receives the counts and the raw bytes.
uint64_t hashStroke(const PathData& r, int tag, std::vector<HeldValue>& held, std::vector<uint8_t>* copy) {
    if (r.reserved != 0) fail("stroke record with reserved != 0");
    // nPointValues counts floats, two to a point, so 3 points give 6 and an odd number is an
    // error.
    if (r.nPointValues < 0 || (r.nPointValues & 1) != 0) fail("stroke record with an odd point count");
    if (r.nPointValues > 0 && r.pPoints == nullptr) fail("stroke record without points");
    if (tag == Orvel::TAG_TRACK && (r.pVerbs != nullptr || r.nVerbs != 0)) fail("track with verbs");
    if (tag == Orvel::TAG_OUTLINE && (r.pPressure != nullptr || r.nPressure != 0))
        fail("outline with pressure");
    if (r.nPressure < 0 || r.nVerbs < 0) fail("stroke record with a negative count");
    if (r.nPressure > 0 && r.pPressure == nullptr) fail("track without pressure values");
    if (r.nVerbs > 0 && r.pVerbs == nullptr) fail("outline without verbs");
    // The counts go into the hash first, so an array that is empty, and skipped below, still shows
    // in the result.
    uint64_t h = hashBytes(&r.nPointValues, sizeof r.nPointValues);
    h = hashBytes(&r.nPressure, sizeof r.nPressure, h);
    h = hashBytes(&r.nVerbs, sizeof r.nVerbs, h);
    if (copy != nullptr) {
        const int counts[] = {r.nPointValues, r.nPressure, r.nVerbs};
        const uint8_t* c = reinterpret_cast<const uint8_t*>(counts);
        copy->assign(c, c + sizeof counts);
    }
    // Lengths are in bytes: an outline with 4 point values and 2 verbs gives runs of 16, 0 and 2.
    struct Run {
        const void* data;
        size_t length;
    } runs[] = {{r.pPoints, 4u * static_cast<size_t>(r.nPointValues)},
                {r.pPressure, 4u * static_cast<size_t>(r.nPressure)},
                {r.pVerbs, static_cast<size_t>(r.nVerbs)}};
    for (const Run& run : runs) {
        if (run.length == 0) continue;
        uint64_t one = hashBytes(run.data, run.length);
        // The array's own hash serves twice: for the check at the end of the walk, and folded into
        // the record's hash.
        held.push_back({static_cast<const unsigned char*>(run.data), run.length, one});
        if (copy != nullptr) {
            const uint8_t* b = static_cast<const uint8_t*>(run.data);
            copy->insert(copy->end(), b, b + run.length);
        }
        h = hashBytes(&one, sizeof one, h);
    }
    return h;
}

// Reads the parser's current event without advancing it. With keep set, the bytes of runs and
// strokes are copied as well.
WalkEvent record(PullParser* parser, std::vector<HeldValue>& held, bool keep) {
    WalkEvent e;
    e.event = parser->getEventType();
    e.tag = parser->getTag();
    // Every getter is called after every event, whatever it is.
    int valueType = parser->getValueType();
    int i = parser->getInt();
    long long l = parser->getLong();
    float f = parser->getFloat();
    double d = parser->getDouble();
    int length = parser->getBytesLength();
    const unsigned char* bytes = parser->getBytes();
    (void)parser->getContext();
    (void)l;
    // NaN is unequal to itself, so a NaN float is matched by asking whether the double is NaN too.
    if (!(std::isnan(f) ? std::isnan(d) : d == static_cast<double>(f)))
        fail("getDouble differs from getFloat");
    // Other events leave value type, value and content at zero, so whatever the getters gave for
    // them takes no part in comparisons.
    if (e.event != Orvel::VALUE) return e;
    e.valueType = valueType;
    // Strokes are tried before plain byte runs. Their value stays 0, and the content hash stands
    // for the whole record.
    if (const PathData* stroke = Orvel::readPathData(parser)) {
        if (parser->getBytes() != reinterpret_cast<const unsigned char*>(stroke->pPoints)) {
            fail("stroke value whose byte pointer is not its point floats");
        }
        e.content = hashStroke(*stroke, e.tag, held, keep ? &e.bytes : nullptr);
        return e;
    }
    if (valueType == Orvel::VALUE_BYTES) {
        if (length < 0) fail("byte run with a negative length");
        if (length > 0 && bytes == nullptr) fail("byte run without data");
        e.value = length;
        if (length > 0) {
            e.content = hashBytes(bytes, static_cast<size_t>(length));
            // Runs under tags 2, 54 and 49 are hashed now but not held, since their storage may be
            // reused before the walk ends.
            if (heldUntilEnd(e.tag)) held.push_back({bytes, static_cast<size_t>(length), e.content});
            if (keep) e.bytes.assign(bytes, bytes + length);
        }
        return e;
    }
    if (valueType != Orvel::VALUE_INT && valueType != Orvel::VALUE_FLOAT)
        fail("VALUE with an unknown value type");
    e.value = i;  // a float's bits share the integer's place
    return e;
}

}  // namespace

// FNV-1a order: xor the byte in, then multiply, wrapping at 64 bits. An empty run returns the
// seed. Passing an earlier hash as the seed continues it, so hashing a and then b equals hashing
// their bytes joined.
uint64_t hashBytes(const void* data, size_t length, uint64_t seed) {
    const unsigned char* p = static_cast<const unsigned char*>(data);
    uint64_t h = seed;
    for (size_t k = 0; k < length; ++k) {
        h ^= p[k];
        h *= 1099511628211ull;
    }
    return h;
}

// maxEvents has to be set by the caller: at its default of 0, a walk that goes past its first
// event fails as a runaway.
std::vector<WalkEvent> walkDocument(PullParser* parser, const WalkOptions& options) {
    std::vector<WalkEvent> events;
    std::vector<HeldValue> held;
    for (;;) {
        int event = parser->next();
        if (event != parser->getEventType()) fail("next() and getEventType() disagree");
        if (event < Orvel::END_DOCUMENT || event > Orvel::ERROR) fail("next() gave an unknown event");
        events.push_back(record(parser, held, options.keepContent));
        if (event == Orvel::END_DOCUMENT) break;
        if (event == Orvel::ERROR && !options.pastErrors) break;
        if (options.stopAfter != 0 && events.size() >= options.stopAfter) break;
        if (events.size() > options.maxEvents) fail("runaway walk: " + describe(events, events.size() - 40));
    }
    // Runs after an early stop too, so an abandoned walk is checked as strictly as a full one.
    for (const HeldValue& v : held) {
        if (hashBytes(v.data, v.length) != v.hash)
            fail("a value handed out during the walk changed before its end");
    }
    return events;
}

// Writes events as event:tag, and values as event:tag=type/value/hash with the hash in
// hexadecimal. A start beyond the last event gives an empty string.
std::string describe(const std::vector<WalkEvent>& events, size_t from, size_t count) {
    std::string out;
    char buf[96];
    for (size_t k = from; k < events.size() && k < from + count; ++k) {
        const WalkEvent& e = events[k];
        std::snprintf(buf, sizeof buf, "%s%d:%d", out.empty() ? "" : " ", e.event, e.tag);
        out += buf;
        if (e.event == Orvel::VALUE) {
            std::snprintf(buf, sizeof buf, "=%d/%lld/%llx", e.valueType, static_cast<long long>(e.value),
                          static_cast<unsigned long long>(e.content));
            out += buf;
        }
    }
    return out;
}

// Standard output is flushed first so that lines already printed are not lost in the abort, which
// skips the normal flushing at exit.
void fail(const std::string& message) {
    std::fflush(stdout);
    std::fprintf(stderr, "orvel fuzz: %s\n", message.c_str());
    std::fflush(stderr);
    std::abort();
}

}  // namespace orvel_fuzz
