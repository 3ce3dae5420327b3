// The pools decoded strokes are handed out from: sized from the counters,
// laid out in document order, bounded by the bytes given, and never moving
// what they have handed out.
#include <gtest/gtest.h>

#include "strokes/stroke_fixtures.h"

namespace {

using orvel_test::Bytes;
using orvel_test::hex;
using stroke_test::ExactBytes;
using stroke_test::ReadEvent;
using stroke_test::Stroke;

Stroke track(int points, int pressure, float base) {
    Stroke s;
    for (int i = 0; i < points; ++i) {
        s.points.push_back(base + static_cast<float>(i) * 0.0625f);
        s.points.push_back(base + static_cast<float>(i) * 0.125f);
    }
    for (int i = 0; i < pressure; ++i) s.pressure.push_back(static_cast<float>(i % 256) / 256.0f);
    return s;
}

Stroke outline(int points, int verbs, float base) {
    Stroke s = track(points, 0, base);
    for (int i = 0; i < verbs; ++i) s.verbs.push_back(static_cast<uint8_t>(i * 7 + 1));
    return s;
}

// Tracks at the top level (so that the counters are the only global records).
stroke_test::Written writeTracks(const std::vector<Stroke>& strokes) {
    return stroke_test::writeDocument([&](Serializer* s) {
        for (const Stroke& st : strokes) {
            PathData r = st.record();
            Orvel::writePathData(s, st.verbs.empty() ? 84 : 83, &r);
        }
    });
}

// A parser kept alive with its document, for tests that hold on to values.
class OpenParser {
public:
    explicit OpenParser(const Bytes& doc) : doc_(doc) {
        orvel_test::captureOutput([&] {
            parser_ = Orvel::Factory::newPullParser(0);
            parser_->setInput(doc_.data(), doc_.size(), false);
        });
    }
    ~OpenParser() {
        orvel_test::captureOutput([&] { Orvel::Factory::delPullParser(parser_); });
    }
    std::vector<ReadEvent> read() {
        std::vector<ReadEvent> events;
        orvel_test::captureOutput([&] { events = stroke_test::readEvents(parser_); });
        return events;
    }
    // Takes a new document on the same parser (and context).
    void setInput(const Bytes& doc) {
        next_.reset(new ExactBytes(doc));
        orvel_test::captureOutput([&] { parser_->setInput(next_->data(), next_->size(), false); });
    }
    orvel::HandContext& context() { return *orvel::contextFromHandle(parser_->getContext()); }

private:
    ExactBytes doc_;
    std::unique_ptr<ExactBytes> next_;
    PullParser* parser_ = nullptr;
};

void expectFloatsAt(const float* at, const std::vector<float>& expected) {
    ASSERT_NE(at, nullptr);
    EXPECT_EQ(std::vector<float>(at, at + expected.size()), expected);
}

TEST(StrokePools, StrokesOfACountedDocumentLieSideBySide) {
    std::vector<Stroke> strokes = {track(3, 3, 1.0f), track(4, 2, 2.0f)};
    OpenParser parser(writeTracks(strokes).doc);
    std::vector<ReadEvent> s = stroke_test::strokesOf(parser.read());
    ASSERT_EQ(s.size(), 2u);
    // Records next to each other in the path data pool...
    EXPECT_EQ(s[1].record, s[0].record + 1);
    // ...and every float run right after the one before it: points, pressure,
    // points, pressure.
    const float* start = s[0].fields.pPoints;
    EXPECT_EQ(s[0].fields.pPressure, start + 6);
    EXPECT_EQ(s[1].fields.pPoints, start + 9);
    EXPECT_EQ(s[1].fields.pPressure, start + 17);
    // One block holds them all: 2 x 7 points + 5 pressure values.
    EXPECT_EQ(parser.context().floatPoolCapacity(), 19u);
    EXPECT_EQ(parser.context().pathDataPoolCapacity(), 2u);
}

TEST(StrokePools, PlainPointRunsLieBackToBack) {
    // Two plain points records (no pairing) and the point counter of their sum.
    Bytes body = hex("07 03 32 06 01 40 10 00 20 00 60 00 32 0A 02 40 30 00 40 00 50 00 60 00");
    OpenParser parser(stroke_test::document(body));
    std::vector<ReadEvent> events = parser.read();
    ASSERT_EQ(events.size(), 5u);
    const float* first = reinterpret_cast<const float*>(events[1].bytes);
    const float* second = reinterpret_cast<const float*>(events[3].bytes);
    EXPECT_EQ(second, first + 2);
    expectFloatsAt(first, {1.0f, 2.0f});
    expectFloatsAt(second, {3.0f, 5.0f, 4.0f, 6.0f});
    EXPECT_EQ(parser.context().floatPoolCapacity(), 6u);
}

TEST(StrokePools, RunsStayBackToBackOnAContextThatGrewItsPoolBefore) {
    // The first document has no counters, so its pool grows in several
    // blocks; the second is counted and must again get one run after another.
    std::vector<Stroke> grown;
    for (int i = 0; i < 12; ++i) grown.push_back(track(40, 40, 1.0f));
    OpenParser parser(stroke_test::withoutCounters(writeTracks(grown).doc));
    ASSERT_EQ(stroke_test::strokesOf(parser.read()).size(), 12u);
    size_t grownCapacity = parser.context().floatPoolCapacity();

    std::vector<Stroke> counted = {track(100, 100, 3.0f), track(100, 100, 4.0f)};
    ASSERT_LT(600u, grownCapacity);  // the earlier blocks could hold it all
    parser.setInput(writeTracks(counted).doc);
    std::vector<ReadEvent> s = stroke_test::strokesOf(parser.read());
    ASSERT_EQ(s.size(), 2u);
    const float* start = s[0].fields.pPoints;
    EXPECT_EQ(s[0].fields.pPressure, start + 200);
    EXPECT_EQ(s[1].fields.pPoints, start + 300);
    EXPECT_EQ(s[1].fields.pPressure, start + 500);
    EXPECT_EQ(s[1].record, s[0].record + 1);
    EXPECT_EQ(s[1].points, counted[1].points);
}

TEST(StrokePools, ADocumentWithoutCountersStillDeliversEveryValue) {
    std::vector<Stroke> strokes = {track(3, 3, 1.0f), track(70, 1, 2.0f), track(1, 200, 3.0f)};
    stroke_test::Written w = writeTracks(strokes);
    Bytes bare = stroke_test::withoutCounters(w.doc);
    ASSERT_EQ(bare.size() + 7, w.doc.size());  // 05 03, 07 4A, 08 CC 01 are gone
    std::vector<ReadEvent> counted = stroke_test::strokesOf(stroke_test::readDocument(w.doc).events);
    std::vector<ReadEvent> uncounted = stroke_test::strokesOf(stroke_test::readDocument(bare).events);
    ASSERT_EQ(counted.size(), 3u);
    ASSERT_EQ(uncounted.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(uncounted[i].points, strokes[i].points);
        EXPECT_EQ(uncounted[i].points, counted[i].points);
        EXPECT_EQ(uncounted[i].pressure, counted[i].pressure);
    }
}

// Reads doc and checks, after the whole read, every value of every stroke
// through the addresses handed out.
void expectEveryValueHeld(const Bytes& doc, const std::vector<Stroke>& strokes);

TEST(StrokePools, GrowingNeverMovesWhatWasHandedOut) {
    // Many strokes of every kind and no counters: each pool starts empty and
    // grows many times. Every value is checked through the addresses handed
    // out, after the whole document has been read.
    std::vector<Stroke> strokes;
    for (int i = 0; i < 300; ++i) {
        strokes.push_back(track(1 + (i * 37) % 150, 1 + (i * 11) % 90, static_cast<float>(i % 50)));
        strokes.push_back(outline(1 + (i * 13) % 120, 1 + (i * 29) % 70, static_cast<float>(i % 40)));
    }
    stroke_test::Written w = stroke_test::writeDocument([&](Serializer* s) {
        s->startTag(57);  // outlines report their value inside a container
        for (const Stroke& st : strokes) {
            PathData r = st.record();
            Orvel::writePathData(s, st.verbs.empty() ? 84 : 83, &r);
        }
        s->endTag(57);
    });
    // The counters stand at the start of the global section: left out, or
    // replaced by counters that claim one value of each kind.
    Bytes bare = stroke_test::withoutCounters(w.doc);
    ASSERT_LT(bare.size(), w.doc.size());
    Bytes understated =
        stroke_test::document(stroke_test::concat(hex("05 01 06 01 07 01 08 01"), stroke_test::bodyOf(bare)));
    for (const Bytes* doc : {&bare, &understated}) {
        SCOPED_TRACE(doc == &bare ? "no counters" : "understated counters");
        expectEveryValueHeld(*doc, strokes);
    }
}

void expectEveryValueHeld(const Bytes& doc, const std::vector<Stroke>& strokes) {
    OpenParser parser(doc);
    std::vector<ReadEvent> s = stroke_test::strokesOf(parser.read());
    ASSERT_EQ(s.size(), strokes.size());
    for (size_t i = 0; i < s.size(); ++i) {
        SCOPED_TRACE(i);
        const PathData& held = *s[i].record;  // read again now, at the end
        EXPECT_EQ(held.nPointValues, static_cast<int>(strokes[i].points.size()));
        expectFloatsAt(held.pPoints, strokes[i].points);
        EXPECT_EQ(std::vector<float>(held.pPoints, held.pPoints + held.nPointValues), s[i].points);
        if (strokes[i].verbs.empty()) {
            EXPECT_EQ(std::vector<float>(held.pPressure, held.pPressure + held.nPressure), s[i].pressure);
            EXPECT_EQ(held.nPressure, static_cast<int>(strokes[i].pressure.size()));
        } else {
            EXPECT_EQ(std::vector<uint8_t>(held.pVerbs, held.pVerbs + held.nVerbs), strokes[i].verbs);
        }
    }
}

TEST(StrokePools, HugeCountersAllocateOnlyWhatTheBytesCanHold) {
    // Every counter claims 2^32 - 1 values; the document holds one track and
    // one outline.
    Bytes body =
        hex("05 FF FF FF FF 0F 06 FF FF FF FF 0F 07 FF FF FF FF 0F 08 FF FF FF FF 0F"
            "32 06 01 40 10 00 20 00 33 03 01 40 80"
            "39 0F 38 0D 32 06 01 40 10 00 20 00 34 03 01 00 07");
    OpenParser parser(stroke_test::document(body));
    std::vector<ReadEvent> events = parser.read();
    std::vector<ReadEvent> s = stroke_test::strokesOf(events);
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0].pressure, std::vector<float>{0.5f});
    EXPECT_EQ(s[1].verbs, std::vector<uint8_t>{7});
    EXPECT_EQ(events.back().event, Orvel::END_DOCUMENT);
    // The pools hold no more values than the document has bytes.
    EXPECT_LE(parser.context().floatPoolCapacity(), body.size() + 2);
    EXPECT_LE(parser.context().verbPoolCapacity(), body.size() + 2);
    EXPECT_LE(parser.context().pathDataPoolCapacity(), body.size() + 2);
}

TEST(StrokePools, ATinyDocumentWithAHugeCounterAllocatesNothingLarge) {
    // Twelve bytes: the header, a point counter of 2^32 - 1 and an empty points run.
    Bytes doc = stroke_test::document(hex("07 FF FF FF FF 0F 32 02 00 40"));
    ASSERT_EQ(doc.size(), 12u);
    OpenParser parser(doc);
    std::vector<ReadEvent> events = parser.read();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[1].tag, 50);
    EXPECT_LE(parser.context().floatPoolCapacity(), 64u);
}

}  // namespace
