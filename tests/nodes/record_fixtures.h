// Fixtures of the record tests: exactly sized heap copies of byte fixtures
// (so that AddressSanitizer reports any read past their end), documents built
// around a body, whole-document reads and writes with their printed lines,
// and a context for driving single nodes.
#ifndef ORVEL_TESTS_NODES_RECORD_FIXTURES_H
#define ORVEL_TESTS_NODES_RECORD_FIXTURES_H

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Orvel.h"
#include "context/hand_context.h"
#include "support/exact_bytes.h"
#include "support/test_support.h"

namespace orvel_test {

inline Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The document around a body: version byte 0, varint body length, body.
inline Bytes documentWithBody(const Bytes& body) {
    return concat({{0x00}, varint(static_cast<uint32_t>(body.size())), body});
}

// The body of a well-formed document (what follows its two-field header).
inline Bytes bodyOf(const Bytes& document) {
    size_t pos = 1;
    while (pos < document.size() && (document[pos] & 0x80) != 0) ++pos;
    return Bytes(document.begin() + static_cast<std::ptrdiff_t>(pos + 1), document.end());
}

inline Bytes floatBytes(std::initializer_list<float> values) {
    Bytes out(values.size() * sizeof(float));
    std::memcpy(out.data(), values.begin(), out.size());
    return out;
}

// What a parser reported for a document, and everything that was printed
// from its creation to its destruction.
struct Reading {
    std::vector<Event> events;
    std::string trace;
    std::string output;
};

// Reads a document lent from exactly sized heap blocks (the pools too), on a
// fresh parser, up to END_DOCUMENT or ERROR.
inline Reading readDocument(const Bytes& document, const Bytes& imagePool = {},
                            const std::vector<uint16_t>& textPool = {}, int maxEvents = 100000) {
    Reading r;
    ExactBytes doc(document);
    ExactBytes image(imagePool);
    std::unique_ptr<uint16_t[]> text(new uint16_t[textPool.size()]);
    if (!textPool.empty()) std::memcpy(text.get(), textPool.data(), textPool.size() * 2);
    r.output = captureOutput([&] {
        PullParser* p = Orvel::Factory::newPullParser(0);
        p->setInput(doc.data(), doc.size(), false);
        p->setImageData(image.data(), image.size(), false);
        p->setTextData(text.get(), static_cast<int>(textPool.size()), false);
        r.events = walk(p, maxEvents);
        Orvel::Factory::delPullParser(p);
    });
    r.trace = describe(r.events);
    return r;
}

inline Reading readBody(const Bytes& body, const Bytes& imagePool = {}) {
    return readDocument(documentWithBody(body), imagePool);
}

// A document written on a fresh serializer with the pools that came with it.
struct Writing {
    Bytes document;
    Bytes imagePool;
    std::vector<uint16_t> textPool;
    std::string output;
};

inline Writing writeDocumentOn(Serializer* s, const std::function<void(Serializer*)>& calls) {
    Writing w;
    w.output = captureOutput([&] {
        s->startDocument();
        calls(s);
        s->endDocument();
    });
    w.document = documentOf(s);
    w.imagePool = imagePoolOf(s);
    w.textPool = textPoolOf(s);
    return w;
}

inline Writing writeDocument(const std::function<void(Serializer*)>& calls) {
    Serializer* s = nullptr;
    captureOutput([&] { s = Orvel::Factory::newSerializer(0); });
    Writing w = writeDocumentOn(s, calls);
    Orvel::Factory::delSerializer(s);
    return w;
}

inline orvel::HandContext* contextOf(Serializer* s) { return orvel::contextFromHandle(s->getContext()); }
inline orvel::HandContext* contextOf(PullParser* p) { return orvel::contextFromHandle(p->getContext()); }

// A fresh context for driving single nodes: parses on exactly sized copies of
// the bytes after a tag, writes into a local output vector.
class NodeTest : public testing::Test {
protected:
    NodeTest() {
        captureOutput([&] { context_.reset(new orvel::HandContext()); });
    }

    orvel::HandContext& context() { return *context_; }

    // Runs node.parse on a stream over exactly `afterTag` (kept alive for the
    // node's views) and returns the count consumed.
    int parseOn(orvel::Node& node, const Bytes& afterTag) {
        held_.emplace_back(afterTag);
        orvel::ByteStream in;
        in.data = held_.back().data();
        in.size = held_.back().size();
        in.pos = 0;
        return node.parse(in);
    }

    std::string outputOf(const std::function<void()>& fn) { return captureOutput(fn); }

    static Bytes bytesOf(const orvel::ByteArray& a) { return Bytes(a.data(), a.data() + a.size()); }

private:
    std::unique_ptr<orvel::HandContext> context_;
    std::deque<ExactBytes> held_;
};

}  // namespace orvel_test

#endif
