// Faults found by the fuzz targets (fuzz/), each reduced to the few calls or
// bytes that show it.
#include <gtest/gtest.h>

#include "Orvel.h"
#include "support/test_support.h"

namespace {

using orvel_test::Bytes;
using orvel_test::captureOutput;
using orvel_test::documentOf;
using orvel_test::hex;
using orvel_test::imagePoolOf;
using orvel_test::toHex;
using orvel_test::trace;
using orvel_test::traceOf;

const float kPoints[] = {1.0f, 2.0f, 3.5f, 0.25f};
const float kPressure[] = {0.5f, 1.0f};

class FuzzFindings : public ::testing::Test {
protected:
    void SetUp() override {
        captureOutput([&] { s_ = Orvel::Factory::newSerializer(0); });
    }
    void TearDown() override {
        captureOutput([&] { Orvel::Factory::delSerializer(s_); });
    }
    // Writes one container 57 holding the integer 1 (tag 96).
    Bytes writeSmallDocument() {
        captureOutput([&] {
            s_->startDocument();
            s_->startTag(57);
            s_->writeInt(96, 1);
            s_->endTag(57);
            s_->endDocument();
        });
        return documentOf(s_);
    }
    Serializer* s_ = nullptr;
};

// A tag opened inside a node of the same range that is still open (here an
// integer record inside a container inside an integer record) re-parents the
// embedded node under its own descendant. Abandoning those open tags at the
// next startDocument walked that cycle for ever.
TEST_F(FuzzFindings, AbandoningTagsThatFormACycleEnds) {
    captureOutput([&] {
        s_->startDocument();
        s_->startTag(57);
        s_->startTag(100);
        s_->startTag(58);
        s_->startTag(101);
    });
    EXPECT_EQ(toHex(writeSmallDocument()), "00 04 39 02 60 01");
    // The serializer's destruction abandons the same kind of cycle.
    captureOutput([&] {
        s_->startDocument();
        s_->startTag(84);
        s_->startTag(59);
        s_->startTag(84);
    });
}

// Records written inside an embedded node (here an integer inside an array
// record) stayed in its buffer, and every later record of that node in any
// later document carried them again.
TEST_F(FuzzFindings, RecordsInsideAnEmbeddedNodeDoNotComeBackLater) {
    captureOutput([&] {
        s_->startDocument();
        s_->startTag(200);
        s_->writeInt(96, 1);
        s_->endTag(200);
        s_->endDocument();
        s_->startDocument();
        s_->writeBytes(200, "abc", 3);
        s_->endDocument();
    });
    Bytes doc = documentOf(s_);
    EXPECT_EQ(toHex(doc), "00 06 C8 04 00 61 62 63");
    EXPECT_EQ(traceOf(doc), "3:85 5:200=b3 2:85");
}

// Draw attributes given inside a container that was left open when the next
// document started were written into the container of the next document that
// reused the node.
TEST_F(FuzzFindings, DrawAttributesOfAnAbandonedContainerStayThere) {
    captureOutput([&] {
        s_->startDocument();
        s_->startTag(57);
        s_->writeInt(82, 5);
    });
    Bytes doc = writeSmallDocument();
    EXPECT_EQ(traceOf(doc), "3:85 3:57 5:96=1 4:57 2:85");
}

// A read that stopped at an error inside a record of tag 84 left the track
// node marked as an open ancestor, so a serializer on the same context
// dropped every track it was given.
TEST_F(FuzzFindings, TracksAreWrittenAfterAReadStoppedInsideATrackRecord) {
    PullParser* p = nullptr;
    std::string stopped;
    std::vector<orvel_test::Event> events;
    captureOutput([&] {
        p = Orvel::Factory::newPullParser(s_->getContext());
        // A tag-84 record whose payload holds a child without a node.
        Bytes doc = hex("00 04 54 02 00 01");
        p->setInput(doc.data(), static_cast<int>(doc.size()), true);
        stopped = trace(p);
        PathData track = {kPoints, 4, kPressure, 2, nullptr, 0, 0};
        s_->startDocument();
        s_->startTag(57);
        Orvel::writePathData(s_, Orvel::TAG_TRACK, &track);
        s_->endTag(57);
        s_->endDocument();
        Bytes written = documentOf(s_);
        p->setInput(written.data(), static_cast<int>(written.size()), true);
        events = orvel_test::walk(p);
        Orvel::Factory::delPullParser(p);
    });
    EXPECT_EQ(stopped, "3:85 5:84=b0 6:84");
    ASSERT_EQ(events.size(), 5u) << orvel_test::describe(events);
    EXPECT_EQ(events[2].event, Orvel::VALUE);
    EXPECT_EQ(events[2].tag, Orvel::TAG_TRACK);
}

// Not a fault, but what fuzz_write's model has to allow for: a parser on a
// serializer's context that walks a document's offset table record puts that
// table in place of the context's, as its reset at setInput empties it. A
// document the serializer had started after that setInput then names an
// entry the table no longer holds. Without the walk it reads back whole.
TEST_F(FuzzFindings, AWalkOverATableRecordReplacesTheTableUnderAnOpenDocument) {
    struct Case {
        int walkSteps;  // events the parser walks while the document is open
        const char* document;
        const char* trace;
    };
    const Case cases[] = {
        {0, "00 10 44 08 00 00 00 00 01 00 00 00 45 00 01 45 01 01",
         "3:85 3:69 5:77=b1 4:69 3:69 5:77=b1 4:69 2:85"},
        {2, "00 0C 44 04 00 00 00 00 45 00 01 45 01 01", "3:85 3:69 5:77=b1 4:69 6:69"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.walkSteps);
        Bytes doc;
        Bytes pool;
        captureOutput([&] {
            Serializer* s = Orvel::Factory::newSerializer(0);
            PullParser* p = Orvel::Factory::newPullParser(s->getContext());
            s->startDocument();
            s->writeBytes(69, "a", 1);
            s->endDocument();
            Bytes first = documentOf(s);
            p->setInput(first.data(), static_cast<int>(first.size()), true);
            s->startDocument();
            s->writeBytes(69, "b", 1);
            s->writeBytes(69, "c", 1);
            for (int i = 0; i < c.walkSteps; ++i) p->next();
            s->endDocument();
            doc = documentOf(s);
            pool = imagePoolOf(s);
            Orvel::Factory::delPullParser(p);
            Orvel::Factory::delSerializer(s);
        });
        EXPECT_EQ(toHex(doc), c.document);
        EXPECT_EQ(traceOf(doc, pool), c.trace);
    }
}

}  // namespace
