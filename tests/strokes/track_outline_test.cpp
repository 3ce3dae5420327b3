// Tracks (84) and outlines (83): the records they write, the stroke pairing
// that reads them back as one value, their checks, the verbs records and the
// counters, and the 84/83 records that only a foreign writer could produce.
#include <gtest/gtest.h>

#include "strokes/stroke_fixtures.h"

namespace {

using orvel_test::Bytes;
using orvel_test::hex;
using orvel_test::toHex;
using stroke_test::ExactBytes;
using stroke_test::parseNode;
using stroke_test::quietContext;
using stroke_test::ReadEvent;
using stroke_test::Stroke;

// The coordinates are whole sixteenths and come back unchanged. The pressure 1.0 does not: it is
// stored as 255 and read back as 0.99609375.
const Stroke kTrack = {{1.0f, 2.0f, 3.5f, 0.25f}, {0.5f, 1.0f}, {}};
const Stroke kOutline = {{1.0f, 2.0f, 3.5f, 0.25f}, {}, {1, 2, 2, 3}};

// Tag 50, ten payload bytes, two points, marker 0x40, then both x codes followed by both y codes,
// low byte first. 3.5 times 16 is 56, hence 38 00; 0.25 gives 04 00.
const char* const kPointsRecord = "32 0A 02 40 10 00 38 00 20 00 04 00";
// Tag 51 with a count of two, the same marker 0x40 and one byte per value: 0.5 times 256 is 0x80,
// and 1.0 is held at 0xFF.
const char* const kPressureRecord = "33 04 02 40 80 FF";
// Tag 52 with a count of four. The marker is 00 here, not the 0x40 of the other two records, and
// the verbs follow as plain bytes.
const char* const kVerbsRecord = "34 06 04 00 01 02 02 03";

// The second header byte, 0x18, is the 24 bytes that follow: six of counters, twelve of points and
// six of pressure. Counter 7 counts points, not floats, so four point values give 2.
TEST(StrokeTrack, WritesPointsThenPressureAndTheCounters) {
    PathData r = kTrack.record();
    stroke_test::Written w =
        stroke_test::writeDocument([&](Serializer* s) { Orvel::writePathData(s, 84, &r); });
    // Global section: one stroke, two points, two pressure values; then the
    // local section: the points record right before the pressure record.
    EXPECT_EQ(toHex(w.doc), std::string("00 18 05 01 07 02 08 02 ") + kPointsRecord + " " + kPressureRecord);
    EXPECT_EQ(w.output, "");
}

// The node of tag 50 does the pairing: it parses its own record, then takes in the pressure record
// behind it and reports tag 84 in place of 50. The 17 bytes consumed are 11 of points after the
// tag and 6 of pressure.
TEST(StrokeTrack, PairingReadsTheTwoRecordsAsOneStroke) {
    auto context = quietContext();
    std::unique_ptr<ExactBytes> keep;
    // Dropping three characters removes the tag byte and its space, since a node's parse starts at
    // the size byte.
    Bytes afterTag = hex(std::string(kPointsRecord).substr(3) + " " + kPressureRecord);
    ASSERT_EQ(afterTag.size(), 17u);
    stroke_test::NodeParse r = parseNode(context->pointsNode, afterTag, keep);
    EXPECT_EQ(r.consumed, 17);  // everything after the first tag byte
    orvel::Node& node = context->pointsNode;
    EXPECT_EQ(node.state, orvel::VALUE);
    EXPECT_EQ(node.eventTag, 84);
    EXPECT_EQ(node.valueType, orvel::VALUE_INT);
}

TEST(StrokeTrack, ReadsBackAsOneValueWithAFilledRecord) {
    PathData r = kTrack.record();
    stroke_test::Written w =
        stroke_test::writeDocument([&](Serializer* s) { Orvel::writePathData(s, 84, &r); });
    stroke_test::Read read = stroke_test::readDocument(w.doc);
    ASSERT_EQ(read.events.size(), 3u);
    const ReadEvent& e = read.events[1];
    EXPECT_EQ(e.event, Orvel::VALUE);
    EXPECT_EQ(e.tag, 84);
    EXPECT_EQ(e.valueType, Orvel::VALUE_INT);
    ASSERT_NE(e.record, nullptr);
    // The record counts single floats, so two points give 4, while the counter in the document
    // says 2.
    EXPECT_EQ(e.fields.nPointValues, 4);
    EXPECT_EQ(e.fields.nPressure, 2);
    EXPECT_EQ(e.fields.pVerbs, nullptr);
    EXPECT_EQ(e.fields.nVerbs, 0);
    EXPECT_EQ(e.fields.reserved, 0);
    EXPECT_EQ(reinterpret_cast<const float*>(e.bytes),
              e.fields.pPoints);  // the pointer word keeps the floats
    EXPECT_EQ(e.points, (std::vector<float>{1.0f, 2.0f, 3.5f, 0.25f}));
    EXPECT_EQ(e.pressure, (std::vector<float>{0.5f, 0.99609375f}));
    EXPECT_EQ(read.events[2].event, Orvel::END_DOCUMENT);
}

// Sizes nest from the inside out: the shape, tag 56, holds 12 + 8 = 20 bytes (0x14), the container
// adds the shape's own two for 22 (0x16), and counters and container header bring the whole to 30
// (0x1E).
TEST(StrokeOutline, WritesAShapeOfPointsAndVerbs) {
    PathData r = kOutline.record();
    stroke_test::Written w = stroke_test::writeDocument([&](Serializer* s) {
        s->startTag(57);
        Orvel::writePathData(s, 83, &r);
        s->endTag(57);
    });
    EXPECT_EQ(toHex(w.doc),
              std::string("00 1E 05 01 07 02 06 04 39 16 38 14 ") + kPointsRecord + " " + kVerbsRecord);
    EXPECT_EQ(w.output, "verbs count=4\n");

    stroke_test::Read read = stroke_test::readDocument(w.doc);
    // Start and end of the document, start and end of the container, and one value. The shape
    // itself raises no event; it only shows as the value with tag 83.
    ASSERT_EQ(read.events.size(), 5u);
    EXPECT_EQ(read.events[1].event, Orvel::START_TAG);
    EXPECT_EQ(read.events[1].tag, 57);
    const ReadEvent& e = read.events[2];
    EXPECT_EQ(e.event, Orvel::VALUE);
    EXPECT_EQ(e.tag, 83);
    ASSERT_NE(e.record, nullptr);
    EXPECT_EQ(e.fields.nPointValues, 4);
    EXPECT_EQ(e.fields.pPressure, nullptr);
    EXPECT_EQ(e.fields.nPressure, 0);
    EXPECT_EQ(e.fields.nVerbs, 4);
    EXPECT_EQ(e.fields.reserved, 0);
    EXPECT_EQ(e.points, (std::vector<float>{1.0f, 2.0f, 3.5f, 0.25f}));
    EXPECT_EQ(e.verbs, (std::vector<uint8_t>{1, 2, 2, 3}));
    EXPECT_EQ(read.events[3].event, Orvel::END_TAG);
    EXPECT_EQ(read.events[3].tag, 57);
}

// The bytes are the same as inside a container, only without the container header, and they are
// counted as usual. The reader nevertheless goes from the start of the document straight to its
// end without a value.
TEST(StrokeOutline, AtTheTopLevelTheShapeIsPassedOver) {
    PathData r = kOutline.record();
    stroke_test::Written w =
        stroke_test::writeDocument([&](Serializer* s) { Orvel::writePathData(s, 83, &r); });
    EXPECT_EQ(toHex(w.doc),
              std::string("00 1C 05 01 07 02 06 04 38 14 ") + kPointsRecord + " " + kVerbsRecord);
    EXPECT_EQ(orvel_test::traceOf(w.doc), "3:85 2:85");
}

// Four verbs, then three, then three more in the second document give 4, 7 and 10. Only reset()
// puts the total back to zero, so the last line shows 3; endDocument() does not.
TEST(StrokeVerbs, CountLineShowsTheRunningTotalSinceTheLastReset) {
    PathData first = kOutline.record();
    Stroke three = {{1.0f, 1.0f}, {}, {9, 9, 9}};
    PathData second = three.record();
    std::string output = orvel_test::captureOutput([&] {
        Serializer* s = Orvel::Factory::newSerializer(0);
        s->startDocument();
        s->startTag(57);
        Orvel::writePathData(s, 83, &first);
        Orvel::writePathData(s, 83, &second);
        s->endTag(57);
        s->endDocument();
        // The next document on the same context carries the count on.
        s->startDocument();
        Orvel::writePathData(s, 83, &second);
        s->endDocument();
        s->reset();
        s->startDocument();
        Orvel::writePathData(s, 83, &second);
        s->endDocument();
        Orvel::Factory::delSerializer(s);
    });
    EXPECT_EQ(
        stroke_test::linesWith(output, "verbs count="),
        (std::vector<std::string>{"verbs count=4", "verbs count=7", "verbs count=10", "verbs count=3"}));
}

TEST(StrokeVerbs, WriteAndParse) {
    auto context = quietContext();
    orvel::ByteArray out;
    // The node writes into whatever buffer this pointer names, so it has to be set before the
    // first writeBytes.
    context->verbsNode.m_pBuf = &out;
    const uint8_t verbs[] = {1, 2, 2, 3};
    std::string printed = orvel_test::captureOutput([&] {
        // Lengths of zero and below are dropped before anything happens: no bytes, no output line
        // and no change to the running total.
        context->verbsNode.writeBytes(52, verbs, 0);
        context->verbsNode.writeBytes(52, verbs, -1);
    });
    EXPECT_EQ(printed, "");
    EXPECT_EQ(out.size(), 0u);
    EXPECT_EQ(context->verbsCount.count, 0u);

    printed = orvel_test::captureOutput([&] { context->verbsNode.writeBytes(52, verbs, 4); });
    EXPECT_EQ(printed, "verbs count=4\n");
    EXPECT_EQ(toHex(out.data(), out.size()), kVerbsRecord);

    std::unique_ptr<ExactBytes> keep;
    // The written record is fed back without its tag byte. The 7 bytes consumed below are the size
    // byte and its six bytes of payload.
    stroke_test::NodeParse r =
        parseNode(context->verbsNode, Bytes(out.data() + 1, out.data() + out.size()), keep);
    EXPECT_EQ(r.consumed, 7);
    EXPECT_EQ(context->verbsNode.valueType, orvel::VALUE_BYTES);
    ASSERT_EQ(context->verbsNode.value.bytes.length, 4);
    const uint8_t* p = context->verbsNode.value.bytes.data;
    EXPECT_EQ(std::vector<uint8_t>(p, p + 4), (std::vector<uint8_t>{1, 2, 2, 3}));
    // The bytes were copied into the verb pool, not left in the input.
    EXPECT_TRUE(p < keep->data() || p >= keep->data() + keep->size());
}

TEST(StrokeVerbs, MalformedPayloadsAreRefusedWithinTheirBytes) {
    // Each input starts at the size byte. In the huge count case five bytes encode 2^32 - 1 and
    // the payload size of 7 is true, so the count has to be held against what is left of the
    // payload. Only the wrong marker and the wrong size print a line.
    stroke_test::expectRefused(
        [](orvel::HandContext& c) -> orvel::Node& { return c.verbsNode; },
        {
            {"marker 0x40", "03 01 40 01", "Verbs check None error\n"},
            {"count beyond the payload", "03 05 00 01", ""},
            {"huge count", "07 FF FF FF FF 0F 00 01", ""},
            {"count cut off", "01 80", ""},
            {"no marker", "01 01", ""},
            {"size beyond the input", "09 01 00", "TAG:0x34, s_dwSize:0x9, total:0x2\n"},
        });
}

TEST(StrokeCounters, TwoTracksWriteTheirCountsAtEndDocument) {
    // Six floats are three points and eight are four, so the point counter reads 7. Pressure adds
    // up to 3 + 4 = 7 as well, and the stroke counter says 2.
    Stroke a = {std::vector<float>(6, 1.0f), std::vector<float>(3, 0.5f), {}};
    Stroke b = {std::vector<float>(8, 1.0f), std::vector<float>(4, 0.5f), {}};
    PathData ra = a.record();
    PathData rb = b.record();
    stroke_test::Written w = stroke_test::writeDocument([&](Serializer* s) {
        Orvel::writePathData(s, 84, &ra);
        Orvel::writePathData(s, 84, &rb);
    });
    // No record for the verbs counter.
    EXPECT_EQ(toHex(Bytes(w.doc.begin() + 2, w.doc.begin() + 8)), "05 02 07 07 08 07");
}

// Each case breaks one field and leaves the others valid, so a failure points at a single check.
// One point value is refused because it does not make a whole point.
TEST(StrokeChecks, RecordsThatCannotBeReadBackWriteNothing) {
    const float points[] = {1.0f, 2.0f, 3.0f, 4.0f};
    const float pressure[] = {0.5f, 0.5f};
    const uint8_t verbs[] = {1, 2};
    struct Case {
        const char* name;
        int tag;
        PathData record;
        const char* line;
    };
    const Case cases[] = {
        {"track without points", 84, {nullptr, 4, pressure, 2, nullptr, 0, 0}, "Track check error\n"},
        {"track of no point values", 84, {points, 0, pressure, 2, nullptr, 0, 0}, "Track check error\n"},
        {"track of one point value", 84, {points, 1, pressure, 2, nullptr, 0, 0}, "Track check error\n"},
        {"track of negative point values",
         84,
         {points, -2, pressure, 2, nullptr, 0, 0},
         "Track check error\n"},
        {"track without pressure", 84, {points, 4, nullptr, 2, nullptr, 0, 0}, "Track check error\n"},
        {"track of no pressure values", 84, {points, 4, pressure, 0, nullptr, 0, 0}, "Track check error\n"},
        {"track of negative pressure values",
         84,
         {points, 4, pressure, -1, nullptr, 0, 0},
         "Track check error\n"},
        {"outline without points", 83, {nullptr, 4, nullptr, 0, verbs, 2, 0}, "Outline check error\n"},
        {"outline of one point value", 83, {points, 1, nullptr, 0, verbs, 2, 0}, "Outline check error\n"},
        {"outline without verbs", 83, {points, 4, nullptr, 0, nullptr, 2, 0}, "Outline check error\n"},
        {"outline of no verbs", 83, {points, 4, nullptr, 0, verbs, 0, 0}, "Outline check error\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Inside a container: the container stays empty, so nothing at all is
        // written, and no counter record appears.
        stroke_test::Written w = stroke_test::writeDocument([&](Serializer* s) {
            s->startTag(57);
            Orvel::writePathData(s, c.tag, &c.record);
            s->endTag(57);
        });
        // Both section sizes are zero. A refused stroke must not leave counters behind, and a
        // container with nothing in it is not written either.
        EXPECT_EQ(toHex(w.doc), "00 00");
        EXPECT_EQ(w.output, c.line);

        // On the node itself: ERROR, and every counter unchanged.
        auto context = quietContext();
        // The cast gives both arms the base type, so the reference binds to the context's own node
        // whichever tag is tested.
        orvel::Node& node =
            c.tag == 84 ? static_cast<orvel::Node&>(context->trackNode) : context->outlineNode;
        orvel::ByteArray out;
        node.m_pBuf = &out;
        // The node is opened by hand here because no serializer stands in front of it to do so.
        node.open(c.tag);
        std::string printed =
            orvel_test::captureOutput([&] { stroke_test::writeStrokeTo(node, c.tag, &c.record); });
        EXPECT_EQ(printed, c.line);
        EXPECT_EQ(node.state, orvel::ERROR);
        EXPECT_EQ(out.size(), 0u);
        // The counters are added up because a fresh context starts them at zero: a total of zero
        // means that none of the four was touched.
        EXPECT_EQ(context->pathDataCount.count + context->pointCount.count + context->pressureCount.count +
                      context->verbsCount.count,
                  0u);
    }
}

// A stroke is handed over as the address of its record, so the integer call has to match the
// pointer size. This test makes the call of the other width, and each build runs only one of the
// two branches.
TEST(StrokeChecks, TheAddressTravelsInTheValueOfThePlatformsWidth) {
    PathData r = kTrack.record();
    uintptr_t address = reinterpret_cast<uintptr_t>(&r);
    stroke_test::Written w = stroke_test::writeDocument([&](Serializer* s) {
        if (sizeof(void*) > sizeof(int)) {
            // A 32-bit integer cannot name the record: the check line, nothing written.
            s->writeInt(84, static_cast<int>(address));
            s->writeInt(83, static_cast<int>(address));
        } else {
            // The 64-bit value is not the way on 32-bit builds: silently nothing.
            s->writeLong(84, static_cast<long long>(address));
            s->writeLong(83, static_cast<long long>(address));
        }
    });
    EXPECT_EQ(toHex(w.doc), "00 00");
    EXPECT_EQ(w.output, sizeof(void*) > sizeof(int) ? "Track check error\nOutline check error\n" : "");
}

// The points record in front is valid in every case, one point at 1.0, 2.0, and would be accepted
// alone. Once a pressure or verbs tag follows it, the two stand or fall together, and the points
// are not reported as a plain run instead.
TEST(StrokePairing, AJoinedRecordThatFailsFailsThePoints) {
    struct Case {
        const char* name;
        const char* joined;
        const char* output;
    };
    const Case cases[] = {
        {"pressure marker", "33 03 01 00 80", "Pressure check fix error\n"},
        {"pressure count beyond its payload", "33 03 05 40 80", ""},
        {"pressure size beyond the input", "33 09 01 40", "TAG:0x33, s_dwSize:0x9, total:0x2\n"},
        {"pressure size cut off", "33", "TAG:0x33, s_dwSize:0x0, total:0x0\n"},
        {"verbs marker", "34 03 01 40 01", "Verbs check None error\n"},
        {"verbs count beyond its payload", "34 03 05 00 01", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto context = quietContext();
        std::unique_ptr<ExactBytes> keep;
        stroke_test::NodeParse r =
            parseNode(context->pointsNode, hex(std::string("06 01 40 10 00 20 00 ") + c.joined), keep);
        // Nothing is consumed: the enclosing stream does not move past the
        // failed record.
        EXPECT_EQ(r.consumed, 0);
        EXPECT_EQ(r.output, c.output);
        EXPECT_EQ(context->pointsNode.state, orvel::ERROR);

        // Through the parser, inside a container: the walk ends in ERROR.
        Bytes records = hex(std::string("32 06 01 40 10 00 20 00 ") + c.joined);
        Bytes body = hex("39");
        // One byte is enough for the size: the longest case has 8 + 5 = 13 bytes, and sizes from
        // 128 up would need a second byte.
        body.push_back(static_cast<uint8_t>(records.size()));
        body.insert(body.end(), records.begin(), records.end());
        stroke_test::Read read = stroke_test::readDocument(stroke_test::document(body));
        // Start of the document, start of the container and the error. Neither a value for the
        // points nor an end tag comes out.
        ASSERT_EQ(read.events.size(), 3u);
        EXPECT_EQ(read.events[1].tag, 57);
        EXPECT_EQ(read.events[2].event, Orvel::ERROR);
        EXPECT_EQ(read.output.find(c.output) != std::string::npos, true);
    }
}

TEST(StrokePairing, DoesNotReachBeyondTheEnclosingContainer) {
    // The pressure record stands after the container that holds the points:
    // the points stay a plain run and the container ends after them.
    Bytes body = hex(std::string("39 0C ") + kPointsRecord + " 60 05");
    stroke_test::Read read = stroke_test::readDocument(stroke_test::document(body));
    ASSERT_EQ(read.events.size(), 6u);
    EXPECT_EQ(read.events[2].tag, 50);
    EXPECT_EQ(read.events[2].valueType, Orvel::VALUE_BYTES);
    // The length is that of the decoded floats, four times four bytes, and not of the eight
    // coordinate bytes in the record.
    EXPECT_EQ(read.events[2].bytesLength, 16);
    EXPECT_EQ(read.events[3].event, Orvel::END_TAG);
    EXPECT_EQ(read.events[4].tag, 96);

    auto context = quietContext();
    std::unique_ptr<ExactBytes> keep;
    Bytes afterTag = hex(std::string(kPointsRecord).substr(3));
    orvel::ByteStream in;
    // A valid pressure record lies in memory right behind the points, so a node that looked past
    // the size it was given would find it, consume 17 bytes and report 84. Stopping at 11 with tag
    // 50 shows that the size is obeyed.
    keep.reset(new ExactBytes(stroke_test::concat(afterTag, hex(kPressureRecord))));
    in.data = keep->data();
    in.size = static_cast<int32_t>(afterTag.size());  // the enclosing payload ends with the points
    EXPECT_EQ(context->pointsNode.parse(in), 11);
    EXPECT_EQ(context->pointsNode.eventTag, 50);
}

TEST(StrokeRecords, TrackAndOutlineTagsInADocumentAreReadByTheirFraming) {
    struct Case {
        const char* body;
        const char* trace;
    };
    // The trace lists event and tag: 3 starts, 4 ends, 5 is a value, 6 an error and 2 the end of
    // the document. A record with tag 84 or 83 gives an empty byte run, b0, and its payload is
    // then read as further records on the same level. The last case claims five bytes but has one,
    // so it fails.
    const Case cases[] = {
        {"54 00", "3:85 5:84=b0 2:85"},
        {"53 00", "3:85 5:83=b0 2:85"},
        {"54 02 60 01", "3:85 5:84=b0 5:96=1 2:85"},
        {"53 04 60 01 60 02", "3:85 5:83=b0 5:96=1 5:96=2 2:85"},
        {"39 04 54 02 60 01", "3:85 3:57 5:84=b0 5:96=1 4:57 2:85"},
        {"54 00 54 02 60 03", "3:85 5:84=b0 5:84=b0 5:96=3 2:85"},  // the node is free again after its record
        {"54 04 53 02 60 01", "3:85 5:84=b0 5:83=b0 5:96=1 2:85"},
        {"54 05 60", "3:85 6:84"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(orvel_test::traceOf(stroke_test::document(hex(c.body))), c.trace);
    }
}

// The context has one node for each of these tags, and it stays taken until its record's payload
// has been read. The same tag met again before that finds no node, even with other records in
// between, as in the last case. The error carries the tag of the record directly around it.
TEST(StrokeRecords, ARecordInsideItsOwnPayloadIsAnError) {
    struct Case {
        const char* body;
        const char* trace;
        const char* line;
    };
    const Case cases[] = {
        {"54 04 39 02 54 00", "3:85 5:84=b0 3:57 6:57", "TAG:0x39, child tag=84 without node\n"},
        {"53 04 39 02 53 00", "3:85 5:83=b0 3:57 6:57", "TAG:0x39, child tag=83 without node\n"},
        {"54 02 54 00", "3:85 5:84=b0 6:84", "TAG:0x54, child tag=84 without node\n"},
        {"54 06 53 04 39 02 54 00", "3:85 5:84=b0 5:83=b0 3:57 6:57",
         "TAG:0x39, child tag=84 without node\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        stroke_test::Traced t = stroke_test::traced(stroke_test::document(hex(c.body)));
        EXPECT_EQ(t.trace, c.trace);
        // The line is searched for and not compared as a whole, so other output may stand next to
        // it.
        EXPECT_NE(t.output.find(c.line), std::string::npos) << t.output;
    }
}

// The stroke inside is reported by the points node, which pairing only relabels as 84. It does not
// need the track node that the outer record still holds, so this is no case of a tag inside
// itself.
TEST(StrokeRecords, ARealStrokeInsideATrackRecordStillPairs) {
    Bytes inner = hex(std::string(kPointsRecord) + " " + kPressureRecord);
    Bytes body = hex("54");
    body.push_back(static_cast<uint8_t>(inner.size()));
    body.insert(body.end(), inner.begin(), inner.end());
    stroke_test::Read read = stroke_test::readDocument(stroke_test::document(body));
    // Both inner values carry tag 84 and differ only in kind: first the empty run of the outer
    // record, then the paired stroke with its filled record.
    ASSERT_EQ(read.events.size(), 4u);
    EXPECT_EQ(read.events[1].tag, 84);
    EXPECT_EQ(read.events[1].record, nullptr);  // the framing's empty byte run
    EXPECT_EQ(read.events[1].valueType, Orvel::VALUE_BYTES);
    EXPECT_EQ(read.events[2].tag, 84);
    ASSERT_NE(read.events[2].record, nullptr);
    EXPECT_EQ(read.events[2].pressure, (std::vector<float>{0.5f, 0.99609375f}));
    EXPECT_EQ(read.events[3].event, Orvel::END_DOCUMENT);
}

}  // namespace

namespace {

// The context's points node is also the node of tag 50, which a host may
// open as a tag; a stroke written inside it must leave that tag's output as
// it was (it once pointed at the node's own payload, which then appended
// itself to itself).
TEST(StrokeTrack, AStrokeInsideAnOpenPointsTagKeepsThatTagsOutput) {
    PathData track = kTrack.record();
    PathData outline = kOutline.record();
    struct Case {
        const char* name;
        const PathData* stroke;
        int tag;
    };
    const Case cases[] = {{"track", &track, 84}, {"outline", &outline, 83}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stroke_test::Written w = stroke_test::writeDocument([&](Serializer* s) {
            s->startTag(57);
            // This takes the points node, which the stroke written next would need for its own
            // points record.
            s->startTag(50);
            Orvel::writePathData(s, c.tag, c.stroke);
            s->writeInt(50, 7);
            s->endTag(50);
            s->writeInt(96, 1);
            s->endTag(57);
        });
        // The points tag holds no records: the stroke is refused, and so is
        // the integer. The container still reaches the local section with
        // the value after them, and the document reads to its end.
        std::string all = toHex(w.doc);
        // Four bytes follow the header: container 57 with two bytes of payload, holding value 1
        // under tag 96. No counters stand before it, so the refused stroke was not counted, and
        // the empty points tag left no record either.
        EXPECT_EQ(all, "00 04 39 02 60 01");
        std::string events = orvel_test::traceOf(w.doc, w.image);
        EXPECT_EQ(events, "3:85 3:57 5:96=1 4:57 2:85");
    }
}

}  // namespace
