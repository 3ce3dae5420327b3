// Many documents parsed one after another on one context: once the context
// has seen each kind of document, its memory stays flat (no block is
// allocated that is not freed again, whatever the number of documents).
// Written one after another on one serializer, with a reset between them,
// they allocate nothing at all once each kind has been written; nor do
// serializers taking turns on a context whose parser reads each document.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Orvel.h"
#include "alloc/counting_new.h"
#include "alloc/every_kind.h"
#include "support/quiet_stdout.h"

namespace {

using alloc_test::Written;

// The number of documents; ORVEL_FLATNESS_DOCUMENTS makes it smaller where
// the suite runs slowly (under valgrind).
int documentCount() {
    const char* v = std::getenv("ORVEL_FLATNESS_DOCUMENTS");
    int n = v != nullptr ? std::atoi(v) : 0;
    return n > 0 ? n : 100000;
}

const float kPoints[] = {1.0f, 2.0f, 3.5f, 0.25f, 100.0f, 200.5f, 7.0f, 8.0f};
const float kPressure[] = {0.25f, 0.5f, 1.0f, 0.75f};

// Documents of different shapes and sizes.
std::vector<Written> documents() {
    std::vector<Written> out;
    Serializer* s = Orvel::Factory::newSerializer(0);
    alloc_test::writeEveryKind(s);
    out.push_back(alloc_test::writtenBy(s));
    s->reset();
    s->startDocument();
    for (int k = 0; k < 50; ++k) {
        PathData track = {kPoints, 2 + 2 * (k % 4), kPressure, 1 + k % 4, nullptr, 0, 0};
        s->startTag(57);
        Orvel::writePathData(s, Orvel::TAG_TRACK, &track);
        s->writeInt(82, k % 3);
        s->endTag(57);
    }
    s->endDocument();
    out.push_back(alloc_test::writtenBy(s));
    s->reset();
    s->startDocument();
    for (int k = 0; k < 200; ++k) s->startTag(10 + k % 30);
    s->writeBytes(200, "deep", 4);
    for (int k = 199; k >= 0; --k) s->endTag(10 + k % 30);
    s->endDocument();
    out.push_back(alloc_test::writtenBy(s));
    Orvel::Factory::delSerializer(s);
    return out;
}

TEST(MemoryFlatness, DocumentsParsedOnOneContextKeepItsMemoryFlat) {
    orvel_test::QuietStdout quiet;
    std::vector<Written> docs = documents();
    PullParser* p = Orvel::Factory::newPullParser(0);
    std::vector<int64_t> digests;
    for (const Written& w : docs) digests.push_back(alloc_test::readAll(p, w));
    for (int64_t d : digests) ASSERT_NE(d, -1);
    // A second round, so that every kind of document has been seen in every order.
    for (const Written& w : docs) alloc_test::readAll(p, w);

    int64_t live = alloc_test::liveBlocks();
    int64_t allocations = alloc_test::allocations();
    int n = documentCount();
    int wrong = 0;
    int64_t maxLive = live;
    for (int i = 0; i < n; ++i) {
        size_t k = static_cast<size_t>(i) % docs.size();
        if (alloc_test::readAll(p, docs[k]) != digests[k]) ++wrong;
        if (alloc_test::liveBlocks() > maxLive) maxLive = alloc_test::liveBlocks();
    }
    int64_t spent = alloc_test::allocations() - allocations;
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(alloc_test::liveBlocks(), live) << "live blocks grew over " << n << " documents";
    EXPECT_EQ(maxLive, live) << "a document allocated blocks that stayed until later";
    RecordProperty("documents", n);
    RecordProperty("allocations", static_cast<int>(spent));
    Orvel::Factory::delPullParser(p);
}

// A document with `distinct` draw attributes and transforms, each in its
// own container (tables of different sizes grow their indexes differently).
void writeTables(Serializer* s, int distinct) {
    s->startDocument();
    for (int k = 0; k < distinct; ++k) {
        const float matrix[9] = {1, 0, static_cast<float>(k), 0, 1, 0, 0, 0, 1};
        s->startTag(57);
        s->writeInt(82, k);
        s->writeBytes(49, matrix, sizeof matrix);
        s->endTag(57);
    }
    s->endDocument();
}

TEST(MemoryFlatness, DocumentsWrittenOnOneSerializerAllocateNothingOnceWarm) {
    orvel_test::QuietStdout quiet;
    Serializer* s = Orvel::Factory::newSerializer(0);
    const int sizes[] = {3, 12, 17, 40, 100, 7, 1000, 9};
    auto writeRound = [&] {
        for (int distinct : sizes) {
            s->reset();
            writeTables(s, distinct);
        }
        s->reset();
        alloc_test::writeEveryKind(s);
    };
    // Two rounds: every buffer reaches the size its largest document needs.
    writeRound();
    writeRound();
    int64_t allocations = alloc_test::allocations();
    for (int round = 0; round < 20; ++round) writeRound();
    EXPECT_EQ(alloc_test::allocations() - allocations, 0);
    Orvel::Factory::delSerializer(s);
}

}  // namespace

// Documents written on one context by one serializer or two in turn, without a
// reset (so each keeps its last document valid while writing the next) or
// with one, each read back on the same context through the pointer the
// serializer hands out, lent or copied: every walk reads its document to
// the end, and nothing is allocated once warm.
struct ReadBackCase {
    bool reset;
    bool copy;
    int serializers;
};

void writeAndReadBack(const ReadBackCase& c) {
    Serializer* first = Orvel::Factory::newSerializer(0);
    Serializer* second = Orvel::Factory::newSerializer(first->getContext());
    PullParser* p = Orvel::Factory::newPullParser(first->getContext());
    std::vector<Serializer*> writers = {first};
    if (c.serializers == 2) writers.push_back(second);
    int incomplete = 0;
    auto writeRound = [&] {
        for (int distinct : {12, 40, 3}) {
            for (Serializer* s : writers) {
                if (c.reset) s->reset();
                writeTables(s, distinct);
                p->setInput(s->getData(), s->getDataSize(), c.copy);
                int event = Orvel::START_DOCUMENT;
                for (int k = 0; k < 100000 && event != Orvel::END_DOCUMENT && event != Orvel::ERROR; ++k) {
                    event = p->next();
                }
                if (event != Orvel::END_DOCUMENT) ++incomplete;
            }
        }
    };
    writeRound();
    writeRound();
    int64_t allocations = alloc_test::allocations();
    for (int round = 0; round < 10; ++round) writeRound();
    EXPECT_EQ(alloc_test::allocations() - allocations, 0);
    EXPECT_EQ(incomplete, 0);
    Orvel::Factory::delPullParser(p);
    Orvel::Factory::delSerializer(second);
    Orvel::Factory::delSerializer(first);
}

TEST(MemoryFlatness, DocumentsWrittenAndReadBackOnOneContextAllocateNothingOnceWarm) {
    orvel_test::QuietStdout quiet;
    for (bool reset : {false, true}) {
        for (bool copy : {false, true}) {
            for (int serializers : {1, 2}) {
                SCOPED_TRACE(std::string(reset ? "reset, " : "no reset, ") + (copy ? "copied, " : "lent, ") +
                             std::to_string(serializers) + " serializers");
                writeAndReadBack({reset, copy, serializers});
            }
        }
    }
}
