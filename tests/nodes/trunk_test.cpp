// Containers: the size-prefixed framing, generic trunks and their nesting,
// shapes that pass their children through, and candidates written out of
// line into the image pool behind a proxy record.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "nodes/record_fixtures.h"
#include "nodes/trunk.h"

namespace orvel_test {
namespace {

using testing::HasSubstr;

// One body in hex and the events it must give. In a trace 3 is START_TAG, 4 END_TAG, 5 VALUE and 6
// ERROR, each followed by the tag in decimal; tag 85 brackets the whole document.
struct ReadCase {
    const char* name;
    const char* body;
    const char* trace;
};

// GoogleTest finds this overload through the argument's namespace and uses it to print the
// parameter; without it a failure would show the struct's raw bytes.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class ContainerReadTest : public testing::TestWithParam<ReadCase> {};

TEST_P(ContainerReadTest, ReadsTheEvents) {
    const ReadCase& c = GetParam();
    EXPECT_EQ(readBody(hex(c.body)).trace, c.trace);
}

// A size counts the payload only, so nested sizes add up: in nested_in_order, 0A is 4 bytes for 3A
// 02 60 01 plus 6 for 3B 04 3C 02 60 02. Tag 56 (38) is the shape: its children are reported as if
// they stood in the parent, but at the top level neither it nor they are. In
// child_bounded_by_its_payload the inner 39 00 uses up the outer payload of 2, so 60 01 belongs to
// the top level.
INSTANTIATE_TEST_SUITE_P(
    Containers, ContainerReadTest,
    testing::Values(
        ReadCase{"empty", "39 00", "3:85 3:57 4:57 2:85"},
        ReadCase{"two_ints", "39 04 60 01 60 02", "3:85 3:57 5:96=1 5:96=2 4:57 2:85"},
        ReadCase{"shape_passes_children_through", "39 08 38 04 60 01 60 02 60 03",
                 "3:85 3:57 5:96=1 5:96=2 5:96=3 4:57 2:85"},
        ReadCase{"nested_in_order", "39 0A 3A 02 60 01 3B 04 3C 02 60 02",
                 "3:85 3:57 3:58 5:96=1 4:58 3:59 3:60 5:96=2 4:60 4:59 4:57 2:85"},
        ReadCase{"siblings_at_top_level", "39 02 60 01 39 02 60 02 39 00",
                 "3:85 3:57 5:96=1 4:57 3:57 5:96=2 4:57 3:57 4:57 2:85"},
        ReadCase{"value_after_nested_container", "39 06 3A 02 60 01 60 02",
                 "3:85 3:57 3:58 5:96=1 4:58 5:96=2 4:57 2:85"},
        ReadCase{"shape_in_shape", "39 06 38 04 38 02 60 07", "3:85 3:57 5:96=7 4:57 2:85"},
        ReadCase{"empty_shape", "39 04 38 00 60 01", "3:85 3:57 5:96=1 4:57 2:85"},
        ReadCase{"shape_holding_a_container", "39 06 38 04 3A 02 60 05",
                 "3:85 3:57 3:58 5:96=5 4:58 4:57 2:85"},
        ReadCase{"top_level_shape_reports_nothing", "38 02 60 01 60 02", "3:85 5:96=2 2:85"},
        ReadCase{"generic_tags", "0A 0E 2F 0C 33 0A 34 08 47 06 5D 04 5F 02 60 01",
                 "3:85 3:10 3:47 3:51 3:52 3:71 3:93 3:95 5:96=1 4:95 4:93 4:71 4:52 4:51 4:47 4:10 2:85"},
        ReadCase{"inline_candidate_reads_as_a_container", "39 04 48 02 60 01",
                 "3:85 3:57 3:72 5:96=1 4:72 4:57 2:85"},
        ReadCase{"child_bounded_by_its_payload", "39 02 39 00 60 01",
                 "3:85 3:57 3:57 4:57 4:57 5:96=1 2:85"}),
    [](const testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

// 128 is the smallest size that needs two bytes, as each carries seven bits, low ones first: 0x00
// + (0x01 << 7). The array's own size 7E is 126, its 125 data bytes and the 00 marker in front of
// them, and still fits in one byte.
TEST(Containers, SizePrefixOfTwoBytes) {
    // 0x80 0x01: a payload of 128 bytes (one array record of 125 data bytes).
    Bytes record = concat({hex("39 80 01 C8 7E 00"), Bytes(125, 0xAB)});
    Reading r = readBody(record);
    EXPECT_EQ(r.trace, "3:85 3:57 5:200=b125 4:57 2:85");
}

// A body that must stop the read. The expected line is only searched for in the printed output, so
// other lines may stand around it.
struct ErrorCase {
    const char* name;
    const char* body;
    const char* trace;  // up to and including the ERROR
    const char* line;
};

void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }

class ContainerErrorTest : public testing::TestWithParam<ErrorCase> {};

TEST_P(ContainerErrorTest, EndsInError) {
    const ErrorCase& c = GetParam();
    Reading r = readBody(hex(c.body));
    EXPECT_EQ(r.trace, c.trace);
    EXPECT_THAT(r.output, HasSubstr(c.line));
}

// The printed total is what is left behind the size prefix, within the enclosing payload: for 39
// 03 3A 05 60 the inner container wants 5 bytes and has 1. A prefix cut off after 80 leaves both
// numbers at 0. Child tags 0 and 1 have no node that could carry the error, so the ERROR event has
// the tag of the container or shape around them. A shape thus shows up in a trace when it fails,
// though it never does otherwise.
INSTANTIATE_TEST_SUITE_P(
    Containers, ContainerErrorTest,
    testing::Values(
        ErrorCase{"size_too_large", "39 05 60 01", "3:85 6:57", "TAG:0x39, s_dwSize:0x5, total:0x2\n"},
        ErrorCase{"size_cut_off", "39 80", "3:85 6:57", "TAG:0x39, s_dwSize:0x0, total:0x0\n"},
        ErrorCase{"nested_size_too_large", "39 03 3A 05 60", "3:85 3:57 6:58",
                  "TAG:0x3a, s_dwSize:0x5, total:0x1\n"},
        ErrorCase{"shape_size_too_large", "39 03 38 05 60", "3:85 3:57 6:56",
                  "TAG:0x38, s_dwSize:0x5, total:0x1\n"},
        ErrorCase{"child_tag_0", "39 02 00 01", "3:85 3:57 6:57", "TAG:0x39, child tag=0 without node\n"},
        ErrorCase{"child_tag_1_after_a_value", "39 03 60 01 01", "3:85 3:57 5:96=1 6:57",
                  "TAG:0x39, child tag=1 without node\n"},
        ErrorCase{"child_tag_0_in_a_shape", "39 03 38 01 00", "3:85 3:57 6:56",
                  "TAG:0x38, child tag=0 without node\n"}),
    [](const testing::TestParamInfo<ErrorCase>& info) { return std::string(info.param.name); });

TEST(Containers, ContainerWithBadSizeEndsAtTheNextPull) {
    // 39 05 60 01: the size prefix promises more than there is. The trunk
    // reports ERROR, then its END_TAG at the next pull.
    ExactBytes doc(documentWithBody(hex("39 05 60 01")));
    captureOutput([&] {
        // Pulled by hand, because the traces of the other tests end at the ERROR and can't show
        // what a further pull gives.
        PullParser* p = Orvel::Factory::newPullParser(0);
        p->setInput(doc.data(), doc.size(), false);
        EXPECT_EQ(p->next(), Orvel::START_TAG);
        EXPECT_EQ(p->next(), Orvel::ERROR);
        EXPECT_EQ(p->getTag(), 57);
        EXPECT_EQ(p->next(), Orvel::END_TAG);
        EXPECT_EQ(p->getTag(), 57);
        Orvel::Factory::delPullParser(p);
    });
}

TEST(Containers, NestedContainerWithBadSizeGoesOnWithItsParent) {
    // The inner container's payload counts as used up: END_TAG 58, then the
    // outer container goes on after the inner one's tag byte and size prefix.
    ExactBytes doc(documentWithBody(hex("39 03 3A 7F 60")));
    captureOutput([&] {
        PullParser* p = Orvel::Factory::newPullParser(0);
        p->setInput(doc.data(), doc.size(), false);
        // Skips the START_TAG of the document's tag 85, so the next one is that of container 57.
        p->next();
        EXPECT_EQ(p->next(), Orvel::START_TAG);
        EXPECT_EQ(p->next(), Orvel::ERROR);
        EXPECT_EQ(p->next(), Orvel::END_TAG);
        // The inner prefix 7F claims 127 bytes where one is left. That byte, 60, is still the
        // outer container's, and the test stops before it is pulled.
        EXPECT_EQ(p->getTag(), 58);
        Orvel::Factory::delPullParser(p);
    });
}

// A series of serializer calls and the body they must produce, kept as a std::function so that
// each case can carry its own lambda.
struct WriteCase {
    const char* name;
    std::function<void(Serializer*)> calls;
    const char* body;
};

void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name; }

class ContainerWriteTest : public testing::TestWithParam<WriteCase> {};

TEST_P(ContainerWriteTest, WritesTheRecords) {
    const WriteCase& c = GetParam();
    Writing w = writeDocument(c.calls);
    // Whole documents are compared, so a record that strays ahead of the body fails the test as
    // well.
    EXPECT_EQ(toHex(w.document), toHex(documentWithBody(hex(c.body))));
}

INSTANTIATE_TEST_SUITE_P(Containers, ContainerWriteTest,
                         testing::Values(WriteCase{"one_int",
                                                   [](Serializer* s) {
                                                       s->startTag(57);
                                                       s->writeInt(96, 1);
                                                       s->endTag(57);
                                                   },
                                                   "39 02 60 01"},
                                         WriteCase{"empty_writes_nothing",
                                                   [](Serializer* s) {
                                                       s->startTag(57);
                                                       s->endTag(57);
                                                   },
                                                   ""},
                                         WriteCase{"nested_empty_writes_nothing",
                                                   [](Serializer* s) {
                                                       s->startTag(57);
                                                       s->startTag(58);
                                                       // The empty inner container must vanish entirely: a
                                                       // 3A 00 left behind would raise the outer size from
                                                       // 02 to 04.
                                                       s->endTag(58);
                                                       s->writeInt(96, 1);
                                                       s->endTag(57);
                                                   },
                                                   "39 02 60 01"},
                                         WriteCase{"nested",
                                                   [](Serializer* s) {
                                                       s->startTag(57);
                                                       s->startTag(58);
                                                       s->writeInt(96, 1);
                                                       // The inner container has to be complete before the
                                                       // outer size is known: 3A 02 60 01 is 4 bytes, and
                                                       // the 60 02 that follows makes 6.
                                                       s->endTag(58);
                                                       s->writeInt(96, 2);
                                                       s->endTag(57);
                                                   },
                                                   "39 06 3A 02 60 01 60 02"},
                                         WriteCase{"same_tag_nested",
                                                   [](Serializer* s) {
                                                       s->startTag(57);
                                                       s->startTag(57);
                                                       s->writeInt(96, 1);
                                                       // One endTag closes one level, the innermost. If it
                                                       // closed both, the next call would find nothing
                                                       // open.
                                                       s->endTag(57);
                                                       s->endTag(57);
                                                   },
                                                   "39 04 39 02 60 01"},
                                         WriteCase{"shape",
                                                   [](Serializer* s) {
                                                       s->startTag(57);
                                                       // A shape is framed like a container on writing, 38
                                                       // 02, although reading reports no event for it.
                                                       s->startTag(56);
                                                       s->writeInt(96, 1);
                                                       s->endTag(56);
                                                       s->endTag(57);
                                                   },
                                                   "39 04 38 02 60 01"},
                                         WriteCase{"siblings_in_order",
                                                   [](Serializer* s) {
                                                       s->startTag(57);
                                                       s->writeInt(96, 1);
                                                       s->endTag(57);
                                                       s->startTag(58);
                                                       s->writeInt(96, 2);
                                                       s->endTag(58);
                                                   },
                                                   "39 02 60 01 3A 02 60 02"},
                                         WriteCase{"end_tag_of_another_tag_keeps_the_container_open",
                                                   [](Serializer* s) {
                                                       s->startTag(57);
                                                       // No container 58 is open, so this call is ignored
                                                       // and the integer still lands inside 57.
                                                       s->endTag(58);
                                                       s->writeInt(96, 1);
                                                       s->endTag(57);
                                                   },
                                                   "39 02 60 01"}),
                         [](const testing::TestParamInfo<WriteCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(Containers, WritesSizePrefixOfTwoBytes) {
    const Bytes data(125, 0xAB);
    Writing w = writeDocument([&](Serializer* s) {
        s->startTag(57);
        // The record takes 128 bytes: tag, size 7E, marker and 125 data bytes. The container's
        // prefix therefore grows to 80 01, and the payload has to follow it unharmed.
        s->writeBytes(200, data.data(), 125);
        s->endTag(57);
    });
    EXPECT_EQ(toHex(bodyOf(w.document)), toHex(concat({hex("39 80 01 C8 7E 00"), data})));
}

TEST(Containers, FinishedLargeContainerDoesNotKeepItsCopy) {
    // Containers are written in place in the local section: an idle copy of
    // a record per nesting level would make memory grow with the square of
    // the depth, and none is kept, small or large.
    const Bytes big(20000, 0x5A);
    Serializer* s = nullptr;
    // The serializer is created here and not by writeDocument, since its nodes are inspected after
    // the document is finished.
    captureOutput([&] { s = Orvel::Factory::newSerializer(0); });
    writeDocumentOn(s, [&](Serializer* ser) {
        ser->startTag(57);
        // Two inner containers, one with 20000 bytes and one with two, show that the size of the
        // payload makes no difference to what an idle node keeps.
        ser->startTag(58);
        ser->writeBytes(200, big.data(), static_cast<int>(big.size()));
        ser->endTag(58);
        ser->startTag(59);
        ser->writeInt(96, 1);
        ser->endTag(59);
        ser->endTag(57);
    });
    orvel::HandContext* c = contextOf(s);
    // The idle node of the finished inner container, handed out again.
    EXPECT_LT(c->lookup(58, nullptr)->payload.buffer.capacity(), big.size());
    // The small container is held to a stricter check: its node must have no buffer at all. Both
    // lookups come before delSerializer, while the context is still there.
    EXPECT_EQ(c->lookup(59, nullptr)->payload.buffer.capacity(), 0u);
    Orvel::Factory::delSerializer(s);
}

// Framing and stepping of single nodes.
class FramingTest : public NodeTest {};

TEST_F(FramingTest, EmptyPayload) {
    orvel::HandVolatileNode* n = static_cast<orvel::HandVolatileNode*>(context().lookup(57, nullptr));
    // parseOn gets the bytes behind the tag and returns how many it used, here the size prefix
    // alone. Children are left for pullFrom.
    EXPECT_EQ(parseOn(*n, hex("00")), 1);
    EXPECT_EQ(n->state, orvel::START_TAG);
    EXPECT_EQ(n->s_dwSize, 0u);
    // With no child to hand out, pullFrom gives back the container itself, turned to END_TAG. The
    // pull after that moves up to the parent, and lookup was given none, hence nullptr.
    EXPECT_EQ(context().pullFrom(n), n);
    EXPECT_EQ(n->state, orvel::END_TAG);
    EXPECT_EQ(context().pullFrom(n), nullptr);
}

TEST_F(FramingTest, SizeLargerThanTheRest) {
    orvel::HandVolatileNode* n = static_cast<orvel::HandVolatileNode*>(context().lookup(57, nullptr));
    int consumed = -1;
    std::string out = outputOf([&] { consumed = parseOn(*n, hex("05 61 62 63")); });
    // Nothing counts as consumed, although the prefix itself was readable. s_dwSize falls back to
    // 0 while the printed line still names the 5, so a node in ERROR claims no payload.
    EXPECT_EQ(consumed, 0);
    EXPECT_EQ(n->state, orvel::ERROR);
    EXPECT_EQ(n->s_dwSize, 0u);
    EXPECT_EQ(out, "TAG:0x39, s_dwSize:0x5, total:0x3\n");
}

TEST_F(FramingTest, TwoByteSize) {
    orvel::HandVolatileNode* n = static_cast<orvel::HandVolatileNode*>(context().lookup(57, nullptr));
    // 2 bytes of prefix plus 128 of payload. Framing takes the payload as a whole and doesn't
    // depend on what its bytes would mean as children.
    EXPECT_EQ(parseOn(*n, concat({hex("80 01"), Bytes(128, 0x39)})), 130);
    EXPECT_EQ(n->s_dwSize, 128u);
}

TEST_F(FramingTest, ChildrenOneAtATime) {
    orvel::Node* n = context().lookup(57, nullptr);
    // The size 04 covers two records, so 5 bytes are used with the prefix. The third, 60 03, lies
    // outside and must not be pulled.
    ASSERT_EQ(parseOn(*n, hex("04 60 01 60 02 60 03")), 5);
    orvel::Node* first = context().pullFrom(n);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->state, orvel::VALUE);
    EXPECT_EQ(first->value.i, 1);
    // Pulling goes on from the child, not from the container, which works only because the child
    // knows its parent. The first value is checked beforehand, so the test doesn't depend on
    // whether the pull reuses that node for the same tag.
    orvel::Node* second = context().pullFrom(first);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->value.i, 2);
    EXPECT_EQ(context().pullFrom(second), n);
    EXPECT_EQ(n->state, orvel::END_TAG);
}

TEST_F(FramingTest, FlushWritesTagSizeAndPayload) {
    orvel::Node* n = context().lookup(57, nullptr);
    orvel::ByteArray out;
    // flush writes to m_pBuf and takes the payload from the node's own buffer, so the size is
    // known by the time the prefix is written.
    n->m_pBuf = &out;
    n->payload.buffer.appendBytes("\x01\x02\x03", 3);
    n->flush();
    EXPECT_EQ(toHex(bytesOf(out)), "39 03 01 02 03");

    orvel::Node* empty = context().lookup(58, nullptr);
    empty->m_pBuf = &out;
    empty->flush();
    // Still the 5 bytes of the first flush: an empty container adds neither tag nor size.
    EXPECT_EQ(out.size(), 5u);
}

TEST_F(FramingTest, FlushWithoutOutput) {
    orvel::Node* n = context().lookup(57, nullptr);
    n->m_pBuf = nullptr;
    // The payload must not be empty here, as an empty node has nothing to write and couldn't show
    // that the output is missing.
    n->payload.buffer.appendByte(1);
    EXPECT_EQ(outputOf([&] { n->flush(); }), "TAG:0x39, m_pBuf=NULL\n");
    EXPECT_EQ(n->state, orvel::ERROR);
}

// An integer record in a container's place would be read as the
// container's size prefix and swallow what follows: the framework's default
// writes nothing and says so. The counters, whose record is an integer,
// write it.
TEST_F(FramingTest, DefaultWriteIntWritesNothing) {
    orvel::Node* n = context().lookup(57, nullptr);
    orvel::ByteArray out;
    n->m_pBuf = &out;
    EXPECT_EQ(outputOf([&] {
                  // Refused for the node's own tag as well as for a foreign one. Both messages
                  // name the node's tag 0x39, not the tag that was passed.
                  n->writeInt(57, 300);
                  n->writeInt(96, 1);
              }),
              "TAG:0x39, integer refused: the tag's record is no integer\n"
              "TAG:0x39, integer refused: the tag's record is no integer\n");
    EXPECT_EQ(toHex(bytesOf(out)), "");
    EXPECT_EQ(n->state, orvel::ERROR);
    orvel::Node* counter = context().lookup(5, nullptr);
    counter->m_pBuf = &out;
    EXPECT_EQ(outputOf([&] { counter->writeInt(5, 300); }), "");
    // 300 is 2 * 128 + 44: the low seven bits with the continuation bit give 0x2C | 0x80 = AC,
    // then 02.
    EXPECT_EQ(toHex(bytesOf(out)), "05 AC 02");
}

TEST_F(FramingTest, CloseWithOwnTagReleases) {
    orvel::Node* parent = context().lookup(58, nullptr);
    orvel::Node* n = context().lookup(57, parent);
    // Another tag leaves the node open and returns it, even when that tag is the parent's. Only
    // its own tag releases it and leads back to the parent.
    EXPECT_EQ(n->close(58), n);
    EXPECT_EQ(n->close(57), parent);
    // Dirties the released node on purpose, to prove that lookup empties it before handing it out
    // again.
    n->payload.buffer.appendByte(7);
    // Released: the next node of the tag is the same object, emptied.
    orvel::Node* again = context().lookup(57, nullptr);
    EXPECT_EQ(again, n);
    EXPECT_TRUE(again->payload.buffer.empty());
}

TEST_F(FramingTest, ReservedOpIsMinusOne) {
    for (int tag : {57, 56, 72, 96, 112, 200, 54, 2, 3, 48}) {
        orvel::HandNode* n = dynamic_cast<orvel::HandNode*>(context().lookup(tag, nullptr));
        // dynamic_cast gives null for a node that is no HandNode, and the next line would
        // dereference it, so the test has to stop here.
        ASSERT_NE(n, nullptr) << tag;
        EXPECT_EQ(n->reservedOp(), -1) << tag;
    }
}

// Candidates: written out of line into the image staging buffer, with a
// proxy record in their place.
class CandidateTest : public NodeTest {};

TEST_F(CandidateTest, FlushAppendsTheRecordToStagingAndTheProxyToTheOutput) {
    // Ten bytes are already staged, so the proxy must carry a real offset: 7F 0A 05 means offset
    // 10 and length 5, the length of the whole record 48 03 A1 A2 A3 with its tag and size.
    context().imageStaging.appendBytes("0123456789", 10);
    orvel::Node* n = context().lookup(72, nullptr);
    orvel::ByteArray out;
    n->m_pBuf = &out;
    n->payload.buffer.appendBytes("\xA1\xA2\xA3", 3);
    n->flush();
    EXPECT_EQ(toHex(bytesOf(context().imageStaging)), "30 31 32 33 34 35 36 37 38 39 48 03 A1 A2 A3");
    EXPECT_EQ(toHex(bytesOf(out)), "7F 0A 05");
}

TEST_F(CandidateTest, EmptyCandidateWritesNothing) {
    orvel::Node* n = context().lookup(72, nullptr);
    orvel::ByteArray out;
    n->m_pBuf = &out;
    // Both buffers must stay empty: a proxy without a record behind it would point at nothing.
    n->flush();
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(context().imageStaging.empty());
}

TEST(Candidates, WrittenBehindProxiesAndReadBackThroughThem) {
    const uint8_t five[] = {'a', 'b', 'c', 'd', 'e'};
    Writing w = writeDocument([&](Serializer* s) {
        s->startTag(57);
        s->startTag(72);
        s->writeBytes(200, five, 5);  // candidate record of 10 bytes at offset 0
        s->endTag(72);
        s->startTag(72);
        s->writeInt(96, 200);  // payload of 3 bytes, at offset 10
        s->endTag(72);
        s->endTag(57);
    });
    // The container holds just two proxies of 3 bytes each: offset 0 with length 10, then offset
    // 10 with length 5. The second offset is the first record's length, since the pool is filled
    // without gaps.
    EXPECT_EQ(toHex(bodyOf(w.document)), "39 06 7F 00 0A 7F 0A 05");
    EXPECT_EQ(toHex(w.imagePool), "48 08 C8 06 00 61 62 63 64 65 48 03 60 C8 01");
    Reading r = readDocument(w.document, w.imagePool);
    // The reader follows each proxy and reports the candidate as if it stood in the container. The
    // proxies themselves give no event.
    EXPECT_EQ(r.trace, "3:85 3:57 3:72 5:200=b5 4:72 3:72 5:96=200 4:72 4:57 2:85");
    ASSERT_EQ(r.events.size(), 10u);
    EXPECT_EQ(toHex(r.events[3].bytes), "61 62 63 64 65");
}

TEST(Candidates, NestedCandidates) {
    Writing w = writeDocument([](Serializer* s) {
        s->startTag(57);
        s->startTag(72);
        s->startTag(72);
        s->writeInt(96, 1);
        s->endTag(72);
        s->endTag(72);
        s->endTag(57);
    });
    // The inner candidate is finished first and so comes first in the pool, 4 bytes at offset 0.
    // The outer one follows at offset 4 and is 5 bytes long, as its payload is only the proxy 7F
    // 00 04.
    EXPECT_EQ(toHex(bodyOf(w.document)), "39 03 7F 04 05");
    EXPECT_EQ(toHex(w.imagePool), "48 02 60 01 48 03 7F 00 04");
    EXPECT_EQ(readDocument(w.document, w.imagePool).trace, "3:85 3:57 3:72 3:72 5:96=1 4:72 4:72 4:57 2:85");
}

TEST(Candidates, TopLevelCandidateLeavesOnlyItsProxy) {
    Writing w = writeDocument([](Serializer* s) {
        s->startTag(72);
        s->writeInt(96, 1);
        s->endTag(72);
        // A byte array of length 0 is still written, as C8 01 00 with the marker alone. It gives
        // the reader something to report behind the silent proxy.
        s->writeBytes(200, nullptr, 0);
    });
    EXPECT_EQ(toHex(bodyOf(w.document)), "7F 00 04 C8 01 00");
    EXPECT_EQ(toHex(w.imagePool), "48 02 60 01");
    // A proxy at the top level reports nothing.
    EXPECT_EQ(readDocument(w.document, w.imagePool).trace, "3:85 5:200=b0 2:85");
}

TEST(Candidates, DrawAttributesLandInTheCandidatesOwnPayload) {
    Writing w = writeDocument([](Serializer* s) {
        s->startTag(57);
        s->startTag(72);
        s->writeInt(96, 1);
        s->writeInt(82, 5);
        s->writeFloat(81, 1.5f);
        s->endTag(72);
        s->writeInt(96, 2);
        s->endTag(57);
    });
    // The size 04 covers 60 01 and 30 00, a record of tag 48 that stands in for both attributes.
    // On reading, 82 and 81 come back out of it inside the candidate.
    EXPECT_EQ(toHex(w.imagePool), "48 04 60 01 30 00");
    // The outer payload is 5 bytes, a proxy and 60 02. No tag 48 record stands in front of 60 02,
    // so the candidate's attributes don't spread to the container around it.
    EXPECT_EQ(toHex(w.document), "00 11 03 08 05 00 00 00 80 01 00 03 39 05 7F 00 06 60 02");
    Reading r = readDocument(w.document, w.imagePool);
    EXPECT_EQ(r.trace, "3:85 3:57 3:72 5:96=1 5:82=5 5:81=f1.5 4:72 5:96=2 4:57 2:85");
}

TEST(Candidates, EachDocumentStartsItsOwnImagePool) {
    Serializer* s = nullptr;
    captureOutput([&] { s = Orvel::Factory::newSerializer(0); });
    auto oneCandidate = [](Serializer* ser) {
        ser->startTag(57);
        ser->startTag(72);
        ser->writeInt(96, 3);
        ser->endTag(72);
        ser->endTag(57);
    };
    Writing first = writeDocumentOn(s, oneCandidate);
    Writing second = writeDocumentOn(s, oneCandidate);
    // The proxy has to start at offset 0 again. Had the first document's 4 bytes stayed in the
    // pool, the second proxy would say 04 and the documents would differ.
    EXPECT_EQ(toHex(second.document), toHex(first.document));
    EXPECT_EQ(toHex(second.imagePool), "48 02 60 03");
    EXPECT_EQ(readDocument(second.document, second.imagePool).trace, "3:85 3:57 3:72 5:96=3 4:72 4:57 2:85");
    Orvel::Factory::delSerializer(s);
}

}  // namespace
}  // namespace orvel_test
