// The image and text pools beside a document: copied or borrowed by the
// parser's setters, handed out by the serializer, replaced between documents,
// and a document of images, texts and candidates read back through them.
#include <gtest/gtest.h>

#include "sources/source_fixtures.h"

namespace {

using orvel_test::Bytes;
using orvel_test::deleteQuietly;
using orvel_test::hex;
using orvel_test::quietParser;
using orvel_test::quietSerializer;
using orvel_test::toHex;
using source_test::offsetTable;
using stroke_test::concat;
using stroke_test::document;

// The callable runs to its end inside the constructor, so a statement Quiet(...) has done its work
// before the next line. What it prints is caught and dropped.
struct Quiet {
    template <typename F>
    explicit Quiet(F f) {
        orvel_test::captureOutput(f);
    }
};

// The events carry copies of the byte values, so they can still be compared after a pool has been
// replaced.
std::vector<orvel_test::Event> walkQuietly(PullParser* p) {
    std::vector<orvel_test::Event> events;
    orvel_test::captureOutput([&] { events = orvel_test::walk(p); });
    return events;
}

void setInputQuietly(PullParser* p, const Bytes& doc, bool copy) {
    orvel_test::captureOutput([&] { p->setInput(doc.data(), static_cast<int>(doc.size()), copy); });
}

// An image source and a text source of the same entry layout: entry 0 into
// the image pool at 1, entry 1 into the text pool at byte 2.
const Bytes kDocument = document(concat(offsetTable({1, 2}), hex("45 00 02 46 01 02")));

// The value events' addresses, in order.
std::vector<const unsigned char*> valueAddresses(PullParser* p) {
    std::vector<const unsigned char*> out;
    orvel_test::captureOutput([&] {
        // An error ends the loop as well as the document's end, so a failed read gives a short
        // list and callers must check its size before indexing. Addresses are collected, not
        // bytes, because only they tell borrowed memory from a copy.
        for (int e = p->next(); e != Orvel::END_DOCUMENT && e != Orvel::ERROR; e = p->next()) {
            if (e == Orvel::VALUE) out.push_back(p->getBytes());
        }
    });
    return out;
}

TEST(SourcePools, BorrowedPoolsAreReadInPlace) {
    Bytes image = {0x10, 0x11, 0x12, 0x13};
    std::vector<uint16_t> text = {0x2120, 0x2322};
    PullParser* p = quietParser();
    setInputQuietly(p, kDocument, true);
    // Both sources of kDocument lie within these 4-byte pools: the image ends at 1 + 2 = 3 and the
    // text at 2 + 2 = 4, exactly the end.
    p->setImageData(image.data(), 4, false);
    p->setTextData(text.data(), 2, false);
    std::vector<const unsigned char*> at = valueAddresses(p);
    ASSERT_EQ(at.size(), 2u);
    EXPECT_EQ(at[0], image.data() + 1);
    // The table's offset counts bytes, not units, so 2 is added after the cast and names the
    // second unit.
    EXPECT_EQ(at[1], reinterpret_cast<const unsigned char*>(text.data()) + 2);
    deleteQuietly(p);
    // The library wrote nothing into the host's memory.
    EXPECT_EQ(image, (Bytes{0x10, 0x11, 0x12, 0x13}));
    EXPECT_EQ(text, (std::vector<uint16_t>{0x2120, 0x2322}));
}

TEST(SourcePools, CopiedPoolsDoNotDependOnTheHostsMemory) {
    Bytes image = {0x10, 0x11, 0x12, 0x13};
    std::vector<uint16_t> text = {0x2120, 0x2322};
    PullParser* p = quietParser();
    setInputQuietly(p, kDocument, true);
    p->setImageData(image.data(), 4, true);
    p->setTextData(text.data(), 2, true);  // 2 units, 4 bytes
    // The host changes its memory after handing it over.
    image.assign(4, 0xEE);
    // Assigning the same number of elements overwrites the vectors in place, so a parser still
    // reading the host's memory would see the new values and not the earlier ones.
    text.assign(2, 0xEEEE);
    std::vector<orvel_test::Event> events = walkQuietly(p);
    ASSERT_EQ(orvel_test::describe(events), "3:85 3:69 5:77=b2 4:69 3:70 5:78=b2 4:70 2:85");
    EXPECT_EQ(events[2].bytes, (Bytes{0x11, 0x12}));
    EXPECT_EQ(events[5].bytes, (Bytes{0x22, 0x23}));
    deleteQuietly(p);
}

TEST(SourcePools, CopiesGrowTheContextsStorageOnlyWhenTheyMust) {
    std::vector<uint8_t> image(200, 0x5A);
    std::vector<uint16_t> text(200, 0x5A5A);
    PullParser* p = quietParser();
    orvel::HandContext& context = *orvel::contextFromHandle(p->getContext());
    struct Step {
        int length;
        bool copy;
        int capacity;  // of the context's own storage afterwards
        bool own;      // whether the pool is that storage
    };
    // Copying 50 after 100 keeps the capacity, borrowing 200 changes the size but leaves the own
    // storage at 100, and copying 80 goes back to that storage. Copying 200 exceeds it and makes
    // it grow; copying 0 then empties the pool without shrinking it.
    const Step steps[] = {
        {100, true, 100, true}, {50, true, 100, true},  {200, false, 100, false},
        {80, true, 100, true},  {200, true, 200, true}, {0, true, 200, true},
    };
    const uint8_t* ownImage = nullptr;
    const uint16_t* ownText = nullptr;
    for (const Step& step : steps) {
        SCOPED_TRACE(std::to_string(step.length) + (step.copy ? " copied" : " borrowed"));
        p->setImageData(image.data(), step.length, step.copy);
        p->setTextData(text.data(), step.length, step.copy);
        EXPECT_EQ(context.imagePool.size(), step.length);
        EXPECT_EQ(context.textPool.size(), step.length);  // in units
        EXPECT_EQ(context.imagePool.capacity(), step.capacity);
        EXPECT_EQ(context.textPool.capacity(), step.capacity);
        // Two booleans are compared: the pool must point at the host's vector exactly when the
        // step borrows.
        EXPECT_EQ(context.imagePool.data() == image.data(), !step.own);
        EXPECT_EQ(context.textPool.data() == text.data(), !step.own);
        // The address is noted at the first copy and compared at the later ones. The copy of 80
        // follows a borrow, so it also shows that borrowing keeps the storage. Growth to 200 may
        // move it, so those steps are left out.
        if (step.own && step.capacity == 100) {
            // The same storage is reused while it is large enough.
            if (ownImage == nullptr) ownImage = context.imagePool.data();
            if (ownText == nullptr) ownText = context.textPool.data();
            EXPECT_EQ(context.imagePool.data(), ownImage);
            EXPECT_EQ(context.textPool.data(), ownText);
        }
    }
    EXPECT_EQ(image, std::vector<uint8_t>(200, 0x5A));
    EXPECT_EQ(text, std::vector<uint16_t>(200, 0x5A5A));
    deleteQuietly(p);
}

TEST(SourcePools, TheLengthOfTheTextPoolCountsUnits) {
    // Three units are six bytes: a text of 4 bytes at byte 2 fits, one of 5 does not.
    std::vector<uint16_t> text = {0x0100, 0x0302, 0x0504};
    struct Case {
        const char* record;
        const char* trace;
    };
    // The text ends at 2 + 4 = 6 or 2 + 5 = 7 of 6 bytes. Unlike an image, a text that does not
    // fit gives no error event: the trace goes straight to the document's end.
    const Case cases[] = {{"46 00 04", "3:85 3:70 5:78=b4 4:70 2:85"}, {"46 00 05", "3:85 2:85"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        for (bool copy : {true, false}) {
            PullParser* p = quietParser();
            setInputQuietly(p, document(concat(offsetTable({2}), hex(c.record))), true);
            p->setTextData(text.data(), 3, copy);
            std::vector<orvel_test::Event> events = walkQuietly(p);
            EXPECT_EQ(orvel_test::describe(events), c.trace);
            if (events.size() == 5) {
                // The units are chosen so that, in little-endian memory, each byte of the pool
                // holds its own position; offset 2 and length 4 therefore give 2 to 5.
                EXPECT_EQ(events[2].bytes, (Bytes{2, 3, 4, 5}));
            }
            deleteQuietly(p);
        }
    }
}

TEST(SourcePools, ASetterCallReplacesThePool) {
    Bytes first = {0x10, 0x11, 0x12, 0x13};
    Bytes second = {0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27};
    Bytes third = {0x30, 0x31, 0x32};
    for (bool copy : {true, false}) {
        SCOPED_TRACE(copy);
        PullParser* p = quietParser();
        std::vector<uint16_t> text = {0, 0};
        // Set once for all the walks below. When borrowed, the vector must outlive the parser,
        // which is deleted before this loop body ends.
        p->setTextData(text.data(), 2, copy);
        // The sizes go 4, 8, 3, 4, so the pool both grows and shrinks. Three bytes are the least
        // the image needs, 1 + 2 = 3. The loop runs over pointers so that a borrowed pool is the
        // vector itself and not a passing copy.
        for (const Bytes* pool : {&first, &second, &third, &first}) {
            setInputQuietly(p, kDocument, true);
            p->setImageData(pool->data(), static_cast<int>(pool->size()), copy);
            std::vector<orvel_test::Event> events = walkQuietly(p);
            ASSERT_GE(events.size(), 3u);
            EXPECT_EQ(events[2].bytes, Bytes(pool->begin() + 1, pool->begin() + 3));
        }
        // A smaller pool than the record needs: the check uses the pool now held.
        Bytes tiny = {0x40, 0x41};
        setInputQuietly(p, kDocument, true);
        p->setImageData(tiny.data(), 2, copy);
        // The image ends at 3, past the 2 bytes now held. A check against an earlier pool's size
        // or the storage's capacity would let it through.
        EXPECT_EQ(orvel_test::describe(walkQuietly(p)), "3:85 6:69");
        deleteQuietly(p);
    }
}

TEST(SourcePools, TheSerializerHandsOutEachDocumentsOwnPools) {
    const uint8_t ten[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    const uint8_t abcd[] = {'a', 0, 'b', 0, 'c', 0, 'd', 0};
    Serializer* s = quietSerializer();
    Quiet([&] {
        s->startDocument();
        s->writeBytes(69, ten, 10);
        s->writeBytes(70, abcd, 8);
        s->endDocument();
    });
    EXPECT_EQ(orvel_test::imagePoolOf(s), Bytes(ten, ten + 10));
    EXPECT_EQ(orvel_test::textPoolOf(s), (std::vector<uint16_t>{'a', 'b', 'c', 'd'}));

    Quiet([&] {
        s->startDocument();
        // These runs are shorter than before, so bytes left over from the first document would
        // show. The two text bytes make one unit, 'd'.
        s->writeBytes(69, ten + 7, 3);
        s->writeBytes(70, abcd + 6, 2);
        s->endDocument();
    });
    EXPECT_EQ(orvel_test::imagePoolOf(s), (Bytes{7, 8, 9}));
    EXPECT_EQ(orvel_test::textPoolOf(s), std::vector<uint16_t>{'d'});

    Quiet([&] {
        s->startDocument();
        s->writeInt(96, 1);
        s->endDocument();
    });
    // A document with neither image nor text still replaces the pools, with empty ones.
    EXPECT_EQ(s->getImageDataSize(), 0);
    EXPECT_EQ(s->getTextDataSize(), 0);
    deleteQuietly(s);
}

TEST(SourcePools, EndDocumentTakesTheContextsPoolsBackFromTheHost) {
    // A parser on the serializer's context borrowed host memory; the
    // serializer's next document goes into storage of the context's own.
    Serializer* s = quietSerializer();
    // The parser works on the serializer's context, so the pools it is given are also the ones the
    // serializer hands out until its next document.
    PullParser* p = quietParser(s->getContext());
    Bytes hostImage = {1, 2, 3, 4, 5, 6};
    std::vector<uint16_t> hostText = {7, 8, 9};
    p->setImageData(hostImage.data(), 6, false);
    p->setTextData(hostText.data(), 3, false);
    EXPECT_EQ(s->getImageData(), hostImage.data());
    const uint8_t image[] = {0xAA, 0xBB};
    const uint8_t text[] = {0x61, 0x00};
    Quiet([&] {
        s->startDocument();
        s->writeBytes(69, image, 2);
        s->writeBytes(70, text, 2);
        s->endDocument();
    });
    EXPECT_NE(s->getImageData(), hostImage.data());
    EXPECT_NE(s->getTextData(), hostText.data());
    EXPECT_EQ(orvel_test::imagePoolOf(s), (Bytes{0xAA, 0xBB}));
    EXPECT_EQ(orvel_test::textPoolOf(s), std::vector<uint16_t>{0x61});
    // Had endDocument copied the new pool into the borrowed memory, the first two bytes here would
    // be AA BB.
    EXPECT_EQ(hostImage, (Bytes{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(hostText, (std::vector<uint16_t>{7, 8, 9}));
    // The parser goes first, while the serializer whose context it shares still exists.
    deleteQuietly(p);
    deleteQuietly(s);
}

// A document of images, texts and candidates (one holding an image and a
// text of its own), as the host writes it.
void writeMixed(Serializer* s) {
    static const uint8_t imageA[] = {0xA1, 0xA2, 0xA3, 0xA4};
    static const uint8_t imageB[] = {0xB1, 0xB2};
    static const uint8_t textA[] = {'h', 0, 'i', 0};
    static const uint8_t textB[] = {'o', 0, 'k', 0, '!', 0};
    s->startDocument();
    s->writeBytes(69, imageA, 4);
    s->startTag(57);
    s->writeBytes(70, textA, 4);
    // The candidate's record is kept in the image pool, so that pool is needed for more than the
    // images. On reading, its events still come in this place, between the text before it and the
    // image after it.
    s->startTag(72);
    s->writeBytes(69, imageB, 2);
    s->writeInt(96, 5);
    // The long form of the text write above; both read back as 3:70 5:78 4:70.
    s->startTag(70);
    s->writeBytes(78, textB, 6);
    s->endTag(70);
    s->endTag(72);
    // No tag 69 is opened here, yet the image reads back inside one. Its bytes are A2 A3, the
    // middle of the first image.
    s->writeBytes(77, imageA + 1, 2);
    s->endTag(57);
    s->endDocument();
}

const char* const kMixedTrace =
    "3:85 3:69 5:77=b4 4:69 3:57 3:70 5:78=b4 4:70 3:72 3:69 5:77=b2 4:69 5:96=5 3:70 5:78=b6 4:70 4:72 "
    "3:69 5:77=b2 4:69 4:57 2:85";

void expectMixedValues(const std::vector<orvel_test::Event>& events) {
    ASSERT_EQ(orvel_test::describe(events), kMixedTrace);
    std::vector<Bytes> values;
    for (const orvel_test::Event& e : events) {
        // The type test leaves out the integer of tag 96, so five of the six values remain.
        if (e.event == Orvel::VALUE && e.valueType == Orvel::VALUE_BYTES) values.push_back(e.bytes);
    }
    ASSERT_EQ(values.size(), 5u);
    EXPECT_EQ(values[0], (Bytes{0xA1, 0xA2, 0xA3, 0xA4}));
    EXPECT_EQ(values[1], (Bytes{'h', 0, 'i', 0}));
    EXPECT_EQ(values[2], (Bytes{0xB1, 0xB2}));
    EXPECT_EQ(values[3], (Bytes{'o', 0, 'k', 0, '!', 0}));
    EXPECT_EQ(values[4], (Bytes{0xA2, 0xA3}));
}

TEST(SourcePools, AMixedDocumentReadsBackThroughTheSerializersPools) {
    Serializer* s = quietSerializer();
    Quiet([&] { writeMixed(s); });
    // One written document serves both rounds. When borrowing, the parser reads the serializer's
    // buffers, so the serializer is deleted only after the loop.
    for (bool copy : {true, false}) {
        SCOPED_TRACE(copy);
        // A parser of its own, handed the serializer's document and pools.
        PullParser* p = quietParser();
        orvel_test::captureOutput([&] { p->setInput(s->getData(), s->getDataSize(), copy); });
        p->setImageData(s->getImageData(), s->getImageDataSize(), copy);
        p->setTextData(s->getTextData(), s->getTextDataSize(), copy);
        expectMixedValues(walkQuietly(p));
        deleteQuietly(p);
    }
    deleteQuietly(s);
}

TEST(SourcePools, AParserOnTheSerializersContextReadsItsPoolsInPlace) {
    for (bool copy : {true, false}) {
        SCOPED_TRACE(copy);
        // Each round writes afresh, because the parser's setters act on the pools of the context
        // it shares with the serializer.
        Serializer* s = quietSerializer();
        Quiet([&] { writeMixed(s); });
        PullParser* p = quietParser(s->getContext());
        // The pointers name the context's own storage: copying onto itself
        // and borrowing it must both keep the bytes.
        orvel_test::captureOutput([&] { p->setInput(s->getData(), s->getDataSize(), copy); });
        p->setImageData(s->getImageData(), s->getImageDataSize(), copy);
        p->setTextData(s->getTextData(), s->getTextDataSize(), copy);
        expectMixedValues(walkQuietly(p));
        deleteQuietly(p);
        deleteQuietly(s);
    }
}

}  // namespace
