// Deeply nested containers: documents of up to a million levels built as
// bytes, and deep nesting written by the serializer. Reading never exhausts
// the stack: it reads to the end or stops with the nesting error.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "nodes/record_fixtures.h"

namespace orvel_test {
namespace {

using testing::HasSubstr;

void appendVarint(Bytes& out, uint32_t v) {
    while (v >= 0x80) {
        out.push_back(static_cast<uint8_t>(v | 0x80));
        v >>= 7;
    }
    out.push_back(static_cast<uint8_t>(v));
}

uint32_t varintLength(uint32_t v) {
    uint32_t n = 1;
    for (; v >= 0x80; v >>= 7) ++n;
    return n;
}

// `levels` containers of tag `tag`, each the only child of the one around
// it, the innermost holding `leaf`.
Bytes nested(int tag, int levels, const Bytes& leaf) {
    std::vector<uint32_t> payload(static_cast<size_t>(levels));
    uint32_t inner = static_cast<uint32_t>(leaf.size());
    for (int i = levels - 1; i >= 0; --i) {
        payload[static_cast<size_t>(i)] = inner;
        inner = 1 + varintLength(inner) + inner;
    }
    Bytes out;
    out.reserve(inner);
    for (int i = 0; i < levels; ++i) {
        out.push_back(static_cast<uint8_t>(tag));
        appendVarint(out, payload[static_cast<size_t>(i)]);
    }
    out.insert(out.end(), leaf.begin(), leaf.end());
    return out;
}

// The events of a walk in run-length form: "3:57x4 5:96 4:57x4 2:85".
struct Walk {
    std::string runs;
    std::string output;
};

Walk walkRuns(const Bytes& document, int maxEvents = 5000000) {
    Walk w;
    ExactBytes doc(document);
    w.output = captureOutput([&] {
        PullParser* p = Orvel::Factory::newPullParser(0);
        p->setInput(doc.data(), doc.size(), false);
        int lastEvent = -1;
        int lastTag = -1;
        long run = 0;
        auto emit = [&] {
            if (run == 0) return;
            if (!w.runs.empty()) w.runs += ' ';
            w.runs += std::to_string(lastEvent);
            w.runs += ':';
            w.runs += std::to_string(lastTag);
            if (run > 1) {
                w.runs += 'x';
                w.runs += std::to_string(run);
            }
        };
        for (int i = 0; i < maxEvents; ++i) {
            int e = p->next();
            int tag = p->getTag();
            if (e != lastEvent || tag != lastTag) {
                emit();
                lastEvent = e;
                lastTag = tag;
                run = 0;
            }
            ++run;
            if (e == Orvel::END_DOCUMENT || e == Orvel::ERROR) break;
        }
        emit();
        Orvel::Factory::delPullParser(p);
    });
    return w;
}

TEST(DeepNesting, MillionShapesInsideAContainerStopAtTheNestingBound) {
    Bytes inner = nested(56, 1000000, hex("60 01"));
    Bytes body = concat({{0x39}, varint(static_cast<uint32_t>(inner.size())), inner});
    Walk w = walkRuns(documentWithBody(body));
    EXPECT_EQ(w.runs, "3:85 3:57 6:56");
    EXPECT_THAT(w.output, HasSubstr("TAG:0x38, nesting too deep\n"));
}

TEST(DeepNesting, MillionTrunksStopAtTheNestingBound) {
    Walk w = walkRuns(documentWithBody(nested(57, 1000000, hex("60 01"))));
    EXPECT_EQ(w.runs, "3:85 3:57x100001 6:57");
    EXPECT_THAT(w.output, HasSubstr("TAG:0x39, nesting too deep\n"));
}

TEST(DeepNesting, MillionShapesAtTheTopLevelAreSkipped) {
    Walk w = walkRuns(documentWithBody(concat({nested(56, 1000000, hex("60 01")), hex("60 02")})));
    EXPECT_EQ(w.runs, "3:85 5:96 2:85");
}

TEST(DeepNesting, DeepestAllowedNestingReadsToTheEnd) {
    // The innermost of 100001 levels sits at the bound and has no child.
    Walk empty = walkRuns(documentWithBody(nested(57, 100001, {})));
    EXPECT_EQ(empty.runs, "3:85 3:57x100001 4:57x100001 2:85");
    // With a child it goes one level too deep.
    Walk full = walkRuns(documentWithBody(nested(57, 100001, hex("60 01"))));
    EXPECT_EQ(full.runs, "3:85 3:57x100001 6:57");
    // One level less holds the child.
    Walk fits = walkRuns(documentWithBody(nested(57, 100000, hex("60 01"))));
    EXPECT_EQ(fits.runs, "3:85 3:57x100000 5:96 4:57x100000 2:85");
}

TEST(DeepNesting, CutOffInnermostSizeDoesNotReadPastTheDocument) {
    Bytes body = nested(57, 200000, hex("60 01"));
    body.resize(body.size() - 3);  // the innermost container's size and child are gone
    // The size prefixes now promise more than there is: the outermost fails.
    Walk w = walkRuns(concat({{0x00}, varint(static_cast<uint32_t>(body.size())), body}));
    EXPECT_EQ(w.runs, "3:85 6:57");
}

TEST(DeepNesting, SerializerWrittenNestingReadsBackInOrder) {
    const int levels = 50000;
    Writing written = writeDocument([&](Serializer* s) {
        for (int i = 0; i < levels; ++i) s->startTag(57 + i % 3);
        s->writeInt(96, 7);
        for (int i = levels - 1; i >= 0; --i) s->endTag(57 + i % 3);
    });
    ExactBytes doc(written.document);
    std::string output = captureOutput([&] {
        PullParser* p = Orvel::Factory::newPullParser(0);
        p->setInput(doc.data(), doc.size(), false);
        ASSERT_EQ(p->next(), Orvel::START_TAG);
        for (int i = 0; i < levels; ++i) {
            ASSERT_EQ(p->next(), Orvel::START_TAG) << i;
            ASSERT_EQ(p->getTag(), 57 + i % 3) << i;
        }
        ASSERT_EQ(p->next(), Orvel::VALUE);
        EXPECT_EQ(p->getInt(), 7);
        for (int i = levels - 1; i >= 0; --i) {
            ASSERT_EQ(p->next(), Orvel::END_TAG) << i;
            ASSERT_EQ(p->getTag(), 57 + i % 3) << i;
        }
        EXPECT_EQ(p->next(), Orvel::END_DOCUMENT);
        Orvel::Factory::delPullParser(p);
    });
}

}  // namespace
}  // namespace orvel_test
