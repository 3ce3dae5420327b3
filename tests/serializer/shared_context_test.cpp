// Serializers and parsers sharing one context: documents written one after
// another carry the same tables, every order of creation and destruction
// leaves the survivors usable, and an abandoned write leaves nothing behind.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "nodes/record_fixtures.h"

namespace orvel_test {
namespace {

// Reads a document lent from exactly sized heap blocks with a given parser.
std::string traceWith(PullParser* p, const Bytes& document, const Bytes& imagePool = {}) {
    ExactBytes doc(document);
    ExactBytes image(imagePool);
    std::string t;
    captureOutput([&] {
        p->setInput(doc.data(), doc.size(), false);
        p->setImageData(image.data(), image.size(), false);
        t = trace(p);
    });
    return t;
}

void shapeWithAttributes(Serializer* s, int tag, int attrib, int value) {
    s->startTag(tag);
    s->writeInt(82, attrib);
    s->writeInt(96, value);
    s->endTag(tag);
}

TEST(SharedContext, SerializersWriteDocumentsInTurn) {
    Serializer* a = quietSerializer(0);
    Serializer* b = quietSerializer(a->getContext());
    Writing first = writeDocumentOn(a, [](Serializer* s) { shapeWithAttributes(s, 57, 5, 1); });
    Writing second = writeDocumentOn(b, [](Serializer* s) {
        shapeWithAttributes(s, 57, 6, 2);
        shapeWithAttributes(s, 58, 5, 3);
    });
    EXPECT_EQ(toHex(bodyOf(first.document)), "03 08 05 00 00 00 00 00 00 01 39 04 60 01 30 00");
    EXPECT_EQ(toHex(bodyOf(second.document)),
              "03 10 05 00 00 00 00 00 00 01 06 00 00 00 00 00 00 01 39 04 60 02 30 01 3A 04 60 03 30 00");
    // Both hand out the context's one document buffer.
    EXPECT_EQ(a->getData(), b->getData());
    EXPECT_EQ(toHex(documentOf(a)), toHex(second.document));
    Writing third = writeDocumentOn(a, [](Serializer* s) { shapeWithAttributes(s, 59, 6, 4); });
    EXPECT_EQ(readDocument(third.document).trace, "3:85 3:59 5:96=4 5:82=6 4:59 2:85");
    deleteQuietly(a);
    deleteQuietly(b);
}

TEST(SharedContext, ParserFirstThenSerializer) {
    PullParser* p = quietParser(0);
    Serializer* s = nullptr;
    EXPECT_EQ(captureOutput([&] { s = Orvel::Factory::newSerializer(p->getContext()); }), "");
    EXPECT_EQ(s->getContext(), p->getContext());
    EXPECT_EQ(contextOf(s)->refCount, 2);
    deleteQuietly(p);
    EXPECT_EQ(contextOf(s)->refCount, 1);
    Writing w = writeDocumentOn(s, [](Serializer* ser) { shapeWithAttributes(ser, 57, 5, 1); });
    EXPECT_EQ(readDocument(w.document).trace, "3:85 3:57 5:96=1 5:82=5 4:57 2:85");
    deleteQuietly(s);
}

TEST(SharedContext, SerializerFirstThenParser) {
    Serializer* s = quietSerializer(0);
    PullParser* p = quietParser(s->getContext());
    Writing w = writeDocumentOn(s, [](Serializer* ser) {
        shapeWithAttributes(ser, 57, 5, 1);
        ser->startTag(57);
        ser->startTag(72);
        ser->writeInt(96, 2);
        ser->endTag(72);
        ser->endTag(57);
    });
    deleteQuietly(s);
    EXPECT_EQ(contextOf(p)->refCount, 1);
    EXPECT_EQ(traceWith(p, w.document, w.imagePool),
              "3:85 3:57 5:96=1 5:82=5 4:57 3:57 3:72 5:96=2 4:72 4:57 2:85");
    deleteQuietly(p);
}

TEST(SharedContext, ParserReadsTheSerializersOwnBuffers) {
    Serializer* s = quietSerializer(0);
    PullParser* p = quietParser(s->getContext());
    for (bool copy : {false, true}) {
        writeDocumentOn(s, [](Serializer* ser) {
            ser->startTag(57);
            ser->startTag(72);
            ser->writeInt(82, 7);
            ser->writeInt(96, 2);
            ser->endTag(72);
            ser->endTag(57);
        });
        std::string t;
        captureOutput([&] {
            p->setInput(s->getData(), s->getDataSize(), copy);
            p->setImageData(s->getImageData(), s->getImageDataSize(), copy);
            t = trace(p);
        });
        EXPECT_EQ(t, "3:85 3:57 3:72 5:96=2 5:82=7 4:72 4:57 2:85") << copy;
    }
    deleteQuietly(p);
    deleteQuietly(s);
}

TEST(SharedContext, TablesReadByAParserServeTheNextDocument) {
    Serializer* s = quietSerializer(0);
    PullParser* p = quietParser(s->getContext());
    // A document whose table holds two combinations, lent read-only.
    const Bytes original =
        documentWithBody(hex("03 10 01 00 00 00 00 00 00 01 02 00 00 00 00 00 00 01 39 02 30 01"));
    ExactBytes lent(original);
    captureOutput([&] {
        p->setInput(lent.data(), lent.size(), false);
        trace(p);
    });
    Writing w = writeDocumentOn(s, [](Serializer* ser) {
        shapeWithAttributes(ser, 57, 2, 1);
        shapeWithAttributes(ser, 57, 3, 2);
    });
    EXPECT_EQ(toHex(bodyOf(w.document)),
              "03 18 01 00 00 00 00 00 00 01 02 00 00 00 00 00 00 01 03 00 00 00 00 00 00 01 "
              "39 04 60 01 30 01 39 04 60 02 30 02");
    // The lent document was not written into.
    EXPECT_EQ(toHex(Bytes(lent.data(), lent.data() + lent.size())), toHex(original));
    deleteQuietly(p);
    deleteQuietly(s);
}

TEST(SharedContext, SerializerDeletedWithAttributesPendingInAnOpenContainer) {
    for (int nextTag : {57, 58}) {
        Serializer* first = quietSerializer(0);
        Serializer* second = quietSerializer(first->getContext());
        captureOutput([&] {
            first->startDocument();
            first->startTag(57);
            first->writeInt(96, 1);
            first->writeInt(82, 5);
            first->writeFloat(81, 1.5f);
        });
        deleteQuietly(first);
        Writing w = writeDocumentOn(second, [&](Serializer* s) {
            s->startTag(nextTag);
            s->writeInt(96, 2);
            s->endTag(nextTag);
        });
        EXPECT_EQ(toHex(bodyOf(w.document)), nextTag == 57 ? "39 02 60 02" : "3A 02 60 02");
        EXPECT_EQ(readDocument(w.document).trace,
                  "3:85 3:" + std::to_string(nextTag) + " 5:96=2 4:" + std::to_string(nextTag) + " 2:85");
        deleteQuietly(second);
    }
}

TEST(SharedContext, SerializerDeletedWithTheIndexNodeOpen) {
    Serializer* first = quietSerializer(0);
    Serializer* second = quietSerializer(first->getContext());
    captureOutput([&] {
        first->startDocument();
        first->startTag(57);
        first->startTag(82);
        first->writeInt(82, 5);
    });
    deleteQuietly(first);
    Writing w = writeDocumentOn(second, [](Serializer* s) {
        s->startTag(57);
        s->writeInt(96, 2);
        s->endTag(57);
    });
    EXPECT_EQ(toHex(w.document), "00 04 39 02 60 02");
    deleteQuietly(second);
}

TEST(SharedContext, SerializerDeletedWhileAParserWalks) {
    Serializer* s = quietSerializer(0);
    PullParser* p = quietParser(s->getContext());
    Writing w = writeDocumentOn(s, [](Serializer* ser) { shapeWithAttributes(ser, 57, 5, 1); });
    ExactBytes doc(w.document);
    captureOutput([&] {
        p->setInput(doc.data(), doc.size(), false);
        EXPECT_EQ(p->next(), Orvel::START_TAG);
        EXPECT_EQ(p->next(), Orvel::START_TAG);
    });
    deleteQuietly(s);
    captureOutput([&] { EXPECT_EQ(trace(p), "5:96=1 5:82=5 4:57 2:85"); });
    deleteQuietly(p);
}

// Two serializers writing documents at once on one context: each document's
// candidate (image pool) and text records are its own, whatever the other
// stages, starts or gives up in between.
TEST(SharedContext, SerializersWritingAtOnceStageTheirOwnPools) {
    Serializer* a = quietSerializer(0);
    Serializer* b = quietSerializer(a->getContext());
    Serializer* c = quietSerializer(a->getContext());
    auto stage = [](Serializer* s, int value, const char* text) {
        s->startTag(57);
        s->startTag(72);
        s->writeInt(96, value);
        s->endTag(72);
        s->endTag(57);
        s->writeBytes(70, text, 2);
    };
    captureOutput([&] {
        a->startDocument();
        stage(a, 1, "ab");
        b->startDocument();
        stage(b, 2, "cd");
        c->startDocument();
        stage(c, 3, "ef");
    });
    deleteQuietly(c);  // gives up its document with its staged records
    for (Serializer* s : {a, b}) {
        captureOutput([&] { s->endDocument(); });
        Reading r = readDocument(documentOf(s), imagePoolOf(s), textPoolOf(s));
        bool first = s == a;
        EXPECT_EQ(r.trace, std::string("3:85 3:57 3:72 5:96=") + (first ? "1" : "2") +
                               " 4:72 4:57 3:70 5:78=b2 4:70 2:85");
        EXPECT_EQ(textPoolOf(s), (first ? std::vector<uint16_t>{0x6261} : std::vector<uint16_t>{0x6463}));
    }
    deleteQuietly(a);
    deleteQuietly(b);
}

// A record opened by two serializers on one context, the second of which is
// deleted with it open: the first goes on writing. Every embedded node is
// shared, so the second's open takes the node over: the first's writes into
// the record are dropped with a printed line, and its document holds nothing
// of the second's. Tags whose node each serializer makes for itself (or
// none) are not affected.
struct TakenOverCase {
    int tag;
    const char* trace;  // the first serializer's document
    bool takenOver;
};

void PrintTo(const TakenOverCase& c, std::ostream* os) { *os << "tag_" << c.tag; }

class RecordOpenInTwoSerializers : public testing::TestWithParam<TakenOverCase> {};

TEST_P(RecordOpenInTwoSerializers, TheSurvivorWritesNoFreedOrForeignBytes) {
    const TakenOverCase& c = GetParam();
    Serializer* a = quietSerializer(0);
    Serializer* b = nullptr;
    std::string before = captureOutput([&] {
        a->startDocument();
        a->startTag(c.tag);
        b = Orvel::Factory::newSerializer(a->getContext());
        b->startDocument();
        b->startTag(c.tag);
        b->writeInt(96, 7);  // the second's value: never in the first's document
        Orvel::Factory::delSerializer(b);
    });
    std::string after = captureOutput([&] {
        a->writeInt(96, 0);
        a->writeInt(c.tag, 0);
        a->endTag(c.tag);
        a->writeInt(97, 1);  // after the record: kept in every case
        a->endDocument();
    });
    Bytes document(a->getData(), a->getData() + a->getDataSize());
    EXPECT_EQ(readDocument(document).trace, c.trace) << toHex(document);
    // Each value of the first's that is dropped is announced.
    EXPECT_EQ(after.find("dropped") != std::string::npos, c.takenOver) << after;
    deleteQuietly(a);
}

// The tags of the measurements. Containers of their own (56, 57)
// and the created leaves keep the first's records; an int handed to a
// container, byte-run or source node (57, 66, 69, 70, 72) is refused, as on
// a context of its own, and so is a value written inside a byte run (66).
constexpr const char* kOnlyTheLaterValue = "3:85 5:97=1 2:85";
INSTANTIATE_TEST_SUITE_P(
    SharedContext, RecordOpenInTwoSerializers,
    testing::Values(
        TakenOverCase{3, kOnlyTheLaterValue, true}, TakenOverCase{4, kOnlyTheLaterValue, true},
        TakenOverCase{5, kOnlyTheLaterValue, true}, TakenOverCase{7, kOnlyTheLaterValue, true},
        TakenOverCase{48, kOnlyTheLaterValue, true}, TakenOverCase{49, kOnlyTheLaterValue, true},
        TakenOverCase{50, kOnlyTheLaterValue, true}, TakenOverCase{68, kOnlyTheLaterValue, true},
        TakenOverCase{80, kOnlyTheLaterValue, true}, TakenOverCase{83, kOnlyTheLaterValue, true},
        TakenOverCase{84, kOnlyTheLaterValue, true}, TakenOverCase{96, kOnlyTheLaterValue, true},
        TakenOverCase{128, kOnlyTheLaterValue, true}, TakenOverCase{56, kOnlyTheLaterValue, false},
        TakenOverCase{57, "3:85 5:97=1 3:57 5:96=0 4:57 2:85", false},
        TakenOverCase{66, kOnlyTheLaterValue, false}, TakenOverCase{69, "3:85 5:97=1 5:96=0 2:85", false},
        TakenOverCase{70, "3:85 5:97=1 5:96=0 2:85", false}, TakenOverCase{72, "3:85 5:97=1 6:127", false},
        TakenOverCase{85, "3:85 5:96=0 5:97=1 2:85", false}));

// A parser on the context stops inside a document while a serializer on it
// writes: the serializer neither redirects the parser's walk (it sets no
// parent link on a shared node) nor lets it read past or outside its input.
struct WalkInterruptedCase {
    const char* name;
    const char* body;
    int eventsBefore;  // read before the serializer's calls
    std::function<void(Serializer*)> calls;
    const char* rest;  // the events after them
};

void PrintTo(const WalkInterruptedCase& c, std::ostream* os) { *os << c.name; }

class ParserWalkInterrupted : public testing::TestWithParam<WalkInterruptedCase> {};

TEST_P(ParserWalkInterrupted, TheWalkGoesOnOverItsOwnDocument) {
    const WalkInterruptedCase& c = GetParam();
    Serializer* s = quietSerializer(0);
    PullParser* p = quietParser(s->getContext());
    ExactBytes doc(documentWithBody(hex(c.body)));
    std::string rest;
    captureOutput([&] {
        p->setInput(doc.data(), doc.size(), true);
        for (int k = 0; k < c.eventsBefore; ++k) p->next();
        s->startDocument();
        c.calls(s);
        s->endDocument();
        rest = trace(p);
    });
    EXPECT_EQ(rest, c.rest);
    deleteQuietly(p);
    deleteQuietly(s);
}

void manyValuesIn(Serializer* s, int tag) {
    s->startTag(tag);
    for (int k = 0; k < 64; ++k) s->writeInt(96, 1000 + k);
    s->endTag(tag);
}

INSTANTIATE_TEST_SUITE_P(
    SharedContext, ParserWalkInterrupted,
    testing::Values(
        // The parser stands on the value node; the serializer writes a value in a container.
        WalkInterruptedCase{"value_node", "39 04 60 01 61 02", 3, [](Serializer* w) { manyValuesIn(w, 58); },
                            "5:97=2 4:57 2:85"},
        // The parser is inside a track record; the serializer opens one with
        // values inside (refused), or writes a track, far longer.
        WalkInterruptedCase{"track_record", "54 04 60 01 61 02", 3,
                            [](Serializer* w) { manyValuesIn(w, 84); }, "5:97=2 2:85"},
        WalkInterruptedCase{"track_record_and_a_track_written", "54 04 60 01 61 02", 3,
                            [](Serializer* w) {
                                static const float xy[64] = {};
                                static const float pressure[32] = {};
                                PathData r{xy, 64, pressure, 32, nullptr, 0, 0};
                                w->startTag(57);
                                Orvel::writePathData(w, Orvel::TAG_TRACK, &r);
                                w->endTag(57);
                            },
                            "5:97=2 2:85"},
        // The parser expands a draw-attribute entry; the serializer resets the context.
        WalkInterruptedCase{"draw_attribute_index_after_a_reset", "03 08 05 00 00 00 80 00 00 03 39 02 30 00",
                            3, [](Serializer* w) { w->reset(); }, "4:57 2:85"},
        // The parser reads a copy in the context's document buffer, which the
        // serializer's larger document replaces.
        WalkInterruptedCase{"copied_document", "39 04 60 01 61 02", 2,
                            [](Serializer* w) { manyValuesIn(w, 57); }, "5:96=1 5:97=2 4:57 2:85"}));

}  // namespace
}  // namespace orvel_test
