// The serializer: document assembly (header, global and local sections, the
// tables at the end), section choice, the section pre-reservation, the pools,
// the tags that open nothing, and repeated endDocument.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "nodes/record_fixtures.h"

namespace orvel_test {
namespace {

using testing::HasSubstr;

// Ten distinct bytes, so a wrong offset or length shows in the output. The tests pass a prefix of
// it, and no length may exceed 10.
const uint8_t kBytes[] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j'};

// Every test gets a new serializer on a new context, so no table, pool or buffer capacity carries
// over between tests. Within one test, repeated calls to write share that context, and several
// tests depend on what it keeps.
class SerializerTest : public testing::Test {
protected:
    SerializerTest() {
        captureOutput([&] { s = Orvel::Factory::newSerializer(0); });
    }
    // Not captured, unlike the creation: deleting a serializer prints nothing, which
    // SerializerFactory checks.
    ~SerializerTest() override { Orvel::Factory::delSerializer(s); }

    Writing write(const std::function<void(Serializer*)>& calls) { return writeDocumentOn(s, calls); }
    // Gives tests direct access to the tables and staging buffers behind the public interface.
    orvel::HandContext& context() { return *contextOf(s); }

    Serializer* s = nullptr;
};

TEST_F(SerializerTest, EmptyDocument) {
    Writing w = write([](Serializer*) {});
    // The smallest document: a 00 byte, then the body length as a varint, here 0.
    EXPECT_EQ(toHex(w.document), "00 00");
    EXPECT_EQ(s->getDataSize(), 2);
    EXPECT_EQ(s->getImageDataSize(), 0);
    EXPECT_EQ(s->getTextDataSize(), 0);
    EXPECT_EQ(w.output, "");
    EXPECT_EQ(readDocument(w.document).trace, "3:85 2:85");
}

TEST_F(SerializerTest, OneGlobalInteger) {
    Writing w = write([](Serializer* ser) { ser->writeInt(100, 300); });
    // The length 3 covers the tag and a two-byte varint. 300 is 2 * 128 + 44, so the low seven
    // bits with the continuation bit give AC and the rest gives 02. Integers carry no size prefix.
    EXPECT_EQ(toHex(w.document), "00 03 64 AC 02");
    EXPECT_EQ(s->getDataSize(), 5);
    EXPECT_EQ(s->getImageDataSize(), 0);
    EXPECT_EQ(s->getTextDataSize(), 0);
    EXPECT_EQ(readDocument(w.document).trace, "3:85 5:100=300 2:85");
}

TEST_F(SerializerTest, GlobalRecordsComeFirst) {
    Writing w = write([](Serializer* ser) {
        ser->writeBytes(200, kBytes, 1);
        ser->writeInt(100, 1);
        ser->writeBytes(201, kBytes + 1, 1);
        ser->writeFloat(112, 1.0f);
        ser->startTag(57);
        ser->writeInt(100, 2);
        ser->endTag(57);
    });
    // 100 and 112 move ahead of the arrays, keeping their own order, and so do 200 and 201 among
    // themselves. The second 100 stays inside container 57, as the global section takes records
    // from the top level only. Each array has size 2: the marker byte and one data byte.
    EXPECT_EQ(toHex(bodyOf(w.document)), "64 01 70 00 00 80 3F C8 02 00 61 C9 02 00 62 39 02 64 02");
    EXPECT_EQ(readDocument(w.document).trace,
              "3:85 5:100=1 5:112=f1 5:200=b1 5:201=b1 3:57 5:100=2 4:57 2:85");
}

TEST_F(SerializerTest, BodyLengthOfTwoBytes) {
    const Bytes data(200, 0x11);
    Writing w = write([&](Serializer* ser) { ser->writeBytes(200, data.data(), 200); });
    // 1 tag + 2 size bytes + marker + 200 data bytes = 204 = 0xCC 0x01.
    EXPECT_EQ(toHex(Bytes(w.document.begin(), w.document.begin() + 6)), "00 CC 01 C8 C9 01");
    // The header is 3 bytes instead of 2, because a length above 127 needs a second varint byte.
    EXPECT_EQ(w.document.size(), 3u + 204u);
    EXPECT_EQ(readDocument(w.document).trace, "3:85 5:200=b200 2:85");
}

TEST_F(SerializerTest, SectionsArePreReservedFromTheLastDocument) {
    // Header 2 + global 5 = 7, local 13: a document buffer of 20 bytes.
    Writing first = write([](Serializer* ser) {
        // The global section is 64 AC 02 and 09 07, 5 bytes. The local one is tag, size and marker
        // plus 10 data bytes, 13. The line expected below adds the 2 header bytes to the global
        // part: 0x7 and 0xd.
        ser->writeInt(100, 300);
        ser->writeInt(9, 7);
        ser->writeBytes(200, kBytes, 10);
    });
    ASSERT_EQ(first.document.size(), 20u);
    EXPECT_EQ(first.output, "");
    EXPECT_EQ(captureOutput([&] { s->startDocument(); }), "global : 0x7, local : 0xd");
    // Closes the document that was opened only for its output. The 20 bytes of capacity survive
    // this and the reset, as 0x14 below shows.
    s->endDocument();
    // After a reset the whole capacity goes to the local section.
    captureOutput([&] { s->reset(); });
    EXPECT_EQ(captureOutput([&] { s->startDocument(); }), "global : 0x0, local : 0x14");
}

TEST_F(SerializerTest, ResetEmptiesTablesButNotTheOpenDocument) {
    Writing w = write([](Serializer* ser) {
        ser->startTag(57);
        ser->writeInt(82, 5);
        ser->endTag(57);
    });
    // The entry outlives endDocument: the tables belong to the context, and it takes a reset to
    // empty them.
    EXPECT_FALSE(context().drawAttribTable.table.entries.empty());
    EXPECT_EQ(captureOutput([&] { s->reset(); }), "handContext reset\n");
    EXPECT_TRUE(context().drawAttribTable.table.entries.empty());
    // The finished document is gone from the serializer after a reset. Only the copy in w remains.
    EXPECT_EQ(s->getDataSize(), 0);
}

TEST_F(SerializerTest, Pools) {
    struct Case {
        const char* image;
        const char* text;
        int imageSize;
        int textUnits;
    };
    const Case cases[] = {
        {"01 02 03", "41 00 42 00", 3, 2},
        {"", "41 00 42 00 43", 0, 2},  // an odd last byte is dropped
        {"", "41", 0, 0},
        {"FF", "", 1, 0},
        {"", "", 0, 0},
    };
    for (const Case& c : cases) {
        Bytes image = hex(c.image);
        Bytes text = hex(c.text);
        Writing w = write([&](Serializer*) {
            // The bytes go directly into the staging buffers while the document is being written,
            // so the test covers the transfer to the pools without depending on image or text
            // records.
            context().imageStaging.appendBytes(image.data(), image.size());
            context().textStaging.appendBytes(text.data(), text.size());
        });
        EXPECT_EQ(s->getImageDataSize(), c.imageSize) << c.image;
        EXPECT_EQ(toHex(w.imagePool), toHex(image));
        // ASSERT rather than EXPECT, because the loop below indexes textPool up to this count.
        ASSERT_EQ(s->getTextDataSize(), c.textUnits) << c.text;
        for (int i = 0; i < c.textUnits; ++i) {
            // Two bytes make one unit, low byte first: 41 00 becomes 0x0041. Five bytes therefore
            // give two units, and a single byte gives none.
            EXPECT_EQ(w.textPool[static_cast<size_t>(i)], text[2 * i] | (text[2 * i + 1] << 8));
        }
    }
}

TEST_F(SerializerTest, PoolsKeepTheirStorageWhenEmpty) {
    write([&](Serializer*) { context().imageStaging.appendBytes(kBytes, 10); });
    const unsigned char* image = s->getImageData();
    write([](Serializer*) {});
    EXPECT_EQ(s->getImageDataSize(), 0);
    // Only the size falls to 0. The address is unchanged, so an empty pool is recognised by its
    // size and not by a null pointer.
    EXPECT_EQ(s->getImageData(), image);
    // A smaller pool reuses the storage.
    write([&](Serializer*) { context().imageStaging.appendBytes(kBytes, 4); });
    EXPECT_EQ(s->getImageData(), image);
    EXPECT_EQ(s->getImageDataSize(), 4);
}

TEST_F(SerializerTest, ReservedDataIsAlwaysNull) {
    EXPECT_EQ(s->getReservedData(), nullptr);
    EXPECT_EQ(s->getReservedDataSize(), 0);
    write([](Serializer* ser) {
        ser->startTag(57);
        ser->writeBytes(200, kBytes, 3);
        // Checked with a container open as well, so the result does not depend on the state of the
        // document.
        EXPECT_EQ(ser->getReservedData(), nullptr);
        ser->endTag(57);
    });
    EXPECT_EQ(s->getReservedData(), nullptr);
    EXPECT_EQ(s->getReservedDataSize(), 0);
}

// The name becomes the suffix of the test's name, so it has to be unique and made of letters,
// digits and underscores. The body is hex without the header, which documentWithBody puts in
// front.
struct CallsCase {
    const char* name;
    std::function<void(Serializer*)> calls;
    const char* body;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// CallsCase. Without it a failure would print the raw bytes of the structure.
void PrintTo(const CallsCase& c, std::ostream* os) { *os << c.name; }

class SerializerCallsTest : public testing::TestWithParam<CallsCase> {};

TEST_P(SerializerCallsTest, WritesTheBody) {
    const CallsCase& c = GetParam();
    Writing w = writeDocument(c.calls);
    EXPECT_EQ(toHex(w.document), toHex(documentWithBody(hex(c.body))));
    Reading r = readDocument(w.document);
    // Guards back() below. The last event has to be END_DOCUMENT, so a body that matches but leads
    // the reader to an error still fails.
    ASSERT_FALSE(r.events.empty());
    EXPECT_EQ(r.events.back().event, Orvel::END_DOCUMENT) << r.trace;
}

INSTANTIATE_TEST_SUITE_P(
    Serializer, SerializerCallsTest,
    testing::Values(CallsCase{"root_tag_at_the_top_level",
                              [](Serializer* s) {
                                  s->startTag(85);
                                  s->endTag(85);
                                  s->writeInt(85, 5);
                                  s->writeBytes(85, kBytes, 2);
                                  s->writeFloat(85, 1.0f);
                              },
                              ""},
                    CallsCase{"root_tag_inside_a_container",
                              [](Serializer* s) {
                                  s->startTag(57);
                                  // Opens no level, so the integer after it lands directly in 57,
                                  // and the matching endTag(85) must not close 57. Both integers
                                  // are in the same container: 39 04.
                                  s->startTag(85);
                                  s->writeInt(96, 1);
                                  s->endTag(85);
                                  s->writeInt(96, 2);
                                  s->endTag(57);
                              },
                              "39 04 60 01 60 02"},
                    CallsCase{"root_tag_values_at_any_depth",
                              [](Serializer* s) {
                                  s->startTag(57);
                                  s->writeInt(85, 5);
                                  s->writeInt(96, 1);
                                  s->startTag(58);
                                  s->writeInt(85, 5);
                                  s->writeLong(85, 5);
                                  s->writeFloat(85, 1.0f);
                                  s->writeDouble(85, 1.0);
                                  s->writeBytes(85, kBytes, 2);
                                  s->writeInt(97, 3);
                                  // Ends a tag that was never opened while 58 is the innermost
                                  // container. It has to be ignored: if it closed 58, the two
                                  // calls after it would be out of step.
                                  s->endTag(85);
                                  s->endTag(58);
                                  s->endTag(57);
                                  // At the top level again, so this record goes to the global
                                  // section and comes out before container 57.
                                  s->writeInt(96, 2);
                              },
                              "60 02 39 06 60 01 3A 02 61 03"},
                    CallsCase{"tags_without_node_at_the_top_level",
                              [](Serializer* s) {
                                  s->writeInt(0, 5);
                                  s->writeInt(1, 5);
                                  s->writeBytes(0, kBytes, 3);
                                  s->writeFloat(1, 1.0f);
                                  // No container is opened, so the integer counts as written at
                                  // the top level and is the only record left.
                                  s->startTag(0);
                                  s->writeInt(96, 1);
                                  s->endTag(0);
                              },
                              "60 01"},
                    CallsCase{"tags_without_node_inside_a_container",
                              [](Serializer* s) {
                                  s->startTag(57);
                                  s->writeInt(0, 5);
                                  s->writeInt(1, 5);
                                  s->writeBytes(0, kBytes, 3);
                                  s->writeBytes(1, kBytes, 3);
                                  s->writeFloat(0, 1.0f);
                                  // Inside 57 the tag again opens nothing and its end closes
                                  // nothing. The container holds just the one integer, 2 bytes.
                                  s->startTag(1);
                                  s->writeInt(96, 1);
                                  s->endTag(1);
                                  s->endTag(57);
                              },
                              "39 02 60 01"},
                    CallsCase{"wrong_kinds_of_value",
                              [](Serializer* s) {
                                  s->writeInt(112, 5);
                                  // Doubles and longs are dropped whatever the tag, even 112,
                                  // which takes floats, and 96, which takes integers.
                                  s->writeDouble(112, 2.5);
                                  s->writeDouble(96, 2.5);
                                  s->writeLong(96, 5);
                                  s->writeLong(200, 5);
                                  s->writeDouble(57, 1.0);
                                  s->writeLong(57, 1);
                                  s->writeFloat(200, 1.0f);
                              },
                              ""},  // the integer is refused: it would read as a cut-off float
                    CallsCase{"null_bytes_with_a_length",
                              [](Serializer* s) {
                                  // A null pointer with a positive length writes no record at all,
                                  // not even an empty one, for a plain array, for tag 73 and for a
                                  // transform of the full 36 bytes.
                                  s->writeBytes(200, nullptr, 3);
                                  s->writeBytes(73, nullptr, 3);
                                  s->writeBytes(49, nullptr, 36);
                              },
                              ""},
                    CallsCase{"end_tag_at_the_top_level",
                              [](Serializer* s) {
                                  // With nothing open, an end has no effect and does not disturb
                                  // the record that follows.
                                  s->endTag(57);
                                  s->writeInt(96, 1);
                                  s->endTag(96);
                              },
                              "60 01"}),
    [](const testing::TestParamInfo<CallsCase>& info) { return std::string(info.param.name); });

TEST_F(SerializerTest, SecondEndDocumentLeavesTheSameDocument) {
    Writing w = write([](Serializer* ser) {
        ser->startTag(57);
        ser->writeInt(82, 5);
        ser->writeInt(96, 1);
        ser->endTag(57);
        ser->startTag(72);
        ser->writeInt(96, 2);
        ser->endTag(72);
    });
    // Compared as well, because the contents of container 72 are kept in the image pool and a
    // second endDocument could otherwise add them twice.
    Bytes image = imagePoolOf(s);
    captureOutput([&] { s->endDocument(); });
    EXPECT_EQ(toHex(documentOf(s)), toHex(w.document));
    EXPECT_EQ(toHex(imagePoolOf(s)), toHex(image));
    captureOutput([&] { s->endDocument(); });
    EXPECT_EQ(toHex(documentOf(s)), toHex(w.document));
    // The next document starts afresh.
    Writing next = write([](Serializer* ser) { ser->writeInt(96, 1); });
    // The new document writes one integer, yet the draw attribute table of the first one follows
    // it: the records start afresh, but the table stays on the context until a reset.
    EXPECT_EQ(toHex(bodyOf(next.document)), "60 01 03 08 05 00 00 00 00 00 00 01");
}

TEST_F(SerializerTest, WritesAfterEndDocumentLeaveTheDocumentAsItWas) {
    Writing w = write([](Serializer* ser) {
        ser->writeInt(96, 1);
        ser->startTag(57);
        ser->startTag(72);
        ser->writeInt(96, 2);
        ser->endTag(72);
        ser->endTag(57);
    });
    // Container 72 leaves only 7F 00 04 in the body. Its integer 96 = 2 is missing here and is
    // found through the image pool, which is why the reading below is given the pool too.
    EXPECT_EQ(toHex(w.document), "00 07 60 01 39 03 7F 00 04");
    captureOutput([&] {
        // The late calls cover a global record, a local one, image data and nested containers. The
        // final endDocument must not pick up any of them, in the document or in the image pool.
        s->writeInt(97, 2);
        s->writeBytes(200, kBytes, 3);
        s->writeBytes(69, kBytes, 3);
        s->startTag(57);
        s->startTag(72);
        s->writeInt(96, 3);
        s->endTag(72);
        s->endTag(57);
        s->endDocument();
    });
    EXPECT_EQ(toHex(documentOf(s)), toHex(w.document));
    EXPECT_EQ(toHex(imagePoolOf(s)), toHex(w.imagePool));
    EXPECT_EQ(readDocument(documentOf(s), imagePoolOf(s)).trace,
              "3:85 5:96=1 3:57 3:72 5:96=2 4:72 4:57 2:85");
}

TEST_F(SerializerTest, StartDocumentAbandonsOpenTags) {
    // Leaves 57 and 58 open, with a draw attribute still waiting for its container.
    write([](Serializer* ser) {
        ser->startTag(57);
        ser->startTag(58);
        ser->writeInt(96, 1);
        ser->writeInt(82, 5);
    });
    Writing w = write([](Serializer* ser) {
        ser->startTag(58);
        ser->writeInt(96, 2);
        ser->endTag(58);
    });
    // Had 57 stayed open, the new 58 would be nested in it. There is no draw attribute table
    // either, so the abandoned attribute never reached the context.
    EXPECT_EQ(toHex(w.document), "00 04 3A 02 60 02");
}

TEST_F(SerializerTest, OpenTagsAtEndDocumentAreMissing) {
    Writing w = write([](Serializer* ser) {
        ser->writeInt(96, 1);
        ser->startTag(57);
        ser->writeInt(96, 2);
    });
    // An open container is left out together with the records already in it. Those written before
    // it at the top level are kept.
    EXPECT_EQ(toHex(w.document), "00 02 60 01");
}

// A plain TEST without the fixture, because it checks the exact output of creation and the exact
// reference counts.
TEST(SerializerFactory, CreationPrintsOnlyTheContextReset) {
    Serializer* first = nullptr;
    Serializer* second = nullptr;
    EXPECT_EQ(captureOutput([&] { first = Orvel::Factory::newSerializer(0); }), "handContext reset\n");
    // Joining an existing context prints nothing and does not reset it; the count rises to 2
    // instead.
    EXPECT_EQ(captureOutput([&] { second = Orvel::Factory::newSerializer(first->getContext()); }), "");
    EXPECT_EQ(second->getContext(), first->getContext());
    EXPECT_EQ(contextOf(first)->refCount, 2);
    EXPECT_EQ(captureOutput([&] { Orvel::Factory::delSerializer(first); }), "");
    // The context survives the serializer that created it, as long as another one still refers to
    // it.
    EXPECT_EQ(contextOf(second)->refCount, 1);
    EXPECT_EQ(captureOutput([&] { Orvel::Factory::delSerializer(second); }), "");
    EXPECT_EQ(captureOutput([] { Orvel::Factory::delSerializer(nullptr); }), "");
}

}  // namespace
}  // namespace orvel_test
