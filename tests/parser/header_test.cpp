// The document header: the version byte 0 and the varint length of the body,
// which must be exactly the bytes that follow. Every header is read from
// bytes of exactly the given length, copied and borrowed.
#include <gtest/gtest.h>

#include <string>

#include "parser/parser_harness.h"

namespace orvel {
namespace {

using orvel_test::ExactInput;
using orvel_test::hex;
using orvel_test::ParserHarness;

// Expected output of a setInput call begins with these two lines, so the tests append only what
// differs. Being a std::string, it can be joined with the table's plain character pointers by +.
const std::string kStart = "handContext reset\nstart parse...\n";

// One header and its expected results, identical whether the bytes are copied or borrowed.
struct HeaderCase {
    const char* name;
    const char* document;
    const char* inputLines;  // printed by setInput after the reset and start lines
    int event;               // after setInput
    // Space-separated event:tag pairs, with =value after a value: 5:100=300 is the integer 300
    // under tag 100. A walk ends at 2 (END_DOCUMENT) or 6 (ERROR).
    const char* trace;       // of the walk that follows; null: not walked
    const char* walkLines;   // printed by the walk
};

// Lengths are varints, seven bits a byte, lowest group first: FF FF gives 127 + 127 * 128 = 16383
// with nothing remaining. A length cut off in mid-varint is an error even when the numbers agree,
// as in 00 80, where both are 0. Bad tags pass setInput and fail only in the walk; position counts
// the bytes consumed including the tag, so 00 01 00 stops at 3.
const HeaderCase kHeaderCases[] = {
    {"empty body", "00 00", "", START_DOCUMENT, "3:85 2:85", "parse data successful\n"},
    {"one integer", "00 03 64 AC 02", "", START_DOCUMENT, "3:85 5:100=300 2:85", "parse data successful\n"},
    {"body length in a longer form than needed", "00 80 00", "", START_DOCUMENT, "3:85 2:85",
     "parse data successful\n"},
    {"body length of five bytes", "00 84 80 80 80 00 60 01 61 02", "", START_DOCUMENT,
     "3:85 5:96=1 5:97=2 2:85", "parse data successful\n"},
    {"version byte 1", "01 00", "version check error\n", ERROR, nullptr, ""},
    {"version byte FF", "FF 03 64 AC 02", "version check error\n", ERROR, nullptr, ""},
    {"body shorter than its length", "00 05 64 AC 02", "data size error,dataSize=5, remain=3\n", ERROR,
     nullptr, ""},
    {"body longer than its length", "00 02 64 AC 02", "data size error,dataSize=2, remain=3\n", ERROR,
     nullptr, ""},
    {"length 0", "", "version check error\n", ERROR, nullptr, ""},
    {"version byte alone", "00", "data size error,dataSize=0, remain=0\n", ERROR, nullptr, ""},
    {"body length cut off", "00 80", "data size error,dataSize=0, remain=0\n", ERROR, nullptr, ""},
    {"body length cut off after two groups", "00 FF FF", "data size error,dataSize=16383, remain=0\n", ERROR,
     nullptr, ""},
    {"top-level tag 0", "00 01 00", "", START_DOCUMENT, "3:85 6:85",
     "tag=0, position=3\nerror when parse data\n"},
    {"top-level tag 1", "00 01 01", "", START_DOCUMENT, "3:85 6:85",
     "tag=1, position=3\nerror when parse data\n"},
    {"tag 0 after a value", "00 03 60 07 00", "", START_DOCUMENT, "3:85 5:96=7 6:85",
     "tag=0, position=5\nerror when parse data\n"},
};

TEST(ParserHeader, EventsAndLinesOfEveryHeaderShape) {
    for (const HeaderCase& c : kHeaderCases) {
        for (bool copy : {true, false}) {
            SCOPED_TRACE(testing::Message() << c.name << (copy ? ", copied" : ", borrowed"));
            ParserHarness h;
            // Must stay alive until the walk is done, because a borrowed input is read in place.
            ExactInput doc(hex(c.document));
            EXPECT_EQ(h.input(doc, copy), kStart + c.inputLines);
            EXPECT_EQ(h.parser->getEventType(), c.event);
            if (c.trace != nullptr) {
                EXPECT_EQ(h.walk(), c.trace);
                // The harness is new for each run and setInput's lines are returned separately, so
                // output holds the walk's lines alone.
                EXPECT_EQ(h.output, c.walkLines);
            }
        }
    }
}

TEST(ParserHeader, NegativeLengthOrMissingBytesAreRefusedWithTheVersionLine) {
    const uint8_t bytes[2] = {0, 0};
    struct Case {
        const uint8_t* data;
        int length;
    };
    // The smallest int is spelled as a subtraction because 2147483648 itself does not fit in a
    // 32-bit int.
    const Case cases[] = {{bytes, -1}, {bytes, -2147483647 - 1}, {nullptr, 2}, {nullptr, -5}};
    for (const Case& c : cases) {
        for (bool copy : {true, false}) {
            SCOPED_TRACE(testing::Message() << c.length << (c.data == nullptr ? " null" : "") << copy);
            ParserHarness h;
            EXPECT_EQ(h.input(c.data, c.length, copy), kStart + "version check error\n");
            EXPECT_EQ(h.parser->getEventType(), ERROR);
            EXPECT_EQ(h.context().document.size(), 0);
            // Zero capacity shows that no storage was allocated for the refused input, even when a
            // copy was asked for.
            EXPECT_EQ(h.context().document.capacity(), 0);
            // Nothing was taken, so a walk finds no body.
            EXPECT_EQ(h.next(), END_DOCUMENT);
        }
    }
}

// The table's "length 0" row passes a non-null pointer, since new[] of zero bytes still returns
// one; the null pointer needs its own test.
TEST(ParserHeader, NullPointerWithLengthZeroIsAnEmptyInput) {
    for (bool copy : {true, false}) {
        ParserHarness h;
        EXPECT_EQ(h.input(nullptr, 0, copy), kStart + "version check error\n");
        EXPECT_EQ(h.parser->getEventType(), ERROR);
    }
}

TEST(ParserHeader, EverySetInputResetsTheContextFirst) {
    ParserHarness h;
    ExactInput good(hex("00 02 07 03"));  // a point count: fills a counter
    h.input(good, true);
    EXPECT_EQ(h.walk(), "3:85 2:85");
    // The counter is filled although the trace reports no event for its record.
    EXPECT_EQ(h.context().pointCount.count, 3u);
    ExactInput bad(hex("01"));
    EXPECT_EQ(h.input(bad, true), kStart + "version check error\n");
    // The second input fails at its version byte, so a zero count here means the reset does not
    // depend on a valid header.
    EXPECT_EQ(h.context().pointCount.count, 0u);
}

TEST(ParserHeader, ConstructionPrintsTheParserLineAfterTheContextsReset) {
    ParserHarness first;
    EXPECT_EQ(first.constructionOutput, "handContext reset\n\n####$$$$ new HandPullParser\n\n");
    // Given an existing context, the parser shares it and prints neither line, so the first
    // parser's state is not reset.
    ParserHarness second(first.parser->getContext());
    EXPECT_EQ(second.constructionOutput, "");
    EXPECT_EQ(&second.context(), &first.context());
}

}  // namespace
}  // namespace orvel
