// Proxy records (tag 127): candidate containers kept in the image pool and
// read back where their proxy stands, the bounds of the referenced record,
// and proxies that lead back into each other or re-read the same records.
#include <gtest/gtest.h>

#include "sources/source_fixtures.h"

namespace {

using orvel_test::Bytes;
using orvel_test::hex;
using orvel_test::toHex;
using orvel_test::varint;
using source_test::OpenRead;
using stroke_test::concat;
using stroke_test::document;
using stroke_test::ExactBytes;
using stroke_test::quietContext;

// An image pool of `size` bytes with `record` at `at` (the rest zero).
Bytes poolWith(size_t size, size_t at, const Bytes& record) {
    Bytes pool(size, 0);
    std::copy(record.begin(), record.end(), pool.begin() + static_cast<std::ptrdiff_t>(at));
    return pool;
}

Bytes proxy(uint32_t offset, uint32_t length) {
    return concat(concat(hex("7F"), varint(offset)), varint(length));
}

// A framed record: tag, varint size, payload.
Bytes framed(uint8_t tag, const Bytes& payload) {
    return concat(concat(Bytes{tag}, varint(static_cast<uint32_t>(payload.size()))), payload);
}

int count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST(SourceProxy, ReadsTheCandidateFromTheImagePool) {
    Bytes pool = poolWith(14, 10, hex("48 02 60 01"));
    OpenRead read(document(hex("39 03 7F 0A 04")), pool, {});
    EXPECT_EQ(read.trace(), "3:85 3:57 3:72 5:96=1 4:72 4:57 2:85");
    EXPECT_EQ(read.output().find("Proxy"), std::string::npos);

    // The proxy's parse takes its two varints.
    auto context = quietContext();
    context->imagePool.borrow(pool.data(), 14);
    orvel::Node* node = context->lookup(127, nullptr);
    ASSERT_NE(node, nullptr);
    std::unique_ptr<ExactBytes> keep;
    stroke_test::NodeParse r = stroke_test::parseNode(*node, hex("0A 04 60 01"), keep);
    EXPECT_EQ(r.consumed, 2);
    EXPECT_EQ(node->state, orvel::NONE);
}

TEST(SourceProxy, ReferencedRecordsOutsideThePoolAreErrors) {
    struct Case {
        const char* name;
        Bytes pool;
        Bytes body;
        const char* trace;
        const char* line;
    };
    const Bytes candidate = hex("48 02 60 01");
    const Case cases[] = {
        {"pool two bytes short", poolWith(12, 8, candidate), hex("39 03 7F 0A 04"), "3:85 3:57 6:127",
         "ProxyLatency size:4, offset:0xa\n"},
        {"no pool", {}, hex("39 03 7F 00 04"), "3:85 3:57 6:127", "ProxyLatency size:4, offset:0x0\n"},
        {"length 0", poolWith(14, 10, candidate), hex("39 03 7F 0A 00"), "3:85 3:57 6:127",
         "ProxyLatency size:0, offset:0xa\n"},
        {"length 0 at the pool's end", poolWith(14, 10, candidate), hex("39 03 7F 0E 00"), "3:85 3:57 6:127",
         "ProxyLatency size:0, offset:0xe\n"},
        {"offset and length wrapping", poolWith(14, 10, candidate), hex("39 07 7F FF FF FF FF 0F 02"),
         "3:85 3:57 6:127", "ProxyLatency size:2, offset:0xffffffff\n"},
        {"referenced record cut short", poolWith(14, 10, candidate), hex("39 03 7F 0A 03"), "3:85 3:57 6:72",
         "TAG:0x48, s_dwSize:0x2, total:0x1\nProxyLatency next error\n"},
        {"referenced size prefix too large", poolWith(4, 0, hex("48 05 60 01")), hex("39 03 7F 00 04"),
         "3:85 3:57 6:72", "TAG:0x48, s_dwSize:0x5, total:0x2\nProxyLatency next error\n"},
        {"referenced tag without node", poolWith(4, 0, hex("00 02 60 01")), hex("39 03 7F 00 04"),
         "3:85 3:57 6:127", "ProxyLatency next error\n"},
        {"length cut off", poolWith(14, 10, candidate), hex("39 02 7F 0A"), "3:85 3:57 6:127", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenRead read(document(c.body), c.pool, {});
        EXPECT_EQ(read.trace(), c.trace);
        EXPECT_NE(read.output().find(c.line), std::string::npos) << read.output();
    }
}

TEST(SourceProxy, AtTheTopLevelTheProxyIsPassedOver) {
    // The referenced record is not read: a pool that would fail its read
    // gives no error either.
    OpenRead read(document(hex("7F 0A 04 60 02")), poolWith(14, 10, hex("48 09 60 01")), {});
    EXPECT_EQ(read.trace(), "3:85 5:96=2 2:85");
    EXPECT_EQ(read.output().find("TAG:"), std::string::npos);
}

TEST(SourceProxy, ACandidateThatProxiesToItselfEndsInALoopError) {
    struct Case {
        const char* name;
        Bytes pool;
        Bytes body;
    };
    // A at 0 holds a proxy to itself; B at 5 and C at 10 hold proxies to each other.
    const Bytes pool = concat(concat(hex("48 03 7F 00 05"), hex("48 03 7F 0A 05")), hex("48 03 7F 05 05"));
    const Case cases[] = {
        {"directly", pool, hex("39 03 7F 00 05")},
        {"through another", pool, hex("39 03 7F 05 05")},
        {"directly, first in a candidate", pool, hex("39 05 48 03 7F 00 05")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenRead read(document(c.body), c.pool, {});
        std::vector<orvel_test::Event> events = read.walk();
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.back().event, Orvel::ERROR);
        EXPECT_NE(read.output().find("ProxyLatency loop error\n"), std::string::npos);
    }
}

TEST(SourceProxy, AChainOfAHundredProxiesIsReadAndOneMoreIsALoop) {
    // With a large pool the byte budget is far away, so the chain's length
    // is what stops the self-reference: a hundred candidates are entered.
    Bytes pool = poolWith(200000, 0, hex("48 03 7F 00 05"));
    OpenRead read(document(hex("39 03 7F 00 05")), pool, {});
    std::string trace = read.trace();
    EXPECT_EQ(count(trace, "3:72"), 100);
    EXPECT_EQ(trace.substr(trace.size() - 6), " 6:127");
    EXPECT_EQ(count(read.output(), "ProxyLatency loop error\n"), 1);
}

// Writes `depth` candidates nested in one another inside a container 57,
// the innermost holding the integer 7.
stroke_test::Written nestedCandidates(int depth) {
    return stroke_test::writeDocument([&](Serializer* s) {
        s->startTag(57);
        for (int i = 0; i < depth; ++i) s->startTag(72);
        s->writeInt(96, 7);
        for (int i = 0; i < depth; ++i) s->endTag(72);
        s->endTag(57);
    });
}

TEST(SourceProxy, NestedCandidatesReadBackUpToTheChainLimit) {
    for (int depth : {1, 2, 100}) {
        SCOPED_TRACE(depth);
        stroke_test::Written w = nestedCandidates(depth);
        OpenRead read(w.doc, w.image, {});
        std::string trace = read.trace();
        EXPECT_EQ(count(trace, "3:72"), depth);
        EXPECT_EQ(count(trace, "4:72"), depth);
        EXPECT_NE(trace.find("5:96=7"), std::string::npos);
        EXPECT_EQ(trace.substr(trace.size() - 10), " 4:57 2:85");
    }
    stroke_test::Written w = nestedCandidates(101);
    OpenRead read(w.doc, w.image, {});
    std::string trace = read.trace();
    EXPECT_EQ(count(trace, "3:72"), 100);
    EXPECT_EQ(trace.substr(trace.size() - 6), " 6:127");
    EXPECT_NE(read.output().find("ProxyLatency loop error\n"), std::string::npos);
}

TEST(SourceProxy, ProxiesThatReReadTheSameRecordsEndInALoopError) {
    // Level 0 is a candidate holding one integer; each next level holds four
    // proxies to the level below. Read in full, 30 levels would hand over
    // 4^30 records; the walk must end long before.
    const int kLevels = 30;
    const int kFanOut = 4;
    Bytes pool;
    uint32_t below = 0;
    uint32_t belowLength = 0;
    for (int level = 0; level < kLevels; ++level) {
        Bytes payload;
        if (level == 0) {
            payload = hex("60 01");
        } else {
            for (int k = 0; k < kFanOut; ++k) payload = concat(payload, proxy(below, belowLength));
        }
        Bytes record = framed(72, payload);
        below = static_cast<uint32_t>(pool.size());
        belowLength = static_cast<uint32_t>(record.size());
        pool = concat(pool, record);
    }
    Bytes body = framed(57, proxy(below, belowLength));
    OpenRead read(document(body), pool, {});
    std::vector<orvel_test::Event> events = read.walk();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().event, Orvel::ERROR);
    EXPECT_NE(read.output().find("ProxyLatency loop error\n"), std::string::npos);
    // The handed-over bytes stay within a small multiple of the bytes given.
    EXPECT_LT(events.size(), 20 * (pool.size() + body.size()));
}

TEST(SourceProxy, ManyDistinctProxiesOfALegitimateDocumentAreAllRead) {
    // A thousand candidates side by side: each is handed over once.
    stroke_test::Written w = stroke_test::writeDocument([&](Serializer* s) {
        s->startTag(57);
        for (int i = 0; i < 1000; ++i) {
            s->startTag(72);
            s->writeInt(96, i % 100);
            s->endTag(72);
        }
        s->endTag(57);
    });
    OpenRead read(w.doc, w.image, {});
    std::string trace = read.trace();
    EXPECT_EQ(count(trace, "3:72"), 1000);
    EXPECT_EQ(read.output().find("Proxy"), std::string::npos);
    EXPECT_EQ(trace.substr(trace.size() - 10), " 4:57 2:85");
}

TEST(SourceProxy, CandidateWritesARecordInThePoolAndAProxyInItsPlace) {
    const uint8_t image[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    stroke_test::Written w = stroke_test::writeDocument([&](Serializer* s) {
        s->writeBytes(69, image, 10);
        s->startTag(57);
        s->startTag(72);
        s->writeInt(96, 1);
        s->endTag(72);
        s->endTag(57);
    });
    EXPECT_EQ(toHex(w.image), "01 02 03 04 05 06 07 08 09 0A 48 02 60 01");
    EXPECT_EQ(toHex(w.doc), "00 0E 44 04 00 00 00 00 45 00 0A 39 03 7F 0A 04");
    OpenRead read(w.doc, w.image, {});
    EXPECT_EQ(read.trace(), "3:85 3:69 5:77=b10 4:69 3:57 3:72 5:96=1 4:72 4:57 2:85");
}

}  // namespace
