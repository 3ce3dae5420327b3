// The four stroke counters (tags 5 to 8) and the offset table (tag 68):
// written at the end of every document after the attribute tables, read
// back silently.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "nodes/record_fixtures.h"
#include "tables/table_read_case.h"

namespace orvel_test {
namespace {

using testing::HasSubstr;

// Gives each test a new serializer and direct access to its context, so that counters and offsets
// can be set without writing real strokes.
class CountWriteTest : public testing::Test {
protected:
    CountWriteTest() {
        captureOutput([&] { s = Orvel::Factory::newSerializer(0); });
    }
    ~CountWriteTest() override { Orvel::Factory::delSerializer(s); }

    orvel::HandContext& context() { return *contextOf(s); }

    Serializer* s = nullptr;
};

TEST_F(CountWriteTest, CountersInTheirOrder) {
    struct Case {
        uint32_t strokes, points, pressure, verbs;
        const char* body;
    };
    // The counters come out as tags 5, 7, 8, 6, not in numeric order, and a counter of zero is
    // left out altogether, so four zeros give an empty body. Values are varints: 200 becomes C8 01
    // and 300 becomes AC 02.
    const Case cases[] = {
        {2, 7, 7, 0, "05 02 07 07 08 07"},
        {200, 0, 0, 0, "05 C8 01"},
        {1, 2, 3, 4, "05 01 07 02 08 03 06 04"},
        {0, 0, 0, 300, "06 AC 02"},
        {0, 0, 0, 0, ""},
    };
    // The cases share one serializer and counters outlive a document, so each case must set all
    // four, zeros included.
    for (const Case& c : cases) {
        Writing w = writeDocumentOn(s, [&](Serializer*) {
            context().pathDataCount.count = c.strokes;
            context().pointCount.count = c.points;
            context().pressureCount.count = c.pressure;
            context().verbsCount.count = c.verbs;
        });
        EXPECT_EQ(toHex(bodyOf(w.document)), toHex(hex(c.body)));
    }
}

TEST_F(CountWriteTest, OffsetTable) {
    Writing w = writeDocumentOn(s, [&](Serializer*) {
        context().offsetTable.addOffset(0);
        context().offsetTable.addOffset(5);
    });
    // 44 is tag 68 and 08 the size in bytes: two offsets of four bytes each, low byte first.
    EXPECT_EQ(toHex(bodyOf(w.document)), "44 08 00 00 00 00 05 00 00 00");
    EXPECT_EQ(context().offsetTable.table.flags, std::vector<uint8_t>({2, 2}));
    // Both slots are in use, so the next free one would be slot 2, just past the end.
    EXPECT_EQ(context().offsetTable.table.firstFree, 2);
}

TEST_F(CountWriteTest, CountersAndOffsetsCarryOverUntilReset) {
    writeDocumentOn(s, [&](Serializer*) {
        context().pointCount.count = 3;
        context().offsetTable.addOffset(0x01020304);
    });
    // This document sets no counter or offset, yet 07 03 and the table 44 04 follow its own 60 01.
    // The offset 0x01020304 shows the byte order: 04 03 02 01.
    Writing second = writeDocumentOn(s, [](Serializer* ser) { ser->writeInt(96, 1); });
    EXPECT_EQ(toHex(bodyOf(second.document)), "60 01 07 03 44 04 04 03 02 01");
    captureOutput([&] { s->reset(); });
    Writing third = writeDocumentOn(s, [](Serializer* ser) { ser->writeInt(96, 1); });
    EXPECT_EQ(toHex(third.document), "00 02 60 01");
}

class CountReadTest : public testing::TestWithParam<ReadCase> {};

TEST_P(CountReadTest, Reads) { expectRead(GetParam()); }

// An event of 6 is an error and carries the tag that failed. In counter_cut_off the byte 96 has
// its continuation bit set, so the varint lacks its next byte. For the table, total is the number
// of bytes left after the size: the container of 4 bytes holds 44 08 and just two more, hence
// total 0x2.
INSTANTIATE_TEST_SUITE_P(
    Tables, CountReadTest,
    testing::Values(ReadCase{"counters_report_nothing", "05 02 07 96 01 08 07 06 00 60 01",
                             "3:85 5:96=1 2:85", ""},
                    ReadCase{"offset_table_reports_nothing", "44 08 00 00 00 00 05 00 00 00 60 01",
                             "3:85 5:96=1 2:85", ""},
                    ReadCase{"counter_cut_off", "07 96", "3:85 6:7", ""},
                    ReadCase{"counter_without_value", "05", "3:85 6:5", ""},
                    ReadCase{"offset_table_too_large", "44 09 00 00 00 00 05 00 00 00", "3:85 6:68",
                             "TAG:0x44, s_dwSize:0x9, total:0x8\n"},
                    ReadCase{"offset_table_cut_off_by_its_container", "39 04 44 08 00 00 00 00 05 00 00 00",
                             "3:85 3:57 6:68", "TAG:0x44, s_dwSize:0x8, total:0x2\n"}),
    [](const testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

TEST(CountRead, ParserLoadsCountersAndOffsets) {
    // The parser is given this block with false as the last argument, so doc is declared outside
    // the lambda and outlives the parser.
    ExactBytes doc(documentWithBody(hex("05 02 07 96 01 08 07 06 04 44 08 00 00 00 00 05 00 00 00")));
    captureOutput([&] {
        PullParser* p = Orvel::Factory::newPullParser(0);
        p->setInput(doc.data(), doc.size(), false);
        EXPECT_EQ(p->next(), Orvel::START_TAG);
        EXPECT_EQ(p->next(), Orvel::END_DOCUMENT);
        orvel::HandContext* c = contextOf(p);
        EXPECT_EQ(c->pathDataCount.count, 2u);
        // 96 01 decodes as 0x16 + 1 * 128 = 150.
        EXPECT_EQ(c->pointCount.count, 150u);
        EXPECT_EQ(c->pressureCount.count, 7u);
        EXPECT_EQ(c->verbsCount.count, 4u);
        EXPECT_EQ(c->offsetTable.table.entries, std::vector<uint32_t>({0, 5}));
        EXPECT_EQ(c->offsetTable.table.flags, std::vector<uint8_t>({2, 2}));
        EXPECT_EQ(c->offsetTable.table.firstFree, 2);
        Orvel::Factory::delPullParser(p);
    });
}

class CountNodeTest : public NodeTest {};

TEST_F(CountNodeTest, CountParseReplacesTheCounter) {
    context().pointCount.count = 9;
    // Two bytes are consumed and the 60 after them is left for the next record. The old 9 is
    // overwritten, not added to.
    EXPECT_EQ(parseOn(context().pointCount, hex("96 01 60")), 2);
    EXPECT_EQ(context().pointCount.state, orvel::NONE);
    EXPECT_EQ(context().pointCount.count, 150u);
    // Both bytes ask for another one, so the varint never ends; the failure shows as 0 consumed
    // and an ERROR state.
    EXPECT_EQ(parseOn(context().pointCount, hex("80 80")), 0);
    EXPECT_EQ(context().pointCount.state, orvel::ERROR);
}

TEST_F(CountNodeTest, OffsetTableWithRemainder) {
    orvel::OffsetTable& t = context().offsetTable;
    // Size 6 holds one whole entry of four bytes; AA BB is skipped but still counted, so 1 + 6 = 7
    // bytes are consumed.
    EXPECT_EQ(parseOn(t, hex("06 05 00 00 00 AA BB")), 7);
    EXPECT_EQ(t.state, orvel::NONE);
    EXPECT_EQ(t.table.entries, std::vector<uint32_t>({5}));
    EXPECT_EQ(t.table.firstFree, 1);
    // Size 0 leaves the table as it was; a table of fewer than 4 bytes empties it.
    EXPECT_EQ(parseOn(t, hex("00")), 1);
    EXPECT_EQ(t.table.entries, std::vector<uint32_t>({5}));
    EXPECT_EQ(parseOn(t, hex("03 01 02 03")), 4);
    EXPECT_TRUE(t.table.entries.empty());
}

TEST_F(CountNodeTest, TooLargeOffsetTableLeavesTheTableAsItWas) {
    orvel::OffsetTable& t = context().offsetTable;
    ASSERT_EQ(parseOn(t, hex("04 07 00 00 00")), 5);
    // Starts at -1 so that the 0 expected below can only have come from the parse.
    int consumed = -1;
    // The size claims 8 bytes and 4 follow. The entry 7 from the parse above must survive, so the
    // size has to be checked before the entries are replaced.
    std::string out = outputOf([&] { consumed = parseOn(t, hex("08 01 00 00 00")); });
    EXPECT_EQ(consumed, 0);
    EXPECT_EQ(t.state, orvel::ERROR);
    EXPECT_EQ(out, "TAG:0x44, s_dwSize:0x8, total:0x4\n");
    EXPECT_EQ(t.table.entries, std::vector<uint32_t>({7}));
}

}  // namespace
}  // namespace orvel_test
