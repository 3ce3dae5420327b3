// Transforms: the table of distinct transforms (tag 4), the index record
// (tag 49) that reads back as nine floats, matching of components, and
// malformed tables and indexes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "nodes/record_fixtures.h"
#include "tables/table_read_case.h"

namespace orvel_test {
namespace {

using testing::HasSubstr;

// Six little-endian floats, 24 bytes or 0x18: 1, 0, 10, 0, 1, 20. These are the first two rows of
// kMatrix, the whole of what a table entry holds.
const char* const kEntryHex = "00 00 80 3F 00 00 00 00 00 00 20 41 00 00 00 00 00 00 80 3F 00 00 A0 41";

using Matrix = std::vector<float>;

// Nine floats row by row. The last row is 0, 0, 1 because that is what a read gives back, so a
// value read from entry 0 can be compared with this matrix directly.
const Matrix kMatrix = {1, 0, 10, 0, 1, 20, 0, 0, 1};

// Copies rather than casts, since the bytes need not be aligned for float. The division drops a
// tail shorter than one float, and an empty input skips the copy.
std::vector<float> floatsOf(const Bytes& b) {
    std::vector<float> out(b.size() / sizeof(float));
    if (!out.empty()) std::memcpy(out.data(), b.data(), out.size() * sizeof(float));
    return out;
}

// One serializer serves the whole test, so its table lives on from one written document to the
// next until a test resets it.
class TransformWriteTest : public testing::Test {
protected:
    TransformWriteTest() {
        captureOutput([&] { s = Orvel::Factory::newSerializer(0); });
    }
    ~TransformWriteTest() override { Orvel::Factory::delSerializer(s); }

    // A reference to the live table, not a snapshot: calls made after a write see that write's
    // entries.
    const orvel::SlotTable<orvel::TransformEntry>& table() { return contextOf(s)->transformTable.table; }

    // Writes each matrix as a transform inside its own container 57.
    Writing writeTransforms(const std::vector<Matrix>& matrices) {
        return writeDocumentOn(s, [&](Serializer* ser) {
            for (const Matrix& m : matrices) {
                ser->startTag(57);
                // The length is in bytes, so nine floats give 36.
                ser->writeBytes(49, m.data(), static_cast<int>(m.size() * sizeof(float)));
                ser->endTag(57);
            }
        });
    }

    Serializer* s = nullptr;
};

TEST_F(TransformWriteTest, FirstTransformGetsEntryZero) {
    Writing w = writeTransforms({kMatrix});
    // The table record (tag 4, size 0x18) comes before the container that refers to it. Then 39 is
    // tag 57 with two bytes of content: 31, which is tag 49, and index 00.
    EXPECT_EQ(toHex(bodyOf(w.document)), std::string("04 18 ") + kEntryHex + " 39 02 31 00");
    ASSERT_EQ(table().entries.size(), 1u);
    EXPECT_EQ(std::vector<float>(table().entries[0].m, table().entries[0].m + 6),
              Matrix({1, 0, 10, 0, 1, 20}));
    EXPECT_EQ(table().flags, std::vector<uint8_t>({2}));
    // With no freed slot, the first free one is just past the last entry.
    EXPECT_EQ(table().firstFree, 1);

    Reading r = readDocument(w.document);
    // Each item is event:tag, and b36 marks a value of 36 bytes. The value is the third event,
    // hence events[2] below.
    EXPECT_EQ(r.trace, "3:85 3:57 5:49=b36 4:57 2:85");
    ASSERT_EQ(r.events.size(), 5u);
    EXPECT_EQ(floatsOf(r.events[2].bytes), kMatrix);
}

TEST_F(TransformWriteTest, SameTransformSharesItsEntry) {
    Matrix lastRowChanged = kMatrix;
    // Only the first six components take part in the matching, so this matrix shares entry 0,
    // while a change of component 5 makes a second entry.
    lastRowChanged[6] = lastRowChanged[7] = lastRowChanged[8] = 5;
    Matrix other = kMatrix;
    other[5] = 21;
    Writing w = writeTransforms({kMatrix, kMatrix, lastRowChanged, other, kMatrix});
    EXPECT_EQ(table().entries.size(), 2u);
    Bytes body = bodyOf(w.document);
    // Each transform takes four bytes, so the last 20 hold all five, with indexes 0, 0, 0, 1, 0.
    EXPECT_EQ(toHex(Bytes(body.end() - 20, body.end())),
              "39 02 31 00 39 02 31 00 39 02 31 00 39 02 31 01 39 02 31 00");
    // Whatever the host gave as the last row, it reads back as 0, 0, 1.
    Reading r = readDocument(w.document);
    // Three events for each of five transforms plus the outer start and end make 17. The value of
    // transform i, counted from 0, is event 2 + 3i: 8 for the changed last row, 11 for the changed
    // component.
    ASSERT_EQ(r.events.size(), 17u);
    EXPECT_EQ(floatsOf(r.events[8].bytes), kMatrix);
    EXPECT_EQ(floatsOf(r.events[11].bytes), Matrix({1, 0, 10, 0, 1, 21, 0, 0, 1}));
}

// Two components match when their difference is strictly below 2^-126. For example, 2^-127 against
// -2^-128 differs by 0.75 * 2^-126 and matches, but 2^-127 against -2^-127 differs by exactly
// 2^-126 and does not.
TEST_F(TransformWriteTest, ComponentMatching) {
    const float tiny = std::ldexp(1.0f, -127);      // subnormal
    const float smallest = std::ldexp(1.0f, -126);  // smallest normal
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        float stored;
        float given;
        bool matches;
    };
    const Case cases[] = {
        {"equal", 3.5f, 3.5f, true},
        {"negative_zero", 0.0f, -0.0f, true},
        {"subnormal_against_zero", 0.0f, tiny, true},
        {"negative_subnormal_against_zero", 0.0f, -tiny, true},
        {"subnormals_against_each_other", tiny, -tiny / 2, true},
        {"subnormals_two_to_minus_126_apart", tiny, -tiny, false},
        {"smallest_normal_against_zero", 0.0f, smallest, false},
        {"next_float", 1.0f, std::nextafter(1.0f, 2.0f), false},
        {"nan_against_nan", nan, nan, false},
        {"nan_against_zero", nan, 0.0f, false},
    };
    for (const Case& c : cases) {
        // Entries carry over between documents, so without the reset those of earlier cases would
        // spoil the count below.
        captureOutput([&] { s->reset(); });
        Matrix first = kMatrix;
        // Component 3 is the only one that differs between the two matrices, so it alone decides
        // whether the second write adds an entry.
        first[3] = c.stored;
        Matrix second = kMatrix;
        second[3] = c.given;
        writeTransforms({first, second});
        EXPECT_EQ(table().entries.size(), c.matches ? 1u : 2u) << c.name;
    }
}

// A difference with NaN is NaN and passes no comparison, so such a transform does not even match
// its own entry: three equal writes take indexes 0, 1 and 2.
TEST_F(TransformWriteTest, NanTransformAddsAnEntryEveryTime) {
    Matrix m = kMatrix;
    m[0] = std::numeric_limits<float>::quiet_NaN();
    Writing w = writeTransforms({m, m, m});
    EXPECT_EQ(table().entries.size(), 3u);
    Bytes body = bodyOf(w.document);
    EXPECT_EQ(toHex(Bytes(body.end() - 12, body.end())), "39 02 31 00 39 02 31 01 39 02 31 02");
}

TEST_F(TransformWriteTest, WrongLengthIsReported) {
    // Even 24, the size of a stored entry, is refused: the caller has to pass the full matrix.
    for (int length : {24, 32, 40, 0}) {
        Writing w = writeDocumentOn(s, [&](Serializer* ser) {
            ser->startTag(57);
            ser->writeBytes(49, kMatrix.data(), length);
            ser->writeInt(96, 1);
            ser->endTag(57);
        });
        EXPECT_THAT(w.output, HasSubstr("TransformIndex size error\n")) << length;
        // Only the refused value is missing. The container still closes with the integer written
        // after it (60 is tag 96, value 01), and no table record is sent.
        EXPECT_EQ(toHex(w.document), "00 04 39 02 60 01") << length;
        EXPECT_TRUE(table().entries.empty());
    }
}

// Without a container the index record stands directly in the body, still after the table that it
// needs.
TEST_F(TransformWriteTest, TopLevelTransformGoesToTheLocalSection) {
    Writing w = writeDocumentOn(s, [&](Serializer* ser) { ser->writeBytes(49, kMatrix.data(), 36); });
    EXPECT_EQ(toHex(bodyOf(w.document)), std::string("04 18 ") + kEntryHex + " 31 00");
    EXPECT_EQ(readDocument(w.document).trace, "3:85 5:49=b36 2:85");
}

// No reset comes between the two documents, so kMatrix keeps entry 0 and the new matrix gets entry
// 1, although it is written first.
TEST_F(TransformWriteTest, TableCarriesOverToTheNextDocument) {
    writeTransforms({kMatrix});
    Matrix other = kMatrix;
    other[0] = 2;
    Writing second = writeTransforms({other, kMatrix});
    Bytes body = bodyOf(second.document);
    // The second document carries the whole table, old entry included: 0x30 is 48 bytes, two
    // entries of 24. A reader therefore does not need the first document.
    EXPECT_EQ(toHex(Bytes(body.begin(), body.begin() + 2)), "04 30");
    EXPECT_EQ(toHex(Bytes(body.end() - 8, body.end())), "39 02 31 01 39 02 31 00");
    EXPECT_EQ(table().flags, std::vector<uint8_t>({2, 2}));
    Reading r = readDocument(second.document);
    ASSERT_EQ(r.events.size(), 8u) << r.trace;
    EXPECT_EQ(floatsOf(r.events[2].bytes)[0], 2.0f);
    EXPECT_EQ(floatsOf(r.events[5].bytes), kMatrix);
}

class TransformReadTest : public testing::TestWithParam<ReadCase> {};

TEST_P(TransformReadTest, Reads) { expectRead(GetParam()); }

// A table with one entry, so index 0 is the last valid one and 1 is the first past the end.
const std::string kTable = std::string("04 18 ") + kEntryHex;

// An index takes seven bits from each byte, so FF FF FF FF 0F gives 32 set bits, printed as -1. An
// index cut off before its first byte is reported as 0 even where entry 0 exists. Table sizes
// count whole entries of 24 bytes: 30 loads one and skips six bytes, 20 loads none and so empties
// the table, but 0 leaves the old table in place. Size 0x19 fails because only 0x18 bytes remain.
INSTANTIATE_TEST_SUITE_P(
    Tables, TransformReadTest,
    testing::Values(
        ReadCase{"index", kTable + " 39 02 31 00", "3:85 3:57 5:49=b36 4:57 2:85", ""},
        ReadCase{"index_past_the_table", kTable + " 39 02 31 01", "3:85 3:57 6:49",
                 "TransformIndex index:1, total:1\n"},
        ReadCase{"index_of_all_ones", kTable + " 39 06 31 FF FF FF FF 0F", "3:85 3:57 6:49",
                 "TransformIndex index:-1, total:1\n"},
        ReadCase{"index_without_table", "31 00", "3:85 6:49", "TransformIndex index:0, total:0\n"},
        ReadCase{"index_cut_off_by_its_container", kTable + " 39 01 31 00", "3:85 3:57 6:49",
                 "TransformIndex index:0, total:1\n"},
        ReadCase{"index_cut_off_by_the_document", kTable + " 31", "3:85 6:49",
                 "TransformIndex index:0, total:1\n"},
        ReadCase{"size_30_skips_six_bytes", std::string("04 1E ") + kEntryHex + " 01 02 03 04 05 06 31 00",
                 "3:85 5:49=b36 2:85", ""},
        ReadCase{"size_0_keeps_the_table", kTable + " 04 00 31 00", "3:85 5:49=b36 2:85", ""},
        ReadCase{"size_20_empties_the_table", kTable + " 04 14 " + toHex(Bytes(20, 0)) + " 31 00",
                 "3:85 6:49", "TransformIndex index:0, total:0\n"},
        ReadCase{"table_size_too_large", std::string("04 19 ") + kEntryHex, "3:85 6:4",
                 "TAG:0x4, s_dwSize:0x19, total:0x18\n"}),
    [](const testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

// Feeds bytes straight to the table and index nodes, with no document around them; the tag is
// already taken off.
class TransformNodeTest : public NodeTest {};

TEST_F(TransformNodeTest, IndexParseGivesNineFloats) {
    // One size byte and 24 bytes of entry are consumed. The table has to be loaded first, as the
    // index below is resolved against it.
    ASSERT_EQ(parseOn(context().transformTable, concat({hex("18"), hex(kEntryHex)})), 25);
    EXPECT_EQ(context().transformTable.state, orvel::NONE);
    orvel::Node* n = context().lookup(49, context().lookup(57, nullptr));
    ASSERT_EQ(n, &context().transformIndex);
    // Only the index byte is consumed; the FF after it is left for whoever parses next.
    EXPECT_EQ(parseOn(*n, hex("00 FF")), 1);
    EXPECT_EQ(n->state, orvel::VALUE);
    EXPECT_EQ(n->eventTag, 49);
    EXPECT_EQ(n->valueType, orvel::VALUE_BYTES);
    EXPECT_EQ(n->value.bytes.length, 36);
    std::vector<float> m(9);
    std::memcpy(m.data(), n->value.bytes.data, 36);
    EXPECT_EQ(m, kMatrix);
}

TEST_F(TransformNodeTest, TooLargeTableLeavesTheTableAsItWas) {
    orvel::TransformTable& t = context().transformTable;
    ASSERT_EQ(parseOn(t, concat({hex("18"), hex(kEntryHex)})), 25);
    // Starts at -1 so that the 0 expected below can only come from the parse.
    int consumed = -1;
    // The size announces 48 bytes but 24 follow. The table is refused as a whole: nothing is
    // consumed, and the entry that would have fitted is not loaded either.
    outputOf([&] { consumed = parseOn(t, concat({hex("30"), hex(kEntryHex)})); });
    EXPECT_EQ(consumed, 0);
    EXPECT_EQ(t.state, orvel::ERROR);
    ASSERT_EQ(t.table.entries.size(), 1u);
    EXPECT_EQ(t.table.entries[0].m[2], 10.0f);
}

}  // namespace
}  // namespace orvel_test
