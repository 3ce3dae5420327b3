// Fixtures of the stroke tests: exact-size byte buffers, node parses on them,
// documents written through a serializer and strokes read back from one.
#ifndef ORVEL_TESTS_STROKES_STROKE_FIXTURES_H
#define ORVEL_TESTS_STROKES_STROKE_FIXTURES_H

#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Orvel.h"
#include "codec/byte_stream.h"
#include "context/hand_context.h"
#include "support/exact_bytes.h"
#include "support/test_support.h"

namespace stroke_test {

using orvel_test::Bytes;

using orvel_test::ExactBytes;

// What a node's parse of some bytes (those after its tag byte) gave.
struct NodeParse {
    int consumed;
    std::string output;
};

// Runs node.parse over an exact-size copy of `afterTag`. The copy lives in
// `keep`, since the node's value may point into it.
inline NodeParse parseNode(orvel::Node& node, const Bytes& afterTag, std::unique_ptr<ExactBytes>& keep) {
    keep.reset(new ExactBytes(afterTag));
    orvel::ByteStream in;
    in.data = keep->data();
    in.size = keep->size();
    in.pos = 0;
    NodeParse result{0, ""};
    result.output = orvel_test::captureOutput([&] { result.consumed = node.parse(in); });
    return result;
}

// A fresh context, made without its construction line reaching the test's output.
inline std::unique_ptr<orvel::HandContext> quietContext() {
    std::unique_ptr<orvel::HandContext> context;
    orvel_test::captureOutput([&] { context.reset(new orvel::HandContext()); });
    return context;
}

// A malformed payload after a stroke record's tag byte, and the line its
// parse must print (empty: none).
struct RefusedPayload {
    const char* name;
    const char* afterTag;
    const char* output;
};

// Each payload parsed on a fresh context by the node that nodeOf picks:
// refused within its bytes (0 consumed, ERROR) with exactly its line.
template <typename NodeOf>
void expectRefused(NodeOf nodeOf, std::initializer_list<RefusedPayload> cases) {
    for (const RefusedPayload& c : cases) {
        SCOPED_TRACE(c.name);
        auto context = quietContext();
        orvel::Node& node = nodeOf(*context);
        std::unique_ptr<ExactBytes> keep;
        NodeParse r = parseNode(node, orvel_test::hex(c.afterTag), keep);
        EXPECT_EQ(r.consumed, 0);
        EXPECT_EQ(r.output, c.output);
        EXPECT_EQ(node.state, orvel::ERROR);
    }
}

// Version byte, body length and body.
inline Bytes document(const Bytes& body) {
    orvel::ByteArray header;
    orvel::writeVarint(header, 0);
    orvel::writeVarint(header, static_cast<uint32_t>(body.size()));
    Bytes out(header.data(), header.data() + header.size());
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

inline Bytes concat(const Bytes& a, const Bytes& b) {
    Bytes out = a;
    out.insert(out.end(), b.begin(), b.end());
    return out;
}

// A finished document with its pools and what the library printed.
struct Written {
    Bytes doc;
    Bytes image;
    std::vector<uint16_t> text;
    std::string output;
};

// Writes one document on a fresh serializer: startDocument, body, endDocument.
inline Written writeDocument(const std::function<void(Serializer*)>& body) {
    Written w;
    Serializer* s = nullptr;
    orvel_test::captureOutput([&] { s = Orvel::Factory::newSerializer(0); });
    // Only what the document's own calls print.
    w.output = orvel_test::captureOutput([&] {
        s->startDocument();
        body(s);
        s->endDocument();
    });
    w.doc = orvel_test::documentOf(s);
    w.image = orvel_test::imagePoolOf(s);
    w.text = orvel_test::textPoolOf(s);
    Orvel::Factory::delSerializer(s);
    return w;
}

// A stroke as the host holds it.
struct Stroke {
    std::vector<float> points;
    std::vector<float> pressure;
    std::vector<uint8_t> verbs;

    PathData record() const {
        PathData r = {};
        r.pPoints = points.empty() ? nullptr : points.data();
        r.nPointValues = static_cast<int>(points.size());
        r.pPressure = pressure.empty() ? nullptr : pressure.data();
        r.nPressure = static_cast<int>(pressure.size());
        r.pVerbs = verbs.empty() ? nullptr : verbs.data();
        r.nVerbs = static_cast<int>(verbs.size());
        return r;
    }
};

// One event of a read, with copies of what its values point at.
struct ReadEvent {
    int event = 0;
    int tag = 0;
    int valueType = 0;
    const PathData* record = nullptr;  // stroke values only
    const unsigned char* bytes = nullptr;
    int bytesLength = 0;
    PathData fields = {};  // copy of *record
    std::vector<float> points;
    std::vector<float> pressure;
    std::vector<uint8_t> verbs;
};

// Walks a parser to END_DOCUMENT or ERROR (at most maxEvents events).
inline std::vector<ReadEvent> readEvents(PullParser* p, int maxEvents = 1000000) {
    std::vector<ReadEvent> events;
    for (int i = 0; i < maxEvents; ++i) {
        ReadEvent e;
        e.event = p->next();
        e.tag = p->getTag();
        e.valueType = p->getValueType();
        if (e.event == Orvel::VALUE) {
            e.bytes = p->getBytes();
            e.bytesLength = p->getBytesLength();
            e.record = Orvel::readPathData(p);
        }
        if (e.record != nullptr) {
            e.fields = *e.record;
            if (e.fields.nPointValues > 0)
                e.points.assign(e.fields.pPoints, e.fields.pPoints + e.fields.nPointValues);
            if (e.fields.nPressure > 0) {
                e.pressure.assign(e.fields.pPressure, e.fields.pPressure + e.fields.nPressure);
            }
            if (e.fields.nVerbs > 0) e.verbs.assign(e.fields.pVerbs, e.fields.pVerbs + e.fields.nVerbs);
        }
        events.push_back(e);
        if (e.event == Orvel::END_DOCUMENT || e.event == Orvel::ERROR) break;
    }
    return events;
}

// Reads a document (borrowed from an exact-size copy) on a fresh parser.
struct Read {
    std::vector<ReadEvent> events;
    std::string output;
};
inline Read readDocument(const Bytes& doc, const Bytes& image = {}) {
    Read r;
    ExactBytes exact(doc);
    ExactBytes pool(image);
    r.output = orvel_test::captureOutput([&] {
        PullParser* p = Orvel::Factory::newPullParser(0);
        p->setInput(exact.data(), exact.size(), false);
        p->setImageData(pool.data(), pool.size(), false);
        r.events = readEvents(p);
        Orvel::Factory::delPullParser(p);
    });
    return r;
}

// The trace of a document (borrowed from an exact-size copy) on a fresh
// parser, and everything the library printed meanwhile.
struct Traced {
    std::string trace;
    std::string output;
};
inline Traced traced(const Bytes& doc, const Bytes& image = {}, const std::vector<uint16_t>& text = {}) {
    Traced t;
    ExactBytes exact(doc);
    ExactBytes pool(image);
    std::unique_ptr<uint16_t[]> units(new uint16_t[text.size()]);
    if (!text.empty()) std::memcpy(units.get(), text.data(), text.size() * sizeof(uint16_t));
    t.output = orvel_test::captureOutput([&] {
        PullParser* p = Orvel::Factory::newPullParser(0);
        p->setInput(exact.data(), exact.size(), false);
        p->setImageData(pool.data(), pool.size(), false);
        p->setTextData(units.get(), static_cast<int>(text.size()), false);
        t.trace = orvel_test::trace(p, 1000000);
        Orvel::Factory::delPullParser(p);
    });
    return t;
}

// The lines of `output` that begin with `prefix`, each up to its line end.
inline std::vector<std::string> linesWith(const std::string& output, const std::string& prefix) {
    std::vector<std::string> lines;
    for (size_t at = output.find(prefix); at != std::string::npos; at = output.find(prefix, at + 1)) {
        size_t end = output.find('\n', at);
        lines.push_back(output.substr(at, end == std::string::npos ? std::string::npos : end - at));
    }
    return lines;
}

// The stroke events of a read, in order.
inline std::vector<ReadEvent> strokesOf(const std::vector<ReadEvent>& events) {
    std::vector<ReadEvent> out;
    for (const ReadEvent& e : events) {
        if (e.record != nullptr) out.push_back(e);
    }
    return out;
}

// Passes a stroke address to a track or outline node the way the serializer
// does on this platform (64-bit value where addresses are wider than an int).
inline void writeStrokeTo(orvel::Node& node, int tag, const PathData* r) {
    if (sizeof(void*) <= sizeof(int32_t)) {
        node.writeInt(tag, static_cast<int32_t>(reinterpret_cast<uintptr_t>(r)));
    } else {
        node.writeLong(tag, static_cast<int64_t>(reinterpret_cast<uintptr_t>(r)));
    }
}

// The body of a document: what follows the version byte and the body length.
inline Bytes bodyOf(const Bytes& doc) {
    orvel::ByteStream s;
    s.data = doc.data();
    s.size = static_cast<int32_t>(doc.size());
    s.pos = 1;
    uint32_t bodyLength = 0;
    orvel::readVarint(s, &bodyLength);
    return Bytes(doc.begin() + s.pos, doc.end());
}

// The document without its leading count records (tags 5 to 8), which the
// serializer writes at the start of the global section when only strokes
// were written at the top level of the local section.
inline Bytes withoutCounters(const Bytes& doc) {
    orvel::ByteStream s;
    s.data = doc.data();
    s.size = static_cast<int32_t>(doc.size());
    s.pos = 1;
    uint32_t bodyLength = 0;
    orvel::readVarint(s, &bodyLength);
    while (!s.atEnd() && s.data[s.pos] >= 5 && s.data[s.pos] <= 8) {
        ++s.pos;
        uint32_t count = 0;
        orvel::readVarint(s, &count);
    }
    return document(Bytes(doc.begin() + s.pos, doc.end()));
}

}  // namespace stroke_test

#endif
