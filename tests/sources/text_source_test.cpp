// Text sources (tags 70, 78 and the older 53): offsets in bytes into a pool
// of 16-bit units, the entries shared with image sources, and the record
// that is skipped with the long line when it reaches past the pool.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>

#include "sources/source_fixtures.h"

namespace {

using orvel_test::Bytes;
using orvel_test::hex;
using orvel_test::toHex;
using source_test::offsetTable;
using source_test::OpenRead;
using stroke_test::concat;
using stroke_test::document;
using stroke_test::quietContext;

// Six bytes of pool, laid out as 34 12 78 56 BC 9A on a little-endian host. The read tests below
// measure their offsets and lengths against that size.
const std::vector<uint16_t> kThreeUnits = {0x1234, 0x5678, 0x9ABC};

// Builds the exact diagnostic expected for a skipped text. The pool's address is part of the line,
// so the caller must pass the pointer from the same read whose output it searches. The total is
// printed in bytes and then in units: 3 units give 0x6 and 0x3.
std::string longLine(unsigned length, unsigned offset, const uint16_t* pool, unsigned units, unsigned first) {
    char line[200];
    std::snprintf(
        line, sizeof line, "TextSource size:%d, offset:0x%x, total:0x%x:0x%" PRIxPTR ":0x%x data:0x%x\n",
        static_cast<int>(length), offset, 2 * units, reinterpret_cast<uintptr_t>(pool), units, first);
    return line;
}

TEST(SourceText, SharesTheOffsetTableWithImages) {
    auto context = quietContext();
    orvel::ByteArray out;
    const uint8_t image[] = {1, 2, 3, 4, 5};
    const uint8_t text[] = {0x41, 0x00, 0x42, 0x00};
    orvel::Node* imageNode = context->lookup(69, nullptr);
    imageNode->m_pBuf = &out;
    imageNode->writeBytes(69, image, 5);
    orvel::Node* textNode = context->lookup(70, nullptr);
    textNode->m_pBuf = &out;
    textNode->writeBytes(70, text, 4);
    // Each record is a tag, a table index and a byte length: 45 00 05 is tag 69, index 0, 5 bytes,
    // and 46 01 04 is tag 70, index 1, 4 bytes. The content itself stays out of the record. These
    // indices depend on the image being written first.
    EXPECT_EQ(toHex(out.data(), out.size()), "45 00 05 46 01 04");
    // Entry 0 is an offset into the image pool, entry 1 into the text pool.
    EXPECT_EQ(context->offsetTable.table.entries, (std::vector<uint32_t>{0, 0}));
    // One counter serves both kinds, so it stands at 2 after one image and one text.
    EXPECT_EQ(context->offsetTable.table.firstFree, 2);
    EXPECT_EQ(toHex(context->textStaging.data(), context->textStaging.size()), "41 00 42 00");
}

TEST(SourceText, EveryWrittenFormGivesTheSameRecord) {
    const uint8_t text[] = {0x41, 0x00, 0x42, 0x00};
    struct Case {
        const char* name;
        std::function<void(Serializer*)> write;
    };
    const Case cases[] = {
        {"tag 70", [&](Serializer* s) { s->writeBytes(70, text, 4); }},
        {"tag 78 on its own", [&](Serializer* s) { s->writeBytes(78, text, 4); }},
        {"older tag 53", [&](Serializer* s) { s->writeBytes(53, text, 4); }},
        {"tag 78 inside tag 70",
         [&](Serializer* s) {
             // The inner tag 78 write supplies the whole record. Opening and closing tag 70 around
             // it must add no bytes, or the result would differ from a direct write.
             s->startTag(70);
             s->writeBytes(78, text, 4);
             s->endTag(70);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stroke_test::Written w = stroke_test::writeDocument(c.write);
        // After the leading 00 comes the body length 9: the offset table 44 04 with one 32-bit
        // entry of 0 takes 6 bytes, and 46 00 04 takes 3. Texts written as 78 or 53 also come out
        // under 0x46.
        EXPECT_EQ(toHex(w.doc), "00 09 44 04 00 00 00 00 46 00 04");
        EXPECT_EQ(w.text, (std::vector<uint16_t>{0x41, 0x42}));
    }
}

TEST(SourceText, EmptyTextsWriteNothingAndTakeNoEntry) {
    const uint8_t text[] = {1, 2};
    stroke_test::Written w = stroke_test::writeDocument([&](Serializer* s) {
        s->writeBytes(70, text, 0);
        // A negative length must count as empty rather than turn into a huge unsigned size.
        s->writeBytes(78, text, -2);
    });
    // With no entry taken, the offset table is left out as well, so the body length is 0.
    EXPECT_EQ(toHex(w.doc), "00 00");
    EXPECT_TRUE(w.text.empty());
}

TEST(SourceText, ReadsGiveTheirEvents) {
    struct Case {
        const char* name;
        Bytes body;
        const char* trace;
        int valueAt;  // byte offset of the value in the pool, or -1
    };
    const Bytes table = offsetTable({0, 4});
    // In 46 01 02 the index 1 selects entry 4, so the value is bytes 4 and 5. The older 35 02 02
    // carries its offset 2 directly, and its trace has an end event for tag 70 but no start. A
    // range may end exactly at byte 6: 6 bytes from offset 0, or none from offset 6.
    const Case cases[] = {
        {"index record", concat(table, hex("46 01 02")), "3:85 3:70 5:78=b2 4:70 2:85", 4},
        {"read under tag 78", concat(table, hex("4E 01 02")), "3:85 3:70 5:78=b2 4:70 2:85", 4},
        {"older record", hex("35 02 02"), "3:85 5:78=b2 4:70 2:85", 2},
        {"odd offset", concat(offsetTable({1}), hex("46 00 03")), "3:85 3:70 5:78=b3 4:70 2:85", 1},
        {"older record, odd offset", hex("35 03 03"), "3:85 5:78=b3 4:70 2:85", 3},
        {"whole pool", concat(table, hex("46 00 06")), "3:85 3:70 5:78=b6 4:70 2:85", 0},
        {"empty text at the pool's end", concat(offsetTable({6}), hex("46 00 00")),
         "3:85 3:70 5:78=b0 4:70 2:85", 6},
        {"inside a container", concat(table, hex("39 03 46 01 02")), "3:85 3:57 3:70 5:78=b2 4:70 4:57 2:85",
         4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenRead read(document(c.body), {}, kThreeUnits);
        std::vector<orvel_test::Event> events = read.walk();
        EXPECT_EQ(orvel_test::describe(events), c.trace);
        for (const orvel_test::Event& e : events) {
            if (e.event != Orvel::VALUE) continue;
            // The trace shows only the value's length, so the bytes are compared with the pool to
            // prove the position too.
            Bytes expected(read.text() + c.valueAt, read.text() + c.valueAt + e.intValue);
            EXPECT_EQ(e.bytes, expected);
        }
        // The address itself, not a copy: read again through a live walk.
        OpenRead again(document(c.body), {}, kThreeUnits);
        std::vector<stroke_test::ReadEvent> live = again.events();
        for (const stroke_test::ReadEvent& e : live) {
            if (e.event == Orvel::VALUE) {
                // EXPECT_EQ on two byte pointers compares addresses, so equal bytes held elsewhere
                // would fail here.
                EXPECT_EQ(e.bytes, again.text() + c.valueAt);
            }
        }
        EXPECT_EQ(read.output().find("Text"), std::string::npos) << read.output();
    }
}

TEST(SourceText, ATextPastThePoolIsSkippedWithTheLongLine) {
    // Entry 1 is 4: four bytes from there reach past the 6 bytes of the pool.
    // The next record is read as usual.
    OpenRead read(document(concat(offsetTable({0, 4}), hex("46 01 04 60 05"))), {}, kThreeUnits);
    // The overrun shows neither a tag 70 event nor an error event (6), and the walk still reaches
    // its normal end.
    EXPECT_EQ(read.trace(), "3:85 5:96=5 2:85");
    // The last argument is the first unit of the pool, 0x1234, not the unit at offset 4.
    EXPECT_NE(read.output().find(longLine(4, 4, read.textUnits(), 3, 0x1234)), std::string::npos)
        << read.output();

    // Inside a container, the same: no event for it, the container goes on.
    OpenRead inside(document(concat(offsetTable({0, 4}), hex("39 05 4E 01 04 60 05"))), {}, kThreeUnits);
    // The container's length 5 covers both records, so the skip has to consume exactly the 3 bytes
    // 4E 01 04 for 60 05 to be found.
    EXPECT_EQ(inside.trace(), "3:85 3:57 5:96=5 4:57 2:85");
    EXPECT_NE(inside.output().find(longLine(4, 4, inside.textUnits(), 3, 0x1234)), std::string::npos);
}

TEST(SourceText, FailuresOfTheOtherForms) {
    struct Case {
        const char* name;
        Bytes body;
        const char* trace;
        const char* line;
    };
    // These cases stop the walk with event 6 and no closing 2:85, unlike an overrun reached
    // through the table, which is skipped. 35 02 05 would end at 2 + 5 = 7, past the 6 bytes, and
    // offset 7 is refused even with length 0. In 46 80 the index has its varint continuation bit
    // set and no byte after it.
    const Case cases[] = {
        {"index past the table", concat(offsetTable({0}), hex("46 01 02")), "3:85 6:70",
         "TextSource index:1\n"},
        {"no offset table", hex("46 00 02"), "3:85 6:70", "TextSource index:0\n"},
        {"older record past the pool", hex("35 02 05"), "3:85 6:53", "TextSourceOld size:5, offset:0x2\n"},
        {"older record, offset past the pool", hex("35 07 00"), "3:85 6:53",
         "TextSourceOld size:0, offset:0x7\n"},
        {"index cut off", hex("46 80"), "3:85 6:70", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenRead read(document(c.body), {}, kThreeUnits);
        EXPECT_EQ(read.trace(), c.trace);
        EXPECT_NE(read.output().find(c.line), std::string::npos) << read.output();
    }
}

TEST(SourceText, AnOddLastByteIsDroppedAndItsTextSkippedOnReading) {
    const uint8_t text[] = {0x41, 0x00, 0x42};
    stroke_test::Written w = stroke_test::writeDocument([&](Serializer* s) {
        s->writeBytes(70, text, 3);
        s->writeInt(96, 1);
    });
    EXPECT_EQ(w.text, std::vector<uint16_t>{0x41});
    // The record still states 3 bytes while the pool holds one unit, 2 bytes. Reading therefore
    // finds 0 + 3 beyond the end and takes the skip path.
    OpenRead read(w.doc, w.image, w.text);
    EXPECT_EQ(read.trace(), "3:85 5:96=1 2:85");
    EXPECT_NE(read.output().find(longLine(3, 0, read.textUnits(), 1, 0x41)), std::string::npos)
        << read.output();
}

TEST(SourceText, TheLongLineOfAnEmptyPoolReadsNoUnit) {
    // A single text byte leaves no whole unit; the pool is empty and the line
    // shows 0 for its first unit.
    const uint8_t text[] = {0x41};
    stroke_test::Written w = stroke_test::writeDocument([&](Serializer* s) { s->writeBytes(70, text, 1); });
    EXPECT_TRUE(w.text.empty());
    OpenRead read(w.doc, w.image, w.text);
    // One byte at offset 0 already overruns a pool of 0 bytes, so the only record is skipped and
    // the document closes without a value.
    EXPECT_EQ(read.trace(), "3:85 2:85");
    EXPECT_NE(read.output().find(longLine(1, 0, read.textUnits(), 0, 0)), std::string::npos) << read.output();
}

}  // namespace
