// Offsets records (tag 66): a run of 32-bit offsets carried as a byte value.
#include <gtest/gtest.h>

#include "sources/source_fixtures.h"

namespace {

using orvel_test::Bytes;
using orvel_test::hex;
using orvel_test::toHex;
using source_test::OpenRead;
using stroke_test::document;
using stroke_test::ExactBytes;
using stroke_test::quietContext;

// Two little-endian offsets, 1 and 2, and one spare byte. The tests take prefixes of this, so
// lengths 3, 7 and 9 each leave a remainder after the whole offsets.
const uint8_t kData[] = {0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x03};

TEST(SourceOffsets, WritesCountMarkerAndTheBytesUnchanged) {
    struct Case {
        int length;
        const char* record;
    };
    // After the tag come the payload size, the number of whole offsets, a zero marker and the
    // data. With 7 bytes the count is 7 / 4 = 1 and the size is 1 + 1 + 7 = 9. Lengths of zero or
    // less write nothing.
    const Case cases[] = {
        {8, "42 0A 02 00 01 00 00 00 02 00 00 00"},
        {0, ""},
        {-4, ""},
        {3, "42 05 00 00 01 00 00"},  // count 0, the 3 bytes kept
        {7, "42 09 01 00 01 00 00 00 02 00 00"},
        {9, "42 0B 02 00 01 00 00 00 02 00 00 00 03"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        auto context = quietContext();
        orvel::Node* node = context->lookup(66, nullptr);
        ASSERT_NE(node, nullptr);
        orvel::ByteArray out;
        node->m_pBuf = &out;
        node->writeBytes(66, kData, c.length);
        EXPECT_EQ(toHex(out.data(), out.size()), c.record);
    }
}

TEST(SourceOffsets, LongRunsGetAWiderCount) {
    // 200 offsets: the count takes two varint bytes.
    std::vector<uint8_t> data(800, 0x11);
    auto context = quietContext();
    orvel::Node* node = context->lookup(66, nullptr);
    orvel::ByteArray out;
    node->m_pBuf = &out;
    // Varints hold seven bits a byte, low bits first: 803 = 6 * 128 + 35 gives A3 06, and 200 =
    // 128 + 72 gives C8 01.
    node->writeBytes(66, data.data(), 800);
    // s_dwSize = 1 + 2 + 800 = 803.
    EXPECT_EQ(toHex(out.data(), 6), "42 A3 06 C8 01 00");
    // One tag byte, two size bytes and the 803 bytes they count.
    EXPECT_EQ(out.size(), 806u);
}

TEST(SourceOffsets, ReadBackThroughTheSerializer) {
    struct Case {
        int length;
        const char* trace;
    };
    // A remainder of 1 to 3 bytes after the whole offsets is part of the
    // record: one value of the whole offsets and nothing else.
    const Case cases[] = {
        {8, "3:85 3:57 5:66=b8 5:96=4 4:57 2:85"},
        {3, "3:85 3:57 5:66=b0 5:96=4 4:57 2:85"},
        {7, "3:85 3:57 5:66=b4 5:96=4 4:57 2:85"},
        {9, "3:85 3:57 5:66=b8 5:96=4 4:57 2:85"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        stroke_test::Written w = stroke_test::writeDocument([&](Serializer* s) {
            s->startTag(57);
            s->writeBytes(66, kData, c.length);
            // This record shows where reading resumes. If the remainder were left unread, its
            // bytes would be taken for the next tag and 5:96=4 would not follow.
            s->writeInt(96, 4);
            s->endTag(57);
        });
        OpenRead read(w.doc, {}, {});
        std::vector<orvel_test::Event> events = read.walk();
        EXPECT_EQ(orvel_test::describe(events), c.trace);
        ASSERT_GE(events.size(), 3u);
        // Integer division keeps whole offsets only: 7 bytes give 4 and 3 bytes give none, hence
        // b4 and b0 in the traces.
        EXPECT_EQ(events[2].bytes, Bytes(kData, kData + (c.length / 4) * 4));
    }
    // At the top level too.
    stroke_test::Written w = stroke_test::writeDocument([&](Serializer* s) { s->writeBytes(66, kData, 7); });
    EXPECT_EQ(orvel_test::traceOf(w.doc), "3:85 5:66=b4 2:85");
}

TEST(SourceOffsets, TheValuePointsAtTheFirstOffsetInTheDocument) {
    auto context = quietContext();
    orvel::Node* node = context->lookup(66, nullptr);
    std::unique_ptr<ExactBytes> keep;
    stroke_test::NodeParse r =
        stroke_test::parseNode(*node, hex("0A 02 00 01 00 00 00 02 00 00 00 60 01"), keep);
    // One size byte and the 10 it counts; 60 01 is the next record and is left.
    EXPECT_EQ(r.consumed, 11);
    EXPECT_EQ(node->state, orvel::VALUE);
    EXPECT_EQ(node->eventTag, 66);
    EXPECT_EQ(node->valueType, orvel::VALUE_BYTES);
    EXPECT_EQ(node->value.bytes.length, 8);
    // Size, count and marker come before the first offset. The input copy is owned by keep, which
    // must live as long as the value is used.
    EXPECT_EQ(node->value.bytes.data, keep->data() + 3);
}

TEST(SourceOffsets, MalformedRecordsAreErrors) {
    struct Case {
        const char* name;
        const char* afterTag;
        const char* output;
    };
    // A size that is cut off or runs past the input ends in "offsets error"; a payload that is
    // framed but inconsistent ends in "offsets check error". In the one-byte case a size of 9
    // leaves 7 bytes after count and marker, while two offsets need 8.
    const Case cases[] = {
        {"marker 5", "02 00 05", "offsets check error\n"},
        {"size beyond the input", "09 02", "TAG:0x42, s_dwSize:0x9, total:0x1\noffsets error\n"},
        {"size cut off", "80", "TAG:0x42, s_dwSize:0x0, total:0x0\noffsets error\n"},
        {"count beyond the payload", "03 02 00 01", "offsets check error\n"},
        {"count one byte beyond", "09 02 00 01 00 00 00 02 00 00", "offsets check error\n"},
        {"no marker", "01 02", "offsets check error\n"},
        {"empty payload", "00", "offsets check error\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto context = quietContext();
        orvel::Node* node = context->lookup(66, nullptr);
        std::unique_ptr<ExactBytes> keep;
        stroke_test::NodeParse r = stroke_test::parseNode(*node, hex(c.afterTag), keep);
        EXPECT_EQ(r.consumed, 0);
        EXPECT_EQ(r.output, c.output);
        EXPECT_EQ(node->state, orvel::ERROR);
    }
    // Through the parser, inside a container.
    OpenRead read(document(hex("39 05 42 03 02 00 01")), {}, {});
    // The container's size of 5 is right, so it is the record inside that fails. The walk stops
    // there, with no end event for 57.
    EXPECT_EQ(read.trace(), "3:85 3:57 6:66");
}

}  // namespace
