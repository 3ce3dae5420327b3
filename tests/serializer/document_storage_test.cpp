// The storage a serializer assembles its documents in, which the context's
// document buffer hands out: the last document stays as it was while the
// next one is written, a repeated endDocument gives it again whatever the
// context handed out in between, a walk over it outlives later documents and
// the serializer itself, and a walk over a copied input is not written into.
#include <gtest/gtest.h>

#include <string>

#include "nodes/record_fixtures.h"

namespace orvel_test {
namespace {

// `count` integers in container 57, in container 58 when `nested`: from a
// few bytes to far more than the storage of a smaller document holds.
void values(Serializer* s, int first, int count, bool nested = true) {
    s->startTag(57);
    if (nested) s->startTag(58);
    for (int k = 0; k < count; ++k) s->writeInt(96, first + k);
    if (nested) s->endTag(58);
    s->endTag(57);
}

std::string valuesTrace(int first, int count) {
    std::string t = "3:85 3:57 3:58";
    for (int k = 0; k < count; ++k) t += " 5:96=" + std::to_string(first + k);
    return t + " 4:58 4:57 2:85";
}

// The bytes the document buffer hands out, read through a pointer taken earlier.
Bytes bytesAt(const unsigned char* p, size_t n) { return Bytes(p, p + n); }

TEST(DocumentStorage, TheLastDocumentStaysAsItWasWhileTheNextIsWritten) {
    for (bool reset : {false, true}) {
        SCOPED_TRACE(reset);
        Serializer* s = quietSerializer(0);
        Writing first = writeDocumentOn(s, [](Serializer* w) { values(w, 1, 3); });
        const unsigned char* handedOut = s->getData();
        captureOutput([&] {
            if (reset) s->reset();
            s->startDocument();
            values(s, 100, 5000);  // grows the storage it is written into
        });
        if (!reset) {
            // Valid until the next endDocument.
            EXPECT_EQ(s->getData(), handedOut);
            EXPECT_EQ(toHex(bytesAt(handedOut, first.document.size())), toHex(first.document));
        }
        captureOutput([&] { s->endDocument(); });
        EXPECT_EQ(readDocument(documentOf(s)).trace, valuesTrace(100, 5000));
        deleteQuietly(s);
    }
}

TEST(DocumentStorage, OneStorageWhenEachDocumentIsLetGoTwoOtherwise) {
    // After a reset the next document is assembled where the last one was;
    // without one, the two alternate.
    for (bool reset : {false, true}) {
        SCOPED_TRACE(reset);
        Serializer* s = quietSerializer(0);
        const unsigned char* seen[4] = {};
        for (int k = 0; k < 4; ++k) {
            if (reset) captureOutput([&] { s->reset(); });
            Writing w = writeDocumentOn(s, [k](Serializer* ser) { values(ser, k, 40); });
            EXPECT_EQ(readDocument(w.document).trace, valuesTrace(k, 40)) << k;
            seen[k] = s->getData();
        }
        EXPECT_EQ(seen[2], seen[0]);
        EXPECT_EQ(seen[3], seen[1]);
        EXPECT_EQ(seen[1] == seen[0], reset);
        deleteQuietly(s);
    }
}

TEST(DocumentStorage, ARepeatedEndDocumentGivesItsDocumentAgainWhateverCameInBetween) {
    const Bytes input = documentWithBody(hex("39 04 60 07 61 08"));
    struct Step {
        const char* name;
        std::function<void(Serializer* other, PullParser* p, const ExactBytes& in)> between;
    };
    const Step steps[] = {
        {"another_serializers_document",
         [](Serializer* other, PullParser*, const ExactBytes&) {
             writeDocumentOn(other, [](Serializer* w) { values(w, 50, 300); });
         }},
        {"a_reset",
         [](Serializer* other, PullParser*, const ExactBytes&) { captureOutput([&] { other->reset(); }); }},
        {"a_copied_input",
         [](Serializer*, PullParser* p, const ExactBytes& in) {
             captureOutput([&] {
                 p->setInput(in.data(), in.size(), true);
                 trace(p);
             });
         }},
        {"a_reset_and_another_document",
         [](Serializer* other, PullParser*, const ExactBytes&) {
             captureOutput([&] { other->reset(); });
             writeDocumentOn(other, [](Serializer* w) { values(w, 60, 2); });
         }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        Serializer* a = quietSerializer(0);
        Serializer* b = quietSerializer(a->getContext());
        PullParser* p = quietParser(a->getContext());
        ExactBytes in(input);
        Writing first = writeDocumentOn(a, [](Serializer* w) { values(w, 1, 200); });
        step.between(b, p, in);
        captureOutput([&] { a->endDocument(); });
        EXPECT_EQ(toHex(documentOf(a)), toHex(first.document));
        EXPECT_EQ(toHex(documentOf(b)), toHex(first.document));  // the context's one document
        deleteQuietly(p);
        deleteQuietly(b);
        deleteQuietly(a);
    }
}

// A parser given the handed-out document itself (lent, not copied) reads it
// in place while the serializer goes on writing documents and goes away.
TEST(DocumentStorage, AWalkOverTheHandedOutDocumentOutlivesLaterDocumentsAndTheSerializer) {
    for (bool reset : {false, true}) {
        SCOPED_TRACE(reset);
        Serializer* s = quietSerializer(0);
        PullParser* p = quietParser(s->getContext());
        writeDocumentOn(s, [](Serializer* w) { values(w, 1, 100); });
        std::string head;
        captureOutput([&] {
            p->setInput(s->getData(), s->getDataSize(), false);
            for (int k = 0; k < 4; ++k) head += std::to_string(p->next()) + " ";
        });
        EXPECT_EQ(head, "3 3 3 5 ");
        for (int k = 0; k < 4; ++k) {
            if (reset) captureOutput([&] { s->reset(); });
            writeDocumentOn(s, [k](Serializer* w) { values(w, 1000 * k, 50 + 2000 * (k % 2)); });
        }
        deleteQuietly(s);
        std::string rest;
        captureOutput([&] { rest = trace(p); });
        EXPECT_EQ("3:85 3:57 3:58 5:96=1 " + rest, valuesTrace(1, 100));
        deleteQuietly(p);
    }
}

// Read through a parser on the context, lent or copied: the copy is taken
// from the deleted serializer's storage before the context lets it go.
TEST(DocumentStorage, TheDocumentOfADeletedSerializerStaysWithTheContext) {
    for (bool copy : {false, true}) {
        SCOPED_TRACE(copy);
        Serializer* a = quietSerializer(0);
        Serializer* b = quietSerializer(a->getContext());
        Writing w = writeDocumentOn(a, [](Serializer* ser) { values(ser, 5, 30); });
        deleteQuietly(a);
        EXPECT_EQ(toHex(documentOf(b)), toHex(w.document));
        PullParser* p = quietParser(b->getContext());
        std::string t;
        captureOutput([&] {
            p->setInput(b->getData(), b->getDataSize(), copy);
            t = trace(p);
        });
        EXPECT_EQ(t, valuesTrace(5, 30));
        // The next documents of the survivor replace it as usual.
        Writing next = writeDocumentOn(b, [](Serializer* ser) { values(ser, 9, 2); });
        EXPECT_EQ(readDocument(next.document).trace, valuesTrace(9, 2));
        deleteQuietly(p);
        deleteQuietly(b);
    }
}

// The same copy while the context keeps a larger storage aside that a walk
// no longer reads: the deleted serializer's storage is the one let go then.
TEST(DocumentStorage, ACopyOfADeletedSerializersDocumentIsTakenBeforeItsStorageGoes) {
    Serializer* a = quietSerializer(0);
    Serializer* b = quietSerializer(a->getContext());
    PullParser* p = quietParser(a->getContext());
    ExactBytes other(documentWithBody(hex("60 01")));
    writeDocumentOn(a, [](Serializer* w) { values(w, 1, 2000); });
    captureOutput([&] { p->setInput(a->getData(), a->getDataSize(), false); });
    writeDocumentOn(a, [](Serializer* w) { values(w, 1, 3); });  // the walk's storage is set aside
    captureOutput([&] { p->setInput(other.data(), other.size(), false); });
    Writing last = writeDocumentOn(a, [](Serializer* w) { values(w, 7, 3); });
    deleteQuietly(a);
    std::string t;
    captureOutput([&] {
        p->setInput(b->getData(), b->getDataSize(), true);
        t = trace(p);
    });
    EXPECT_EQ(t, valuesTrace(7, 3));
    EXPECT_EQ(toHex(documentOf(b)), toHex(last.document));
    deleteQuietly(p);
    deleteQuietly(b);
}

// A parser reading a copy of its input in the context's document buffer: a
// serializer's document, smaller or larger, is not written over it.
TEST(DocumentStorage, AWalkOverACopiedInputIsNotWrittenOver) {
    for (int count : {1, 400}) {
        SCOPED_TRACE(count);
        Serializer* s = quietSerializer(0);
        PullParser* p = quietParser(s->getContext());
        Writing original = writeDocument([](Serializer* w) { values(w, 1, 60); });
        ExactBytes doc(original.document);
        std::string rest;
        captureOutput([&] {
            p->setInput(doc.data(), doc.size(), true);
            for (int k = 0; k < 3; ++k) p->next();
            s->startDocument();
            values(s, 700, count, false);
            s->endDocument();
            rest = trace(p);
        });
        EXPECT_EQ("3:85 3:57 3:58 " + rest, valuesTrace(1, 60));
        deleteQuietly(p);
        deleteQuietly(s);
    }
}

}  // namespace
}  // namespace orvel_test
