// Integer, float, array and void records: their encodings, how they read
// back, and how malformed or cut-off records end in ERROR without reading past
// the bytes given.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "nodes/record_fixtures.h"

namespace orvel_test {
namespace {

using testing::HasSubstr;

struct WriteCase {
    const char* name;
    std::function<void(Serializer*)> calls;
    const char* body;  // the document body the calls give
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of WriteCase. Without it a failing case would be shown as the raw bytes of the struct.
void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name; }

class ValueWriteTest : public testing::TestWithParam<WriteCase> {};

TEST_P(ValueWriteTest, WritesTheRecord) {
    const WriteCase& c = GetParam();
    Writing w = writeDocument(c.calls);
    // Both sides go through toHex so that a mismatch prints as readable bytes. The body is
    // compared first because it points straight at the wrong record.
    EXPECT_EQ(toHex(bodyOf(w.document)), toHex(hex(c.body)));
    // The whole document is compared as well, so a call that spoiled the bytes around the body
    // would fail here even with a correct body.
    EXPECT_EQ(toHex(w.document), toHex(documentWithBody(hex(c.body))));
}

// Copies the bit pattern with memcpy, which avoids the undefined behaviour of reading an integer
// through a float pointer. It lets a case name one exact NaN, 0x7FC00001, that a plain float
// literal cannot express.
float floatFromBits(uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

const uint8_t kAbc[] = {'a', 'b', 'c'};

// Integers are varints, low seven bits first: 300 is 0x12C, giving AC (0x2C with the continuation
// bit) and then 02. A value of -1 is encoded as unsigned 32 bits and takes five bytes. Floats are
// little-endian, so 1.0f gives 00 00 80 3F. An array's size counts its zero marker, so three bytes
// give 04 00 61 62 63, while a void record has no marker and gives 03 61 62 63. Array tags are cut
// to their low byte: 0x1C8 and -56 both give C8, but 0x169 gives 0x69 and is refused.
INSTANTIATE_TEST_SUITE_P(
    Records, ValueWriteTest,
    testing::Values(
        WriteCase{"int_300", [](Serializer* s) { s->writeInt(100, 300); }, "64 AC 02"},
        WriteCase{"int_minus_one", [](Serializer* s) { s->writeInt(96, -1); }, "60 FF FF FF FF 0F"},
        WriteCase{"int_max", [](Serializer* s) { s->writeInt(111, 0x7FFFFFFF); }, "6F FF FF FF FF 07"},
        WriteCase{"int_tag_9", [](Serializer* s) { s->writeInt(9, 7); }, "09 07"},
        WriteCase{"int_created_63", [](Serializer* s) { s->writeInt(63, 5); }, "3F 05"},
        WriteCase{"int_created_global_75", [](Serializer* s) { s->writeInt(75, 1); }, "4B 01"},
        WriteCase{"float_one", [](Serializer* s) { s->writeFloat(112, 1.0f); }, "70 00 00 80 3F"},
        WriteCase{"float_created_62", [](Serializer* s) { s->writeFloat(62, 1.0f); }, "3E 00 00 80 3F"},
        WriteCase{"float_negative_zero", [](Serializer* s) { s->writeFloat(126, -0.0f); }, "7E 00 00 00 80"},
        WriteCase{"float_nan_bits_kept", [](Serializer* s) { s->writeFloat(126, floatFromBits(0x7FC00001)); },
                  "7E 01 00 C0 7F"},
        WriteCase{"array_abc", [](Serializer* s) { s->writeBytes(200, kAbc, 3); }, "C8 04 00 61 62 63"},
        WriteCase{"array_empty", [](Serializer* s) { s->writeBytes(200, kAbc, 0); }, "C8 01 00"},
        WriteCase{"array_empty_null", [](Serializer* s) { s->writeBytes(255, nullptr, 0); }, "FF 01 00"},
        WriteCase{"array_tag_above_255", [](Serializer* s) { s->writeBytes(0x1C8, kAbc, 1); }, "C8 02 00 61"},
        WriteCase{"array_negative_tag", [](Serializer* s) { s->writeBytes(-56, kAbc, 1); }, "C8 02 00 61"},
        // A low byte of another kind would read as an integer or a container.
        WriteCase{"array_tag_above_255_with_an_integer_low_byte",
                  [](Serializer* s) { s->writeBytes(0x169, kAbc, 1); }, ""},
        WriteCase{"array_negative_tag_with_a_container_low_byte",
                  [](Serializer* s) { s->writeBytes(-200, kAbc, 1); }, ""},
        WriteCase{"array_negative_length", [](Serializer* s) { s->writeBytes(200, kAbc, -1); }, ""},
        WriteCase{"void_abc", [](Serializer* s) { s->writeBytes(73, kAbc, 3); }, "49 03 61 62 63"},
        WriteCase{"void_empty", [](Serializer* s) { s->writeBytes(74, kAbc, 0); }, "4A 00"},
        WriteCase{"void_negative_length", [](Serializer* s) { s->writeBytes(73, kAbc, -5); }, ""},
        WriteCase{"double_writes_nothing", [](Serializer* s) { s->writeDouble(112, 2.5); }, ""},
        WriteCase{"long_writes_nothing", [](Serializer* s) { s->writeLong(96, 5); }, ""},
        WriteCase{"long_on_array_writes_nothing", [](Serializer* s) { s->writeLong(200, 5); }, ""},
        // An integer record under a float or array tag would be read as a
        // float or a byte run taking the bytes after it: refused.
        WriteCase{"int_on_float_tag_writes_nothing", [](Serializer* s) { s->writeInt(112, 5); }, ""},
        WriteCase{"float_on_int_tag_writes_nothing", [](Serializer* s) { s->writeFloat(96, 1.0f); }, ""},
        WriteCase{"bytes_on_int_tag_writes_nothing", [](Serializer* s) { s->writeBytes(96, kAbc, 3); }, ""},
        WriteCase{"int_on_array_tag_writes_nothing", [](Serializer* s) { s->writeInt(200, 5); }, ""},
        WriteCase{"global_int_inside_container_goes_to_its_payload",
                  [](Serializer* s) {
                      // Inside an open container the record stays in that container's payload: 39
                      // is tag 57, 02 the payload size, and 64 07 the integer.
                      s->startTag(57);
                      s->writeInt(100, 7);
                      s->endTag(57);
                  },
                  "39 02 64 07"},
        WriteCase{"global_first_at_top_level",
                  [](Serializer* s) {
                      // The array is written first on purpose. The expected body still starts with
                      // 64 07, because the tag 100 record goes ahead of the others when no
                      // container is open.
                      s->writeBytes(200, kAbc, 1);
                      s->writeInt(100, 7);
                  },
                  "64 07 C8 02 00 61"}),
    [](const testing::TestParamInfo<WriteCase>& info) { return std::string(info.param.name); });

struct ReadCase {
    const char* name;
    const char* body;
    // Events in order as event:tag, with =value after a value event. The body opens as 3:85 and
    // the document ends as 2:85; f precedes a float, and b precedes the length of a byte run, not
    // its content.
    const char* trace;
};

void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class ValueReadTest : public testing::TestWithParam<ReadCase> {};

TEST_P(ValueReadTest, ReadsTheEvents) {
    const ReadCase& c = GetParam();
    EXPECT_EQ(readBody(hex(c.body)).trace, c.trace);
}

// In the last row the container size 0B is 11: two bytes for the integer record, five for the
// float and four for the array. Its values must appear between 3:57 and 4:57. The row before it
// checks that each record ends exactly where the next tag begins, across all the kinds used there.
INSTANTIATE_TEST_SUITE_P(
    Records, ValueReadTest,
    testing::Values(ReadCase{"int_300", "64 AC 02", "3:85 5:100=300 2:85"},
                    ReadCase{"int_minus_one", "60 FF FF FF FF 0F", "3:85 5:96=-1 2:85"},
                    ReadCase{"int_tag_9", "09 07", "3:85 5:9=7 2:85"},
                    ReadCase{"int_created_63", "3F 05", "3:85 5:63=5 2:85"},
                    ReadCase{"float_one", "70 00 00 80 3F", "3:85 5:112=f1 2:85"},
                    ReadCase{"float_created_64", "40 00 00 20 C0", "3:85 5:64=f-2.5 2:85"},
                    ReadCase{"array_abc", "C8 04 00 61 62 63", "3:85 5:200=b3 2:85"},
                    ReadCase{"array_empty", "C8 01 00", "3:85 5:200=b0 2:85"},
                    ReadCase{"void_abc", "49 03 61 62 63", "3:85 5:73=b3 2:85"},
                    ReadCase{"void_empty", "4A 00", "3:85 5:74=b0 2:85"},
                    ReadCase{"values_in_a_row", "60 01 70 00 00 80 3F C8 02 00 61 60 02",
                             "3:85 5:96=1 5:112=f1 5:200=b1 5:96=2 2:85"},
                    ReadCase{"values_in_a_container", "39 0B 60 01 71 00 00 00 40 C9 02 00 62",
                             "3:85 3:57 5:96=1 5:113=f2 5:201=b1 4:57 2:85"}),
    [](const testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

TEST(ValueRecords, ByteRunsPointIntoTheDocument) {
    Bytes body = hex("C8 04 00 61 62 63 49 02 78 79");
    Reading r = readBody(body);
    // The four events are the start of the body, the two values and the end of the document. The
    // assertion stops the test before the indexing below could run past a shorter list.
    ASSERT_EQ(r.events.size(), 4u);
    EXPECT_EQ(r.events[1].valueType, Orvel::VALUE_BYTES);
    EXPECT_EQ(toHex(r.events[1].bytes), "61 62 63");
    // The void record's size 02 covers just 78 79, while the array's size 04 above also counted
    // its marker, which must not show up in the bytes read.
    EXPECT_EQ(toHex(r.events[2].bytes), "78 79");
}

TEST(ValueRecords, WrittenValuesReadBack) {
    // The run holds a zero, equal to the array marker, and 0xFF, so code that stopped at a zero or
    // skipped a second one would be caught.
    const uint8_t run[] = {0, 1, 2, 0xFF};
    Writing w = writeDocument([&](Serializer* s) {
        // The smallest int has just its top bit set, so its varint needs all five bytes and the
        // sign must survive the way back through unsigned bits.
        s->writeInt(96, std::numeric_limits<int>::min());
        s->writeFloat(113, 3.25f);
        s->writeBytes(128, run, 4);
        // The same run goes into an array tag and a void tag, which frame it differently but must
        // give back identical bytes.
        s->writeBytes(74, run, 4);
        s->startTag(57);
        s->writeInt(97, 12345678);
        s->writeFloat(126, -1e30f);
        s->endTag(57);
    });
    Reading r = readDocument(w.document);
    EXPECT_EQ(
        r.trace,
        "3:85 5:96=-2147483648 5:113=f3.25 5:128=b4 5:74=b4 3:57 5:97=12345678 5:126=f-1e+30 4:57 2:85");
    // One start of the body, four values, the container's start, its two values, its end and the
    // end of the document make ten. Index 7 is therefore the float inside the container.
    ASSERT_EQ(r.events.size(), 10u);
    // The trace shows floats as short text such as -1e+30, so the floats themselves are compared
    // to make sure that no precision was lost.
    EXPECT_EQ(r.events[2].floatValue, 3.25f);
    EXPECT_EQ(toHex(r.events[3].bytes), "00 01 02 FF");
    EXPECT_EQ(toHex(r.events[4].bytes), "00 01 02 FF");
    EXPECT_EQ(r.events[7].floatValue, -1e30f);
}

// Malformed records, each at the very end of an exactly sized document (a
// read past the record is a read past the heap block) and again inside a
// container followed by a sentinel value (a read past the record would take
// the sentinel's bytes).
struct MalformedCase {
    const char* name;
    const char* record;
    // The tag of the broken record itself. It stays the same when the record sits inside container
    // 57, so the error must not be reported under the container's tag.
    int errorTag;
    const char* line;  // printed line, "" when the record prints none
};

void PrintTo(const MalformedCase& c, std::ostream* os) { *os << c.name; }

class MalformedValueTest : public testing::TestWithParam<MalformedCase> {};

TEST_P(MalformedValueTest, EndsInErrorAtTheEndOfTheDocument) {
    const MalformedCase& c = GetParam();
    Reading r = readBody(hex(c.record));
    // Calling back() on an empty vector is undefined, so the test has to stop here if no event was
    // recorded.
    ASSERT_FALSE(r.events.empty());
    EXPECT_EQ(r.events.back().event, Orvel::ERROR) << r.trace;
    EXPECT_EQ(r.events.back().tag, c.errorTag);
    if (*c.line != '\0') {
        EXPECT_THAT(r.output, HasSubstr(c.line));
    }
}

TEST_P(MalformedValueTest, StaysInsideItsContainer) {
    const MalformedCase& c = GetParam();
    Bytes record = hex(c.record);
    // The container's size covers the record alone, leaving the sentinel 60 2A (integer 96 with
    // value 42) outside. For 60 FF FF the body is 39 03 60 FF FF 60 2A. A varint read that ignored
    // the container's end would take 60 as its last byte and give a value instead of an error.
    Bytes body = concat({{0x39}, varint(static_cast<uint32_t>(record.size())), record, hex("60 2A")});
    Reading r = readBody(body);
    ASSERT_GE(r.events.size(), 3u) << r.trace;
    EXPECT_EQ(r.events[1].event, Orvel::START_TAG);
    // Index 0 is the start of the body and index 1 the container's start, so the error has to be
    // the very next event, with no value given out before it.
    EXPECT_EQ(r.events[2].event, Orvel::ERROR) << r.trace;
    EXPECT_EQ(r.events[2].tag, c.errorTag);
}

// In the printed lines, total is the number of bytes left after the size: C8 05 00 61 claims five
// and has two. A size that is cut off or absent is printed as 0. The size FF FF FF FF 0F is
// 0xffffffff, which would be -1 as a signed int and would slip past a signed comparison with the
// bytes left.
INSTANTIATE_TEST_SUITE_P(
    Records, MalformedValueTest,
    testing::Values(
        MalformedCase{"int_cut_off", "60 FF FF", 96, ""}, MalformedCase{"int_without_value", "61", 97, ""},
        MalformedCase{"float_cut_off", "70 00 00 80", 112, ""},
        MalformedCase{"float_without_value", "7E", 126, ""},
        MalformedCase{"array_marker_not_zero", "C8 02 01 61", 200, "TAG:0xc8, check!=0,error\n"},
        MalformedCase{"array_size_zero", "C8 00", 200, "TAG:0xc8"},
        MalformedCase{"array_size_too_large", "C8 05 00 61", 200, "TAG:0xc8, s_dwSize:0x5, total:0x2\n"},
        MalformedCase{"array_size_cut_off", "C8 80", 200, "TAG:0xc8, s_dwSize:0x0, total:0x0\n"},
        MalformedCase{"array_without_size", "C9", 201, "TAG:0xc9, s_dwSize:0x0, total:0x0\n"},
        MalformedCase{"void_size_too_large", "49 04 61", 73, "TAG:0x49, s_dwSize:0x4, total:0x1\n"},
        MalformedCase{"void_size_huge", "4A FF FF FF FF 0F", 74,
                      "TAG:0x4a, s_dwSize:0xffffffff, total:0x0\n"}),
    [](const testing::TestParamInfo<MalformedCase>& info) { return std::string(info.param.name); });

// The same records driven on single nodes: the count each parse consumes.
class ValueNodeTest : public NodeTest {};

TEST_F(ValueNodeTest, ParsesConsumeTheirRecord) {
    struct Case {
        int tag;
        const char* afterTag;
        int consumed;
        // A value of -1 marks a row whose parse must fail, leaving the node in ERROR and consuming
        // nothing.
        int valueType;
    };
    // Several rows carry a spare byte after the record, which must not be counted: FF FF FF FF 0F
    // 60 consumes five. The count includes the size, so 04 00 61 62 63 FF also gives five. In the
    // last row 80 01 is a size of 128 with one byte behind it, so the parse fails.
    const Case cases[] = {
        {100, "AC 02", 2, orvel::VALUE_INT},
        {96, "FF FF FF FF 0F 60", 5, orvel::VALUE_INT},
        {112, "00 00 80 3F 01", 4, orvel::VALUE_FLOAT},
        {200, "04 00 61 62 63 FF", 5, orvel::VALUE_BYTES},
        {73, "03 61 62 63", 4, orvel::VALUE_BYTES},
        {200, "80 01 00", 0, -1},
    };
    orvel::Node* parent = context().lookup(57, nullptr);
    for (const Case& c : cases) {
        orvel::Node* n = context().lookup(c.tag, parent);
        ASSERT_NE(n, nullptr);
        int consumed = 0;
        // The count leaves the lambda by reference, since the lambda runs inside outputOf and
        // returns nothing itself.
        outputOf([&] { consumed = parseOn(*n, hex(c.afterTag)); });
        EXPECT_EQ(consumed, c.consumed) << c.tag << " " << c.afterTag;
        if (c.valueType < 0) {
            EXPECT_EQ(n->state, orvel::ERROR);
        } else {
            EXPECT_EQ(n->state, orvel::VALUE);
            EXPECT_EQ(n->eventTag, c.tag);
            EXPECT_EQ(n->valueType, c.valueType);
        }
    }
}

TEST_F(ValueNodeTest, ByteRunPointsAfterTheMarker) {
    orvel::Node* n = context().lookup(200, nullptr);
    // The bytes are held in a variable because the node keeps a pointer into them, which is
    // followed after parseOn has returned. A temporary would already be destroyed by then.
    Bytes afterTag = hex("04 00 61 62 63");
    ASSERT_EQ(parseOn(*n, afterTag), 5);
    // The size 4 less the marker leaves three, and data[0] is 61 rather than the marker's 00.
    EXPECT_EQ(n->value.bytes.length, 3);
    EXPECT_EQ(n->value.bytes.data[0], 0x61);
    EXPECT_EQ(n->value.bytes.data[2], 0x63);
}

TEST_F(ValueNodeTest, FloatBitsAreKeptExactly) {
    orvel::Node* n = context().lookup(112, nullptr);
    // A temporary is enough here, because the float is stored in the node by value.
    ASSERT_EQ(parseOn(*n, hex("01 00 C0 7F")), 4);
    uint32_t bits;
    std::memcpy(&bits, &n->value.f, sizeof bits);
    // The pattern is a NaN, which compares unequal even to itself, so the test has to compare
    // bits.
    EXPECT_EQ(bits, 0x7FC00001u);
}

}  // namespace
}  // namespace orvel_test
