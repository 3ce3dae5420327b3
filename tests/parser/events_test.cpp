// The event loop: the root's start, the end of the document, the getters
// with and without a current node, and the framing of records as the parser
// meets it at the top level and inside containers.
#include <gtest/gtest.h>

#include <string>

#include "parser/parser_harness.h"

namespace orvel {
namespace {

using orvel_test::Bytes;
using orvel_test::ExactInput;
using orvel_test::hex;
using orvel_test::ParserHarness;

// A document of the given body.
Bytes document(const Bytes& body) {
    // The length is computed, so tests write only the body and may go past 127 bytes: 131 becomes
    // 83 01, which makes the header three bytes long.
    ByteArray header;
    header.appendByte(0);
    writeVarint(header, static_cast<uint32_t>(body.size()));
    Bytes doc(header.data(), header.data() + header.size());
    doc.insert(doc.end(), body.begin(), body.end());
    return doc;
}

TEST(ParserEvents, GettersWithoutACurrentNodeReportTheRoot) {
    ParserHarness h;
    // Before any input: the event of a reset parser, and no current node.
    EXPECT_EQ(h.parser->getEventType(), ERROR);
    EXPECT_EQ(h.parser->getTag(), ROOT_TAG);
    EXPECT_EQ(h.parser->getValueType(), VALUE_NONE);
    EXPECT_EQ(h.parser->getInt(), 0);
    EXPECT_EQ(h.parser->getLong(), 0);
    EXPECT_EQ(h.parser->getFloat(), 0.0f);
    EXPECT_EQ(h.parser->getDouble(), 0.0);
    EXPECT_EQ(h.parser->getBytesLength(), 0);
    EXPECT_EQ(h.parser->getBytes(), nullptr);

    // Tag 0x64 is 100, and AC 02 is 44 + 2 * 128 = 300.
    ExactInput doc(hex("00 03 64 AC 02"));
    h.input(doc, false);
    EXPECT_EQ(h.parser->getEventType(), START_DOCUMENT);
    EXPECT_EQ(h.parser->getTag(), ROOT_TAG);
    EXPECT_EQ(h.parser->getValueType(), VALUE_NONE);
    // The root's start makes no node current, so the getters still answer with the root tag and no
    // value.
    EXPECT_EQ(h.next(), START_TAG);
    EXPECT_EQ(h.parser->getEventType(), START_TAG);
    EXPECT_EQ(h.parser->getTag(), ROOT_TAG);
    EXPECT_EQ(h.parser->getValueType(), VALUE_NONE);
    EXPECT_EQ(h.output, "");  // the root's start reads nothing

    EXPECT_EQ(h.next(), VALUE);
    EXPECT_EQ(h.parser->getTag(), 100);
    EXPECT_EQ(h.parser->getValueType(), VALUE_INT);
    EXPECT_EQ(h.parser->getInt(), 300);
    EXPECT_EQ(h.parser->getLong(), 300);
    EXPECT_EQ(h.parser->getBytesLength(), 300);  // the same four bytes

    EXPECT_EQ(h.next(), END_DOCUMENT);
    EXPECT_EQ(h.parser->getTag(), ROOT_TAG);
    EXPECT_EQ(h.parser->getValueType(), VALUE_NONE);
}

TEST(ParserEvents, EndOfDocumentRepeatsWithItsLine) {
    ParserHarness h;
    ExactInput doc(hex("00 02 60 01"));
    h.input(doc, true);
    EXPECT_EQ(h.walk(), "3:85 5:96=1 2:85");
    EXPECT_EQ(h.output, "parse data successful\n");
    // Output is cleared before each pull, so the comparison shows that a further pull prints the
    // line exactly once more.
    for (int i = 0; i < 3; ++i) {
        h.output.clear();
        EXPECT_EQ(h.next(), END_DOCUMENT);
        EXPECT_EQ(h.output, "parse data successful\n");
        EXPECT_EQ(h.parser->getTag(), ROOT_TAG);
    }
}

TEST(ParserEvents, EndOfAContainerOfTheRootTagEndsTheDocumentWithoutReading) {
    ParserHarness h;
    // 0x55 is 85, the root's own tag, here on a container of two bytes holding 96 = 1; 97 = 2
    // follows it in the body.
    ExactInput doc(hex("00 06 55 02 60 01 61 02"));
    h.input(doc, true);
    EXPECT_EQ(h.next(), START_TAG);
    EXPECT_EQ(h.next(), START_TAG);
    EXPECT_EQ(h.parser->getTag(), 85);
    EXPECT_EQ(h.next(), VALUE);
    EXPECT_EQ(h.next(), END_TAG);
    EXPECT_EQ(h.parser->getTag(), 85);
    // The container just ended has the root's tag, and that alone makes this pull report the end
    // of the document. The empty output tells it from the end of the body, which prints its line.
    EXPECT_EQ(h.next(), END_DOCUMENT);
    EXPECT_EQ(h.output, "");
    // No event is final: the rest of the body still follows.
    EXPECT_EQ(h.walk(), "5:97=2 2:85");
    EXPECT_EQ(h.output, "parse data successful\n");
}

TEST(ParserEvents, SetImageDataDuringAWalkLeavesTheWalkAlone) {
    ParserHarness h;
    ExactInput doc(hex("00 06 39 04 60 01 60 02"));
    h.input(doc, true);
    EXPECT_EQ(h.next(), START_TAG);
    EXPECT_EQ(h.next(), START_TAG);
    // The walk stands on the first value, inside the container, when the setters are called. The
    // event, the value and the read position must survive them, so the walk goes on with 96 = 2.
    EXPECT_EQ(h.next(), VALUE);
    const uint8_t image[4] = {1, 2, 3, 4};
    const uint16_t text[2] = {5, 6};
    h.parser->setImageData(image, 4, true);
    h.parser->setTextData(text, 2, false);
    h.parser->setReservedData(image, 4, true);
    EXPECT_EQ(h.parser->getEventType(), VALUE);
    EXPECT_EQ(h.parser->getInt(), 1);
    EXPECT_EQ(h.walk(), "5:96=2 4:57 2:85");
}

// body goes without a header, as document() adds it. trace is what walk() returns, so a bad record
// is checked both by its event 6 and by the sizes printed in lines.
struct FramingCase {
    const char* name;
    Bytes body;
    std::string trace;
    std::string lines;  // printed by the walk
};

Bytes join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes repeated(const Bytes& unit, int n) {
    Bytes out;
    for (int i = 0; i < n; ++i) out.insert(out.end(), unit.begin(), unit.end());
    return out;
}

// unit brings its own trailing space, as nothing is put between the repeats.
std::string repeatedTrace(const std::string& unit, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += unit;
    return out;
}

TEST(ParserFraming, SizePrefixesAtTheTopLevelAndInsideContainers) {
    const std::string ok = "parse data successful\n";
    // A record may not reach past its container, even if the document has more bytes. In 39 04 49
    // 05 01 02 the child claims 5 while 2 of the container's 4 are left; total prints that rest.
    // In 39 02 49 80 60 01 the child's size needs another byte, but 60 lies outside the container.
    // FF FF FF gives three groups of seven ones, 0x1FFFFF, before the input runs out. 64 records
    // of two bytes fill the 128 that 80 01 announces.
    const FramingCase cases[] = {
        {"empty container", hex("39 00"), "3:85 3:57 4:57 2:85", ok},
        {"empty void record then a value", hex("49 00 60 05"), "3:85 5:73=b0 5:96=5 2:85", ok},
        {"empty void record in a container", hex("39 04 49 00 60 05"), "3:85 3:57 5:73=b0 5:96=5 4:57 2:85",
         ok},
        {"two integers in a container", hex("39 04 60 01 61 02"), "3:85 3:57 5:96=1 5:97=2 4:57 2:85", ok},
        {"two containers one after the other", hex("39 02 60 01 3A 00"),
         "3:85 3:57 5:96=1 4:57 3:58 4:58 2:85", ok},
        {"two-byte size prefix, 128 bytes", join({hex("49 80 01"), Bytes(128, 0xEE), hex("60 07")}),
         "3:85 5:73=b128 5:96=7 2:85", ok},
        {"two-byte size prefix on a container", join({hex("39 80 01"), repeated(hex("60 01"), 64)}),
         "3:85 3:57 " + repeatedTrace("5:96=1 ", 64) + "4:57 2:85", ok},
        {"size larger than the rest", hex("39 05 01 02 03"), "3:85 6:57",
         "TAG:0x39, s_dwSize:0x5, total:0x3\n"},
        {"void size larger than the rest", hex("49 05 AA BB CC"), "3:85 6:73",
         "TAG:0x49, s_dwSize:0x5, total:0x3\n"},
        {"child size larger than its container's rest", hex("39 04 49 05 01 02"), "3:85 3:57 6:73",
         "TAG:0x49, s_dwSize:0x5, total:0x2\n"},
        {"size prefix cut off", hex("39 80"), "3:85 6:57", "TAG:0x39, s_dwSize:0x0, total:0x0\n"},
        {"size prefix cut off after three groups", hex("49 FF FF FF"), "3:85 6:73",
         "TAG:0x49, s_dwSize:0x1fffff, total:0x0\n"},
        {"child size prefix cut off by its container", hex("39 02 49 80 60 01"), "3:85 3:57 6:73",
         "TAG:0x49, s_dwSize:0x0, total:0x0\n"},
        {"child tag 0", hex("39 02 00 00"), "3:85 3:57 6:57", "TAG:0x39, child tag=0 without node\n"},
        {"child tag 1 after a value", hex("39 03 60 01 01"), "3:85 3:57 5:96=1 6:57",
         "TAG:0x39, child tag=1 without node\n"},
    };
    for (const FramingCase& c : cases) {
        for (bool copy : {true, false}) {
            SCOPED_TRACE(testing::Message() << c.name << (copy ? ", copied" : ", borrowed"));
            // A new parser for each run, so the output holds only this walk's lines and no state
            // passes between the copied and the borrowed run.
            ParserHarness h;
            ExactInput doc(document(c.body));
            h.input(doc, copy);
            EXPECT_EQ(h.walk(), c.trace);
            EXPECT_EQ(h.output, c.lines);
        }
    }
}

TEST(ParserFraming, ByteRunsPointIntoTheDocument) {
    ParserHarness h;
    ExactInput doc(document(join({hex("49 80 01"), Bytes(128, 0xEE)})));
    // Borrowed, so that the run's address can be compared with the host's bytes; a copy would lie
    // elsewhere.
    h.input(doc, false);
    EXPECT_EQ(h.next(), START_TAG);
    EXPECT_EQ(h.next(), VALUE);
    EXPECT_EQ(h.parser->getBytes(), doc.data() + 6);  // after 00 83 01 49 80 01
    EXPECT_EQ(h.parser->getBytesLength(), 128);
}

TEST(ParserFraming, ContainerWithABadSizeEndsAtTheNextPull) {
    ParserHarness h;
    // The container claims 5 bytes and 2 are left, so its start is not reported, yet the pull
    // after the error gives its end.
    ExactInput doc(document(hex("39 05 60 01")));
    h.input(doc, true);
    EXPECT_EQ(h.walk(), "3:85 6:57");
    EXPECT_EQ(h.next(), END_TAG);
    EXPECT_EQ(h.parser->getTag(), 57);
}

TEST(ParserFraming, ContainerWithAChildWithoutNodeEndsAndTheDocumentGoesOn) {
    ParserHarness h;
    // The container's payload is two zero bytes: the first is refused as a child tag, and the
    // second is skipped when the container ends.
    ExactInput doc(document(hex("39 02 00 00 60 03")));
    h.input(doc, true);
    EXPECT_EQ(h.walk(), "3:85 3:57 6:57");
    // The rest of its payload is given up; the record after it is read.
    EXPECT_EQ(h.walk(), "4:57 5:96=3 2:85");
}

}  // namespace
}  // namespace orvel
