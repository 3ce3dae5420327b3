// The document buffer and the two pools as the parser fills them: copied into
// storage of the context's own that only grows, or borrowed from the host and
// never written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <memory>
#include <vector>

#include "parser/parser_harness.h"
#include "serializer/hand_serializer.h"

namespace orvel {
namespace {

using orvel_test::Bytes;
using orvel_test::captureOutput;
using orvel_test::ExactInput;
using orvel_test::hex;
using orvel_test::ParserHarness;

// A document of exactly `length` bytes: the header and void record 73 whose
// bytes are `fill`.
Bytes documentOfLength(int length, uint8_t fill) {
    // 00 <body length> 49 <run length> run...; lengths below 128 take one byte.
    Bytes doc(static_cast<size_t>(length), fill);
    // The body starts after two bytes and the run after four, so 100 gives a body length of 98 and
    // a run of 96. A length below 4 has no room for this head.
    const uint8_t head[] = {0, static_cast<uint8_t>(length - 2), 0x49, static_cast<uint8_t>(length - 4)};
    std::copy(std::begin(head), std::end(head), doc.begin());
    return doc;
}

TEST(ParserBuffers, CopiedDocumentsReuseTheStorageUntilALargerOneComes) {
    ParserHarness h;
    SharedBuffer<uint8_t>& buffer = h.context().document;
    struct Step {
        int length;
        int capacity;
        bool sameStorage;
    };
    // Capacity follows the largest copy so far, without rounding up: 50 after 100 keeps 100, 126
    // needs new storage of exactly 126, and 4 keeps that.
    const Step steps[] = {
        {100, 100, false}, {50, 100, true}, {100, 100, true}, {126, 126, false}, {4, 126, true}};
    const uint8_t* storage = nullptr;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.length);
        ExactInput doc(documentOfLength(s.length, static_cast<uint8_t>(s.length)));
        h.input(doc, true);
        ASSERT_EQ(h.parser->getEventType(), START_DOCUMENT);
        EXPECT_EQ(buffer.size(), s.length);
        EXPECT_EQ(buffer.capacity(), s.capacity);
        EXPECT_NE(buffer.data(), doc.data());
        // False only means that the address is not compared: a new allocation may land where the
        // old one was.
        if (s.sameStorage) {
            EXPECT_EQ(buffer.data(), storage);
        }
        storage = buffer.data();
        h.output.clear();
        // The trace gives event:tag, where 3 starts a container, 4 ends one, 5 is a value (b and
        // the length for a byte run) and 2 ends the document.
        EXPECT_EQ(h.walk(), "3:85 5:73=b" + std::to_string(s.length - 4) + " 2:85");
    }
}

TEST(ParserBuffers, ADocumentOfTwiceTheSizeReplacesTheStorage) {
    ParserHarness h;
    // Three bytes of header, three of record head and 194 zeros of payload make 200. Sizes are
    // written in groups of seven bits, low group first, with 0x80 on a group that another follows:
    // 194 is 66 + 1 * 128, giving 0xC2 0x01.
    Bytes big(200, 0);
    big[1] = 0x80 | 69;  // body length 197 = 0xC5 0x01
    big[2] = 0x01;
    big[3] = 0x49;  // void record of 194 bytes: size C2 01
    big[4] = 0xC2;
    big[5] = 0x01;
    ExactInput small(documentOfLength(100, 1));
    h.input(small, true);
    EXPECT_EQ(h.context().document.capacity(), 100);
    ExactInput doc(big);
    h.input(doc, true);
    EXPECT_EQ(h.context().document.capacity(), 200);
    EXPECT_EQ(h.walk(), "3:85 5:73=b194 2:85");
}

TEST(ParserBuffers, BorrowedDocumentIsReadInPlaceAndNeverWritten) {
    ParserHarness h;
    // A body of 6 bytes: container 57 with 4 bytes, holding 96 = 1 and an empty void record 73.
    // This separate copy is what the borrowed bytes are checked against.
    const Bytes original = hex("00 06 39 04 60 01 49 00");
    ExactInput doc(original);
    h.input(doc, false);
    EXPECT_EQ(h.context().document.data(), doc.data());
    EXPECT_EQ(h.context().document.size(), doc.size());
    EXPECT_EQ(h.walk(), "3:85 3:57 5:96=1 5:73=b0 4:57 2:85");
    EXPECT_EQ(Bytes(doc.data(), doc.data() + doc.size()), original);

    // A later copy goes into storage of the context's own.
    ExactInput next(hex("00 02 60 09"));
    // The buffer still points at the first host document here, so the copy must not reuse that
    // memory although it is large enough.
    h.input(next, true);
    EXPECT_NE(h.context().document.data(), next.data());
    EXPECT_NE(h.context().document.data(), doc.data());
    EXPECT_EQ(Bytes(doc.data(), doc.data() + doc.size()), original);
    EXPECT_EQ(h.walk(), "3:85 5:96=9 2:85");
}

TEST(ParserBuffers, ReadingTheContextsOwnDocumentThroughASharedContextCopiesNothingAway) {
    // A serializer writes into the document buffer; a parser on the same
    // context is given that buffer to copy.
    std::unique_ptr<HandSerializer> s;
    captureOutput([&] { s.reset(new HandSerializer(0)); });
    ParserHarness h(s->getContext());
    captureOutput([&] {
        s->startDocument();
        s->startTag(57);
        s->writeInt(96, 300);
        s->endTag(57);
        s->endDocument();
    });
    ASSERT_GT(s->getDataSize(), 0);
    // Source and destination are the same buffer, so the bytes must survive being handed back as a
    // copy; clearing the buffer before reading the source would lose them.
    h.input(s->getData(), s->getDataSize(), true);
    EXPECT_EQ(h.walk(), "3:85 3:57 5:96=300 4:57 2:85");
    captureOutput([&] { s.reset(); });
}

TEST(ParserBuffers, TextPoolCopiesTwiceItsUnitsInBytes) {
    ParserHarness h;
    // The pool counts 16-bit units, but a copy must move 6 bytes for 3 units; 3 bytes would cut
    // 0xFFFF in half and lose 0x0100.
    std::unique_ptr<uint16_t[]> text(new uint16_t[3]{0x41, 0xFFFF, 0x0100});
    h.parser->setTextData(text.get(), 3, true);
    SharedBuffer<uint16_t>& pool = h.context().textPool;
    EXPECT_EQ(pool.size(), 3);
    EXPECT_EQ(pool.capacity(), 3);
    ASSERT_NE(pool.data(), text.get());
    EXPECT_EQ(std::vector<uint16_t>(pool.data(), pool.data() + 3),
              (std::vector<uint16_t>{0x41, 0xFFFF, 0x0100}));
    text[0] = 0x42;
    EXPECT_EQ(pool.data()[0], 0x41);

    // Shorter: the same storage; borrowed: the host's units.
    const uint16_t* storage = pool.data();
    h.parser->setTextData(text.get(), 1, true);
    EXPECT_EQ(pool.data(), storage);
    EXPECT_EQ(pool.size(), 1);
    EXPECT_EQ(pool.data()[0], 0x42);
    // text goes on owning the array, so the pool must not free what it borrows.
    h.parser->setTextData(text.get(), 3, false);
    EXPECT_EQ(pool.data(), text.get());
    EXPECT_EQ(pool.size(), 3);
}

TEST(ParserBuffers, ImagePoolCopiedOrBorrowed) {
    ParserHarness h;
    ExactInput image(hex("01 02 03 04 05 06 07 08 09 0A"));
    h.parser->setImageData(image.data(), 10, false);
    SharedBuffer<uint8_t>& pool = h.context().imagePool;
    EXPECT_EQ(pool.data(), image.data());
    EXPECT_EQ(pool.size(), 10);

    // The source is the memory the pool borrows at this moment. Capacity becomes 4, not 10,
    // because borrowed bytes do not count as storage of its own.
    h.parser->setImageData(image.data(), 4, true);
    EXPECT_NE(pool.data(), image.data());
    EXPECT_EQ(pool.size(), 4);
    EXPECT_EQ(pool.capacity(), 4);
    EXPECT_EQ(Bytes(pool.data(), pool.data() + 4), hex("01 02 03 04"));

    // The pools outlive a new input: setInput resets the context, not them.
    ExactInput doc(hex("00 00"));
    h.input(doc, true);
    EXPECT_EQ(pool.size(), 4);
    EXPECT_EQ(Bytes(pool.data(), pool.data() + 4), hex("01 02 03 04"));
}

TEST(ParserBuffers, SettersRefuseNegativeLengthsAndMissingBytes) {
    ParserHarness h;
    ExactInput image(hex("01 02 03"));
    const uint16_t text[2] = {7, 8};
    // Valid contents come first, so that a refused call has something to spoil. A negative length,
    // or a null pointer with a positive length, must leave the pool as it was, while null with
    // length 0 empties it.
    h.parser->setImageData(image.data(), 3, true);
    h.parser->setTextData(text, 2, false);
    h.parser->setImageData(image.data(), -1, true);
    h.parser->setImageData(nullptr, 3, false);
    h.parser->setTextData(text, -4, true);
    h.parser->setTextData(nullptr, 2, false);
    EXPECT_EQ(h.context().imagePool.size(), 3);
    EXPECT_EQ(h.context().imagePool.data()[2], 3);
    EXPECT_EQ(h.context().textPool.data(), text);
    EXPECT_EQ(h.context().textPool.size(), 2);
    // Empty pools are fine.
    h.parser->setImageData(nullptr, 0, true);
    EXPECT_EQ(h.context().imagePool.size(), 0);
}

TEST(ParserBuffers, SetReservedDataChangesNothing) {
    ParserHarness h;
    ExactInput doc(hex("00 02 60 01"));
    // Borrowed, so that the check on document.data() below would notice the document being
    // replaced. The two calls cover copy and borrow, the second with a null pointer and a negative
    // length.
    h.input(doc, false);
    const uint8_t junk[4] = {1, 2, 3, 4};
    std::string out = captureOutput([&] {
        h.parser->setReservedData(junk, 4, true);
        h.parser->setReservedData(nullptr, -1, false);
    });
    EXPECT_EQ(out, "");
    EXPECT_EQ(h.parser->getEventType(), START_DOCUMENT);
    EXPECT_EQ(h.context().document.data(), doc.data());
    EXPECT_EQ(h.context().imagePool.data(), nullptr);
    EXPECT_EQ(h.context().textPool.data(), nullptr);
    EXPECT_EQ(h.walk(), "3:85 5:96=1 2:85");
}

}  // namespace
}  // namespace orvel
