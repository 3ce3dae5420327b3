// Draw attributes: the table of distinct combinations (tag 3), the index
// records that name an entry (tag 48), their de-duplication across containers
// and documents, the fixed-point fraction, and how malformed tables and index
// records are reported.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "nodes/record_fixtures.h"
#include "tables/slot_table.h"
#include "tables/table_read_case.h"

namespace orvel_test {
namespace {

using testing::HasSubstr;

// Returns a reference into the serializer's context, not a copy, so it shows the table as it
// stands when read and must not be used once the serializer is deleted.
const orvel::SlotTable<orvel::DrawAttribEntry>& tableOf(Serializer* s) {
    return contextOf(s)->drawAttribTable.table;
}

// A serializer on a fresh context, destroyed at the end of the test.
class DrawAttribWriteTest : public testing::Test {
protected:
    // Creation prints lines, so it is captured. Tests that write several documents reuse this one
    // serializer, and with it the table kept in its context.
    DrawAttribWriteTest() {
        captureOutput([&] { s = Orvel::Factory::newSerializer(0); });
    }
    ~DrawAttribWriteTest() override { Orvel::Factory::delSerializer(s); }
    Writing write(const std::function<void(Serializer*)>& calls) { return writeDocumentOn(s, calls); }

    Serializer* s = nullptr;
};

// Pairs startTag and endTag around the calls. The closing endTag matters here: it is the point at
// which a pending attribute combination is written as an index record.
void container(Serializer* s, int tag, const std::function<void()>& inside) {
    s->startTag(tag);
    inside();
    s->endTag(tag);
}

TEST_F(DrawAttribWriteTest, FirstCombinationGetsEntryZero) {
    Writing w = write([](Serializer* ser) {
        container(ser, 57, [&] {
            ser->writeInt(82, 5);
            ser->writeFloat(81, 1.5f);
        });
    });
    // 00 is the version and 0E the body length of 14. The table is 03 08 and one entry of 8 bytes:
    // 5 as four bytes low byte first, 80 01 for 1.5 * 256 = 0x0180, a filler byte, and flags 03.
    // The container is 39 02 with the index record 30 00 inside. The table stands ahead of the
    // container because an index can be resolved only against a table already read.
    EXPECT_EQ(toHex(w.document), "00 0E 03 08 05 00 00 00 80 01 00 03 39 02 30 00");
    const auto& t = tableOf(s);
    ASSERT_EQ(t.entries.size(), 1u);
    EXPECT_EQ(t.entries[0].intValue, 5);
    EXPECT_EQ(t.entries[0].fixedValue, 0x0180);
    // Bit 1 says that the integer (tag 82) is set and bit 2 that the fraction (tag 81) is set.
    EXPECT_EQ(t.entries[0].flags, 3);
    EXPECT_EQ(t.flags, std::vector<uint8_t>({2}));
    EXPECT_EQ(t.firstFree, 1);
    EXPECT_EQ(readDocument(w.document).trace, "3:85 3:57 5:82=5 5:81=f1.5 4:57 2:85");
}

TEST_F(DrawAttribWriteTest, IndexRecordEndsThePayload) {
    Writing w = write([](Serializer* ser) {
        container(ser, 57, [&] {
            ser->writeInt(82, 5);
            ser->writeInt(96, 1);
            ser->writeInt(97, 2);
        });
    });
    // The attribute was given first but its record 30 00 comes last, since it waits for the
    // container's end in case more attributes follow. The reader therefore reports 82 after 96 and
    // 97: the order of the calls is not kept.
    EXPECT_EQ(toHex(bodyOf(w.document)), "03 08 05 00 00 00 00 00 00 01 39 06 60 01 61 02 30 00");
    EXPECT_EQ(readDocument(w.document).trace, "3:85 3:57 5:96=1 5:97=2 5:82=5 4:57 2:85");
}

TEST_F(DrawAttribWriteTest, NestedContainersEndWritesThePendingRecordWhereTheAttributesWereGiven) {
    // The end of the inner container writes the outer container's pending
    // record into the outer payload, ahead of the inner record.
    Writing w = write([](Serializer* ser) {
        container(ser, 57, [&] {
            ser->writeInt(82, 5);
            ser->writeInt(96, 1);
            container(ser, 58, [&] { ser->writeInt(96, 2); });
        });
    });
    // 30 00 occurs once. Writing it at the inner end uses up the pending combination, so the outer
    // end adds no second record, and the inner container, given no attributes of its own, gets
    // none.
    EXPECT_EQ(toHex(bodyOf(w.document)), "03 08 05 00 00 00 00 00 00 01 39 08 60 01 30 00 3A 02 60 02");
    EXPECT_EQ(readDocument(w.document).trace, "3:85 3:57 5:96=1 5:82=5 3:58 5:96=2 4:58 4:57 2:85");
}

// Five containers use three combinations. The order of the two calls makes no difference, so 58
// shares entry 0 with 57, and 61 finds the entry 1 made by 59. Container 60 has the same fraction
// as entry 0 but no integer, which makes it a combination of its own.
TEST_F(DrawAttribWriteTest, SameCombinationSharesItsEntry) {
    Writing w = write([](Serializer* ser) {
        container(ser, 57, [&] {
            ser->writeInt(82, 5);
            ser->writeFloat(81, 1.5f);
        });
        container(ser, 58, [&] {
            ser->writeFloat(81, 1.5f);
            ser->writeInt(82, 5);
        });
        container(ser, 59, [&] { ser->writeInt(82, 6); });
        container(ser, 60, [&] { ser->writeFloat(81, 1.5f); });
        container(ser, 61, [&] { ser->writeInt(82, 6); });
    });
    // A field whose flag is clear may hold anything: only the local section
    // and the flagged fields are compared.
    Bytes body = bodyOf(w.document);
    // The tag and size take 2 bytes, three entries of 8 take 24, and five containers of 4 bytes
    // take 20.
    ASSERT_EQ(body.size(), 2u + 24u + 20u);
    EXPECT_EQ(toHex(Bytes(body.begin(), body.begin() + 2)), "03 18");
    // Starts at 2 + 24 = 26, past the entries, because unset fields in them have no fixed content.
    EXPECT_EQ(toHex(Bytes(body.begin() + 26, body.end())),
              "39 02 30 00 3A 02 30 00 3B 02 30 01 3C 02 30 02 3D 02 30 01");
    const auto& t = tableOf(s);
    ASSERT_EQ(t.entries.size(), 3u);
    EXPECT_EQ(t.entries[0].flags, 3);
    EXPECT_EQ(t.entries[1].flags, 1);
    EXPECT_EQ(t.entries[1].intValue, 6);
    EXPECT_EQ(t.entries[2].flags, 2);
    EXPECT_EQ(t.entries[2].fixedValue, 0x0180);
    EXPECT_EQ(tableOf(s).firstFree, 3);
    EXPECT_EQ(readDocument(w.document).trace,
              "3:85 3:57 5:82=5 5:81=f1.5 4:57 3:58 5:82=5 5:81=f1.5 4:58 3:59 5:82=6 4:59 "
              "3:60 5:81=f1.5 4:60 3:61 5:82=6 4:61 2:85");
}

TEST_F(DrawAttribWriteTest, ClearedFieldIsNotCompared) {
    // The node keeps the value of a cleared field from an earlier write;
    // entries with only the integer match whatever fraction that is.
    Writing w = write([](Serializer* ser) {
        container(ser, 57, [&] {
            ser->writeInt(82, 5);
            ser->writeFloat(81, 2.0f);
        });
        container(ser, 57, [&] { ser->writeInt(82, 5); });       // entry 1, holding fraction 2.0
        container(ser, 57, [&] { ser->writeFloat(81, 3.0f); });  // entry 2
        container(ser, 57, [&] { ser->writeInt(82, 5); });       // entry 1 again, holding fraction 3.0
    });
    const auto& t = tableOf(s);
    ASSERT_EQ(t.entries.size(), 3u);
    EXPECT_EQ(t.entries[1].flags, 1);
    EXPECT_EQ(t.entries[2].flags, 2);
    // toHex uses three characters for a byte, counting the space, so 3 * 26 lands on the byte
    // after the tag, the size and the three entries. The indexes that follow are 0, 1, 2 and 1:
    // the last container finds entry 1 although the leftover fraction is now 3.0 and not 2.0.
    EXPECT_EQ(toHex(bodyOf(w.document)).substr(3 * 26), "39 02 30 00 39 02 30 01 39 02 30 02 39 02 30 01");
    EXPECT_EQ(readDocument(w.document).trace,
              "3:85 3:57 5:82=5 5:81=f2 4:57 3:57 5:82=5 4:57 3:57 5:81=f3 4:57 3:57 5:82=5 4:57 2:85");
}

// An attribute is stored only when both tag and type fit: 82 through writeInt and 81 through
// writeFloat. Swapped types, bytes, long and double are ignored, as are tags 79 and 80.
TEST_F(DrawAttribWriteTest, OtherTagsOfTheIndexNodeStoreNothing) {
    Writing w = write([](Serializer* ser) {
        container(ser, 57, [&] {
            ser->writeInt(80, 7);
            ser->writeFloat(79, 1.0f);
            ser->writeInt(81, 3);
            ser->writeFloat(82, 2.0f);
            ser->writeBytes(82, "abcd", 4);
            ser->writeLong(82, 1);
            ser->writeDouble(81, 1.0);
        });
    });
    // The body length is 0: with nothing stored, there is no table and no index record, and the
    // empty container 57 is not written either.
    EXPECT_EQ(toHex(w.document), "00 00");
    EXPECT_TRUE(tableOf(s).entries.empty());
}

// An explicit tag 48 writes the record on the spot but leaves the combination pending, so the
// container's end writes it once more. Both records name entry 0, since the second search finds
// the entry made by the first.
TEST_F(DrawAttribWriteTest, IndexTagFlushesAtOnceAndAgainAtTheContainersEnd) {
    Writing w = write([](Serializer* ser) {
        container(ser, 57, [&] {
            ser->writeInt(82, 5);
            ser->startTag(48);
            ser->endTag(48);
            ser->writeInt(96, 1);
        });
    });
    EXPECT_EQ(toHex(bodyOf(w.document)), "03 08 05 00 00 00 00 00 00 01 39 06 30 00 60 01 30 00");
    EXPECT_EQ(tableOf(s).entries.size(), 1u);
}

TEST_F(DrawAttribWriteTest, CombinationsCarryOverToTheNextDocument) {
    Writing first = write([](Serializer* ser) { container(ser, 57, [&] { ser->writeInt(82, 5); }); });
    EXPECT_EQ(toHex(bodyOf(first.document)), "03 08 05 00 00 00 00 00 00 01 39 02 30 00");

    Writing second = write([](Serializer* ser) {
        container(ser, 57, [&] { ser->writeInt(82, 6); });
        container(ser, 58, [&] { ser->writeInt(82, 5); });
    });
    // The kept 5 stays at entry 0 and the new 6 goes to entry 1, although 6 is used first in this
    // document. Indexes follow the order of first use in the context, not in the document.
    EXPECT_EQ(toHex(bodyOf(second.document)),
              "03 10 05 00 00 00 00 00 00 01 06 00 00 00 00 00 00 01 39 02 30 01 3A 02 30 00");
    EXPECT_EQ(tableOf(s).flags, std::vector<uint8_t>({2, 2}));
    EXPECT_EQ(readDocument(second.document).trace, "3:85 3:57 5:82=6 4:57 3:58 5:82=5 4:58 2:85");

    // A document that uses none of them still carries the whole table.
    Writing third = write([](Serializer* ser) { ser->writeInt(96, 1); });
    // Here the table comes after 60 01, at the end of the body, as no index record needed it
    // earlier.
    EXPECT_EQ(toHex(bodyOf(third.document)), "60 01 03 10 05 00 00 00 00 00 00 01 06 00 00 00 00 00 00 01");
    // A flag of 2 marks an entry used in the current document and 1 an entry merely kept from
    // before. With both slots taken, firstFree is -1.
    EXPECT_EQ(tableOf(s).flags, std::vector<uint8_t>({1, 1}));
    EXPECT_EQ(tableOf(s).firstFree, -1);

    // A new combination goes after the kept ones.
    write([](Serializer* ser) { container(ser, 57, [&] { ser->writeInt(82, 7); }); });
    // With firstFree at -1 no slot is searched for and the new entry is appended as slot 2, which
    // moves firstFree on to 3.
    EXPECT_EQ(tableOf(s).flags, std::vector<uint8_t>({1, 1, 2}));
    EXPECT_EQ(tableOf(s).firstFree, 3);

    // Until the context is reset.
    captureOutput([&] { s->reset(); });
    Writing fresh = write([](Serializer* ser) { container(ser, 57, [&] { ser->writeInt(82, 6); }); });
    // After the reset the same value 6 that was entry 1 becomes entry 0 of a new table.
    EXPECT_EQ(toHex(bodyOf(fresh.document)), "03 08 06 00 00 00 00 00 00 01 39 02 30 00");
}

// The code is the value times 256, cut toward zero and reduced to its low 16 bits. So 0.999 gives
// 255.7, stored as 00FF; 300 gives 0x12C00, stored as 2C00 and read back as 44; -1 gives -256,
// stored as FF00 and read back as 255. Only values from 0 up to 255.99609375 in steps of 1/256
// survive unchanged. NaN, infinity and products beyond a 32-bit integer are expected to store 0.
TEST_F(DrawAttribWriteTest, FractionFixedPoint) {
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float value;
        uint16_t code;
        float readBack;
    };
    const Case cases[] = {
        {1.5f, 0x0180, 1.5f},
        {0.999f, 0x00FF, 0.99609375f},
        {300.0f, 0x2C00, 44.0f},
        {-1.0f, 0xFF00, 255.0f},
        {255.99609375f, 0xFFFF, 255.99609375f},
        {-0.001f, 0x0000, 0.0f},
        {8388607.0f, 0xFF00, 255.0f},
        {std::nanf(""), 0x0000, 0.0f},
        {1e10f, 0x0000, 0.0f},
        {-1e10f, 0x0000, 0.0f},
        {inf, 0x0000, 0.0f},
    };
    for (const Case& c : cases) {
        // Without the reset, entries of earlier cases would stay in the table and entries[0] would
        // belong to the first case.
        captureOutput([&] { s->reset(); });
        Writing w =
            write([&](Serializer* ser) { container(ser, 57, [&] { ser->writeFloat(81, c.value); }); });
        ASSERT_EQ(tableOf(s).entries.size(), 1u) << c.value;
        EXPECT_EQ(tableOf(s).entries[0].fixedValue, c.code) << c.value;
        Reading r = readDocument(w.document);
        // The five events are the document's start, the start of 57, the value, the end of 57 and
        // the document's end, so the value is events[2].
        ASSERT_EQ(r.events.size(), 5u) << r.trace;
        EXPECT_EQ(r.events[2].tag, 81);
        EXPECT_EQ(r.events[2].valueType, Orvel::VALUE_FLOAT);
        // Exact comparison is right here: a 16-bit code divided by 256 fits a float without
        // rounding.
        EXPECT_EQ(r.events[2].floatValue, c.readBack) << c.value;
    }
}

class DrawAttribReadTest : public testing::TestWithParam<ReadCase> {};

// Each case names a body in hex, the trace it must give and the lines the library must print; an
// empty last string means a silent read.
TEST_P(DrawAttribReadTest, Reads) { expectRead(GetParam()); }

// The number of entries is the size divided by 8, and leftover bytes are skipped: size 9 gives one
// entry, size 4 none. Size 0 is the exception and keeps the earlier table. Flags decide what is
// reported, so 40 00 counts as 0.25 only if bit 2 is set, and flags 00 give no event at all. FF FF
// FF FF 0F decodes to -1 as a signed index and is refused. An index cut off before its first byte
// prints index:0, so that line can appear even with one entry in the table.
INSTANTIATE_TEST_SUITE_P(
    Tables, DrawAttribReadTest,
    testing::Values(
        ReadCase{"both_fields", "03 08 05 00 00 00 80 01 00 03 39 02 30 00",
                 "3:85 3:57 5:82=5 5:81=f1.5 4:57 2:85", ""},
        ReadCase{"fraction_only", "03 08 07 00 00 00 40 00 00 02 39 02 30 00",
                 "3:85 3:57 5:81=f0.25 4:57 2:85", ""},
        ReadCase{"integer_only", "03 08 07 00 00 00 40 00 00 01 39 02 30 00", "3:85 3:57 5:82=7 4:57 2:85",
                 ""},
        ReadCase{"no_field", "03 08 07 00 00 00 40 00 00 00 39 04 30 00 60 01", "3:85 3:57 5:96=1 4:57 2:85",
                 ""},
        ReadCase{"negative_integer", "03 08 FE FF FF FF 00 00 00 01 39 02 30 00",
                 "3:85 3:57 5:82=-2 4:57 2:85", ""},
        ReadCase{"second_entry", "03 10 01 00 00 00 00 00 00 01 02 00 00 00 00 00 00 01 39 04 30 01 30 00",
                 "3:85 3:57 5:82=2 5:82=1 4:57 2:85", ""},
        ReadCase{"top_level_index_reports_nothing", "03 08 05 00 00 00 00 00 00 01 30 00 60 01",
                 "3:85 5:96=1 2:85", ""},
        ReadCase{"table_inside_a_container", "39 0C 03 08 09 00 00 00 00 00 00 01 30 00",
                 "3:85 3:57 5:82=9 4:57 2:85", ""},
        ReadCase{"size_9_skips_the_ninth_byte", "03 09 05 00 00 00 00 00 00 01 FF 39 02 30 00",
                 "3:85 3:57 5:82=5 4:57 2:85", ""},
        ReadCase{"size_0_keeps_the_table", "03 08 05 00 00 00 00 00 00 01 03 00 39 02 30 00",
                 "3:85 3:57 5:82=5 4:57 2:85", ""},
        ReadCase{"second_table_replaces_the_first",
                 "03 10 01 00 00 00 00 00 00 01 02 00 00 00 00 00 00 01 "
                 "03 08 03 00 00 00 00 00 00 01 39 02 30 01",
                 "3:85 3:57 6:48", "DrawAttribIndex index:1, total:1\n"},
        ReadCase{"size_4_empties_the_table", "03 08 05 00 00 00 00 00 00 01 03 04 01 02 03 04 39 02 30 00",
                 "3:85 3:57 6:48", "DrawAttribIndex index:0, total:0\n"},
        ReadCase{"index_past_the_table", "03 10 01 00 00 00 00 00 00 01 02 00 00 00 00 00 00 01 39 02 30 02",
                 "3:85 3:57 6:48", "DrawAttribIndex index:2, total:2\n"},
        ReadCase{"index_of_all_ones", "03 08 05 00 00 00 00 00 00 01 39 06 30 FF FF FF FF 0F",
                 "3:85 3:57 6:48", "DrawAttribIndex index:-1, total:1\n"},
        ReadCase{"index_without_table", "39 02 30 00", "3:85 3:57 6:48",
                 "DrawAttribIndex index:0, total:0\n"},
        ReadCase{"index_cut_off_by_its_container", "03 08 05 00 00 00 00 00 00 01 39 01 30 00",
                 "3:85 3:57 6:48", "DrawAttribIndex index:0, total:1\n"},
        ReadCase{"index_cut_off_by_the_document", "03 08 05 00 00 00 00 00 00 01 30", "3:85 6:48",
                 "DrawAttribIndex index:0, total:1\n"},
        ReadCase{"table_size_too_large", "03 09 05 00 00 00 00 00 00 01", "3:85 6:3",
                 "TAG:0x3, s_dwSize:0x9, total:0x8\n"},
        ReadCase{"table_cut_off_by_its_container", "39 05 03 08 01 02 03 04 05 06 07 08", "3:85 3:57 6:3",
                 "TAG:0x3, s_dwSize:0x8, total:0x3\n"}),
    [](const testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

class DrawAttribNodeTest : public NodeTest {};

TEST_F(DrawAttribNodeTest, TableParseReplacesTheEntries) {
    orvel::DrawAttribTable& table = context().drawAttribTable;
    // parseOn is given the record without its tag, so the first byte is the size: 1 + 16 = 17
    // bytes consumed.
    EXPECT_EQ(parseOn(table, hex("10 01 00 00 00 00 00 00 01 02 00 00 00 00 00 00 01")), 17);
    EXPECT_EQ(table.state, orvel::NONE);
    ASSERT_EQ(table.table.entries.size(), 2u);
    // Entries read from a document are marked 2, the same as entries used while writing.
    EXPECT_EQ(table.table.flags, std::vector<uint8_t>({2, 2}));
    EXPECT_EQ(table.table.firstFree, 2);
    EXPECT_EQ(table.table.entries[1].intValue, 2);
}

TEST_F(DrawAttribNodeTest, TooLargeTableLeavesTheTableAsItWas) {
    orvel::DrawAttribTable& table = context().drawAttribTable;
    ASSERT_EQ(parseOn(table, hex("08 05 00 00 00 00 00 00 01")), 9);
    int consumed = -1;
    // The size asks for 16 bytes and 8 follow, enough for one entry. Nothing is taken over even
    // so: the parse consumes 0 bytes, and the 5 read before stays in place.
    std::string out = outputOf([&] { consumed = parseOn(table, hex("10 01 00 00 00 00 00 00 01")); });
    EXPECT_EQ(consumed, 0);
    EXPECT_EQ(table.state, orvel::ERROR);
    EXPECT_EQ(out, "TAG:0x3, s_dwSize:0x10, total:0x8\n");
    ASSERT_EQ(table.table.entries.size(), 1u);
    EXPECT_EQ(table.table.entries[0].intValue, 5);
}

TEST_F(DrawAttribNodeTest, IndexParseAndPull) {
    ASSERT_EQ(parseOn(context().drawAttribTable, hex("08 05 00 00 00 80 01 00 03")), 9);
    orvel::Node* parent = context().lookup(57, nullptr);
    // Tag 80 under a container leads to the context's one shared index node. The node keeps its
    // own tag 48 and is tied to the parent passed in, so the same node serves whichever container
    // is being read.
    orvel::Node* index = context().lookup(80, parent);
    ASSERT_EQ(index, &context().drawAttribIndex);
    EXPECT_EQ(index->tag, 48);
    EXPECT_EQ(index->parent, parent);
    // Only the index 00 is consumed; 60 belongs to the next record.
    EXPECT_EQ(parseOn(*index, hex("00 60")), 1);
    EXPECT_EQ(index->state, orvel::NONE);
    // One record can stand for two values, so each pull delivers one flagged field, the integer
    // before the fraction. The tag and value of the first must be read before the second pull
    // overwrites them.
    EXPECT_EQ(context().pullFrom(index), index);
    EXPECT_EQ(index->eventTag, 82);
    EXPECT_EQ(index->value.i, 5);
    EXPECT_EQ(context().pullFrom(index), index);
    EXPECT_EQ(index->eventTag, 81);
    EXPECT_EQ(index->value.f, 1.5f);
}

TEST(SlotTable, AllocatesTheFirstFreeSlotFromFirstFree) {
    orvel::SlotTable<uint32_t> t;
    // allocSlot adds or finds a slot and points firstFree at it, but does not mark it as used. The
    // caller has to set the flag and move firstFree on, as the next lines do; otherwise the same
    // slot would be found again.
    EXPECT_EQ(t.allocSlot(), 0);
    EXPECT_EQ(t.firstFree, 0);
    t.flags[0] = 2;
    t.firstFree = 1;
    EXPECT_EQ(t.allocSlot(), 1);
    t.flags[1] = 2;
    // entries and flags run in parallel, so whoever adds to one must add to the other.
    t.entries.push_back(9);
    t.flags.push_back(0);
    t.entries.push_back(9);
    t.flags.push_back(2);
    // Slots 2 (free) and 3 (used): from firstFree 0 the search finds 2.
    t.firstFree = 0;
    EXPECT_EQ(t.allocSlot(), 2);
    EXPECT_EQ(t.firstFree, 2);
    t.flags[2] = 2;
    // No free slot from firstFree on: a new one at the end.
    EXPECT_EQ(t.allocSlot(), 4);
    // Slot 3 is in use, so the table grew from 4 to 5 entries. The new entry starts at zero,
    // unlike the 9 put in by hand.
    EXPECT_EQ(t.entries.size(), 5u);
    EXPECT_EQ(t.entries[4], 0u);
    // A negative firstFree never searches.
    t.flags[4] = 0;
    // Slot 4 has just been freed, yet -1 means that no slot is free, so the table grows to slot 5
    // instead. Whoever frees a slot must therefore also update firstFree.
    t.firstFree = -1;
    EXPECT_EQ(t.allocSlot(), 5);
    EXPECT_EQ(t.entries.size(), t.flags.size());
}

// A nonzero flag of whatever value becomes 1 and a zero stays zero, so free slots remain free.
// firstFree becomes the lowest free slot, or -1 if there is none: {2, 0, 1, 0, 5} turns into {1,
// 0, 1, 0, 1} with slot 1 free first.
TEST(SlotTable, MarkKept) {
    struct Case {
        std::vector<uint8_t> before;
        std::vector<uint8_t> after;
        int firstFree;
    };
    const Case cases[] = {
        {{2, 0, 1, 0, 5}, {1, 0, 1, 0, 1}, 1},
        {{}, {}, -1},
        {{3, 2}, {1, 1}, -1},
        {{0}, {0}, 0},
    };
    for (const Case& c : cases) {
        orvel::SlotTable<uint32_t> t;
        t.entries.assign(c.before.size(), 0);
        t.flags = c.before;
        // A stale value that no case expects, so a markKept that left firstFree alone would fail.
        t.firstFree = 7;
        t.markKept();
        EXPECT_EQ(t.flags, c.after);
        EXPECT_EQ(t.firstFree, c.firstFree);
    }
}

TEST(SlotTable, FreeSlotIsNotMatched) {
    // An entry whose slot is free is passed over by the search.
    captureOutput([] {
        orvel::HandContext c;
        orvel::SlotTable<orvel::DrawAttribEntry>& t = c.drawAttribTable.table;
        t.entries.push_back(orvel::DrawAttribEntry{5, 0, 0, 1});
        t.flags.push_back(0);
        t.entries.push_back(orvel::DrawAttribEntry{5, 0, 0, 1});
        t.flags.push_back(1);
        // Both slots hold the same entry, but slot 0 is flagged free, so the answer is 1.
        EXPECT_EQ(c.drawAttribTable.findDrawAttrib(orvel::DrawAttribEntry{5, 0, 0, 1}), 1);
        // The fraction 9 differs from the stored 0 but does not count, because flags 1 cover the
        // integer alone.
        EXPECT_EQ(c.drawAttribTable.findDrawAttrib(orvel::DrawAttribEntry{5, 9, 0, 1}), 1);
        // The flags themselves must be equal: 3 asks for a fraction as well, and an entry with
        // flags 1 does not match it. The answer for no match is -1.
        EXPECT_EQ(c.drawAttribTable.findDrawAttrib(orvel::DrawAttribEntry{5, 0, 0, 3}), -1);
        EXPECT_EQ(c.drawAttribTable.findDrawAttrib(orvel::DrawAttribEntry{6, 0, 0, 1}), -1);
    });
}

}  // namespace
}  // namespace orvel_test
