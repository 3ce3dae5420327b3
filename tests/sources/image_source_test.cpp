// Image sources (tags 69, 77 and the older 55): the record and the offset
// entry a write makes, and the three events a read gives with the address of
// the bytes in the image pool.
#include <gtest/gtest.h>

#include "sources/source_fixtures.h"

namespace {

using orvel_test::Bytes;
using orvel_test::hex;
using orvel_test::toHex;
using source_test::offsetTable;
using source_test::OpenRead;
using stroke_test::concat;
using stroke_test::document;
using stroke_test::ExactBytes;
using stroke_test::quietContext;

// Byte i holds 0xA0 + i, so a pool of 8 runs from A0 to A7 and each byte tells its own position.
Bytes poolOf(size_t n) {
    Bytes pool;
    for (size_t i = 0; i < n; ++i) pool.push_back(static_cast<uint8_t>(0xA0 + i));
    return pool;
}

TEST(SourceImage, WritesARecordAndAnOffsetEntryPerImage) {
    auto context = quietContext();
    orvel::ByteArray out;
    const uint8_t bytes[] = {1, 2, 3, 4, 5, 6, 7, 8};
    // The 8 bytes are split into a run of 5 and a run of 3. The second image starts where the
    // first ended, so its table entry must be 5 and the staged bytes join up again as 01 to 08.
    for (int length : {5, 3}) {
        orvel::Node* node = context->lookup(69, nullptr);
        ASSERT_NE(node, nullptr);
        // The node writes into the buffer m_pBuf names, so a local one catches the bare records,
        // without the header and offset table of a whole document.
        node->m_pBuf = &out;
        node->writeBytes(69, length == 5 ? bytes : bytes + 5, length);
    }
    EXPECT_EQ(toHex(out.data(), out.size()), "45 00 05 45 01 03");
    const orvel::SlotTable<uint32_t>& table = context->offsetTable.table;
    EXPECT_EQ(table.entries, (std::vector<uint32_t>{0, 5}));
    EXPECT_EQ(table.flags, (std::vector<uint8_t>{2, 2}));
    EXPECT_EQ(table.firstFree, 2);
    EXPECT_EQ(toHex(context->imageStaging.data(), context->imageStaging.size()), "01 02 03 04 05 06 07 08");
}

TEST(SourceImage, EveryWrittenFormGivesTheSameRecord) {
    const uint8_t image[] = {9, 8, 7};
    struct Case {
        const char* name;
        std::function<void(Serializer*)> write;
    };
    // Each form must end up as the record 45 00 03 with the table record 44 ahead of it. The
    // document's second byte, 09, counts the six bytes of the table record and the three of the
    // image record.
    const Case cases[] = {
        {"tag 69", [&](Serializer* s) { s->writeBytes(69, image, 3); }},
        {"tag 77 on its own", [&](Serializer* s) { s->writeBytes(77, image, 3); }},
        {"older tag 55", [&](Serializer* s) { s->writeBytes(55, image, 3); }},
        {"tag 77 inside tag 69",
         [&](Serializer* s) {
             s->startTag(69);
             s->writeBytes(77, image, 3);
             s->endTag(69);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stroke_test::Written w = stroke_test::writeDocument(c.write);
        EXPECT_EQ(toHex(w.doc), "00 09 44 04 00 00 00 00 45 00 03");
        EXPECT_EQ(toHex(w.image), "09 08 07");
    }
}

TEST(SourceImage, EmptyImagesWriteNothingAndTakeNoEntry) {
    const uint8_t image[] = {9};
    // Zero and negative lengths both count as empty. Container 57 is left with nothing in it and
    // is not written either, so the expected document has a size byte of 0 and no offset table.
    stroke_test::Written w = stroke_test::writeDocument([&](Serializer* s) {
        s->writeBytes(69, image, 0);
        s->writeBytes(69, image, -3);
        s->startTag(57);
        s->writeBytes(77, image, 0);
        s->endTag(57);
    });
    EXPECT_EQ(toHex(w.doc), "00 00");
    EXPECT_TRUE(w.image.empty());
}

TEST(SourceImage, ReadsGiveThreeEventsAndTheChecksLines) {
    struct Case {
        const char* name;
        Bytes body;
        size_t pool;
        const char* trace;
        const char* line;  // printed besides the parser's own lines
    };
    const Bytes table = offsetTable({0, 5});
    // An image passes when its offset plus length stays within the pool: 5 + 3 = 8 fits a pool of
    // 8 but not one of 7. The sum must not wrap, as 0xFFFFFFFF + 2 is 1 in 32 bits and would look
    // valid. The older record holds its offset directly and needs no table, so there 6 + 3 = 9
    // fails. The start event keeps the tag that was read, 77 or 55, while the end event gives 69.
    const Case cases[] = {
        {"index record", concat(table, hex("45 01 03")), 8, "3:85 3:69 5:77=b3 4:69 2:85", ""},
        {"read under tag 77", concat(table, hex("4D 01 03")), 8, "3:85 3:77 5:77=b3 4:69 2:85", ""},
        {"inside a container", concat(table, hex("39 03 45 00 05")), 8,
         "3:85 3:57 3:69 5:77=b5 4:69 4:57 2:85", ""},
        {"pool one byte short", concat(table, hex("45 01 03")), 7, "3:85 6:69",
         "ImageSource index:1, offset:0x5\n"},
        {"index past the table", concat(table, hex("45 02 01")), 8, "3:85 6:69", "ImageSource index:2\n"},
        {"no offset table", hex("45 00 01"), 8, "3:85 6:69", "ImageSource index:0\n"},
        {"empty image at the pool's end", concat(offsetTable({8}), hex("45 00 00")), 8,
         "3:85 3:69 5:77=b0 4:69 2:85", ""},
        {"offset past the pool's end", concat(offsetTable({9}), hex("45 00 00")), 8, "3:85 6:69",
         "ImageSource index:0, offset:0x9\n"},
        {"length past the pool, offset wrapping", concat(offsetTable({0xFFFFFFFF}), hex("45 00 02")), 8,
         "3:85 6:69", "ImageSource index:0, offset:0xffffffff\n"},
        {"older record", hex("37 02 03"), 8, "3:85 3:55 5:77=b3 4:69 2:85", ""},
        {"older record past the pool", hex("37 06 03"), 8, "3:85 6:55",
         "ImageSourceOld size:3, offset:0x6\n"},
        {"older record of huge length", hex("37 01 FF FF FF FF 0F"), 8, "3:85 6:55",
         "ImageSourceOld size:-1, offset:0x1\n"},
        {"index cut off", concat(table, hex("45 80")), 8, "3:85 6:69", ""},
        {"length cut off", concat(table, hex("45 01")), 8, "3:85 6:69", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenRead read(document(c.body), poolOf(c.pool), {});
        EXPECT_EQ(read.trace(), c.trace);
        if (*c.line != '\0') {
            EXPECT_NE(read.output().find(c.line), std::string::npos) << read.output();
        }
        // The search covers the whole output. Both sides must agree, so a case with no expected
        // line also fails if any text with "Image" in it is printed.
        EXPECT_EQ(read.output().find("Image", 0) == std::string::npos, *c.line == '\0') << read.output();
    }
}

TEST(SourceImage, TheValuePointsIntoTheImagePool) {
    OpenRead read(document(concat(offsetTable({0, 5}), hex("45 01 03 37 02 03"))), poolOf(8), {});
    std::vector<stroke_test::ReadEvent> events = read.events();
    // Each image gives a start, a value and an end, and the document adds two events of its own: 2
    // * 3 + 2 = 8. The values sit at 2 and 5, and the assertion keeps those indexes in range.
    ASSERT_EQ(events.size(), 8u);
    EXPECT_EQ(events[2].event, Orvel::VALUE);
    EXPECT_EQ(events[2].valueType, Orvel::VALUE_BYTES);
    EXPECT_EQ(events[2].bytes, read.image() + 5);
    EXPECT_EQ(events[2].bytesLength, 3);
    EXPECT_EQ(events[5].bytes, read.image() + 2);
    EXPECT_EQ(events[5].bytesLength, 3);
}

TEST(SourceImage, ParseConsumesTheTwoVarints) {
    auto context = quietContext();
    context->offsetTable.table.load(hex("00 00 00 00 05 00 00 00").data(), 2);
    Bytes pool = poolOf(8);
    context->imagePool.borrow(pool.data(), 8);
    orvel::Node* node = context->lookup(69, nullptr);
    std::unique_ptr<ExactBytes> keep;
    // The input starts after the tag. 01 03 are the index and the length; 60 01 belongs to the
    // next record and must be left, hence the 2 consumed bytes.
    stroke_test::NodeParse r = stroke_test::parseNode(*node, hex("01 03 60 01"), keep);
    EXPECT_EQ(r.consumed, 2);
    EXPECT_EQ(node->state, orvel::START_TAG);
    EXPECT_EQ(node->value.bytes.data, pool.data() + 5);  // already set at the start event
}

TEST(SourceImage, AFreshContextHasNoPoolToPointInto) {
    // Nothing installed: every image of some length fails the pool check.
    auto context = quietContext();
    context->offsetTable.table.load(hex("00 00 00 00").data(), 1);
    orvel::Node* node = context->lookup(69, nullptr);
    std::unique_ptr<ExactBytes> keep;
    stroke_test::NodeParse r = stroke_test::parseNode(*node, hex("00 01"), keep);
    // Even offset 0 fails here, since 0 + 1 is more than a pool of size 0. A failed parse consumes
    // nothing.
    EXPECT_EQ(r.consumed, 0);
    EXPECT_EQ(r.output, "ImageSource index:0, offset:0x0\n");
    EXPECT_EQ(node->state, orvel::ERROR);
}

}  // namespace

namespace {

// Draw attributes written inside an open image or text source used to stay
// pending with the released source's buffer as their destination, and were
// lost; they now pass through with the source's record.
TEST(SourcePassThrough, DrawAttributesWrittenInsideASourceAreKept) {
    const int sourceTags[] = {69, 70};
    for (int tag : sourceTags) {
        SCOPED_TRACE(tag);
        Serializer* s = nullptr;
        orvel_test::Bytes doc;
        orvel_test::Bytes images;
        std::vector<uint16_t> texts;
        orvel_test::captureOutput([&] {
            s = Orvel::Factory::newSerializer(0);
            s->startDocument();
            s->startTag(57);
            s->startTag(tag);
            // Adding 8 turns 69 into 77 and 70 into 78, the byte value that belongs inside each
            // source. In the text case the two bytes make one 16-bit unit.
            s->writeBytes(tag + 8, "AB", 2);
            s->writeInt(82, 5);
            s->endTag(tag);
            s->endTag(57);
            s->endDocument();
            doc = orvel_test::documentOf(s);
            images = orvel_test::imagePoolOf(s);
            texts = orvel_test::textPoolOf(s);
            Orvel::Factory::delSerializer(s);
        });
        std::string events = orvel_test::traceOf(doc, images, texts);
        EXPECT_NE(events.find("5:82=5"), std::string::npos) << events;
        // The end of 57 shows that the walk got past the source and the attribute and did not stop
        // at an error.
        EXPECT_NE(events.find("4:57"), std::string::npos) << events;
    }
}

}  // namespace
