// Created nodes of a walk that stops before its document does come back to
// the context: a parser's reset, setInput or destruction, and a serializer's
// startDocument or destruction, hand back what was open.
#include <gtest/gtest.h>

#include <memory>

#include "context/quiet_context.h"
#include "parser/hand_pull_parser.h"
#include "serializer/hand_serializer.h"

namespace orvel {
namespace {

using orvel_test::Bytes;
using orvel_test::captureOutput;
using orvel_test::hex;

// 57 { 58 { 96 = 300 } }
const char* const kNested = "00 07 39 05 3A 03 60 AC 02";

struct Parser {
    Parser() {
        captureOutput([&] { p.reset(new HandPullParser(0)); });
    }
    ~Parser() {
        captureOutput([&] { p.reset(); });
    }
    HandContext& ctx() { return *p->context(); }
    void input(const Bytes& doc) {
        captureOutput([&] { p->setInput(doc.data(), static_cast<int>(doc.size()), true); });
    }
    int next() {
        int e = 0;
        captureOutput([&] { e = p->next(); });
        return e;
    }
    std::unique_ptr<HandPullParser> p;
};

// Makes one idle node of each of two tags, so that a walk reuses exactly these.
struct TwoIdle {
    TwoIdle(HandContext& ctx, int tagA, int tagB)
        : a(ctx.lookup(tagA, nullptr)), b(ctx.lookup(tagB, nullptr)) {
        ctx.release(a);
        ctx.release(b);
    }
    Node* a;
    Node* b;
};

// Walks the nested document to the start of its inner container.
void walkToInner(Parser& parser) {
    parser.input(hex(kNested));
    ASSERT_EQ(parser.next(), START_TAG);  // root
    ASSERT_EQ(parser.next(), START_TAG);  // 57
    ASSERT_EQ(parser.next(), START_TAG);  // 58
    ASSERT_EQ(parser.p->getTag(), 58);
}

enum class Abandon { kReset, kSetInput };

TEST(AbandonedWalk, ParserHandsBackTheOpenContainers) {
    for (Abandon how : {Abandon::kReset, Abandon::kSetInput}) {
        SCOPED_TRACE(static_cast<int>(how));
        Parser parser;
        TwoIdle idle(parser.ctx(), 57, 58);
        walkToInner(parser);
        EXPECT_FALSE(idle.a->idle);
        EXPECT_FALSE(idle.b->idle);
        if (how == Abandon::kReset) {
            captureOutput([&] { parser.p->reset(); });
        } else {
            parser.input(hex("00 00"));
        }
        EXPECT_TRUE(idle.a->idle);
        EXPECT_TRUE(idle.b->idle);
        EXPECT_EQ(parser.ctx().lookup(58, nullptr), idle.b);
        EXPECT_EQ(parser.ctx().lookup(57, nullptr), idle.a);
    }
}

TEST(AbandonedWalk, AWalkAfterAnAbandonedOneReusesItsNodes) {
    Parser parser;
    TwoIdle idle(parser.ctx(), 57, 58);
    walkToInner(parser);
    walkToInner(parser);
    EXPECT_EQ(parser.next(), VALUE);
    EXPECT_EQ(parser.p->getInt(), 300);
    EXPECT_EQ(parser.next(), END_TAG);
    EXPECT_EQ(parser.next(), END_TAG);
    EXPECT_EQ(parser.p->getTag(), 57);
    EXPECT_EQ(parser.next(), END_DOCUMENT);
    // Finished: both are idle again, the walk made no node of its own.
    EXPECT_TRUE(idle.a->idle);
    EXPECT_TRUE(idle.b->idle);
    EXPECT_EQ(parser.ctx().lookup(57, nullptr), idle.a);
    EXPECT_EQ(parser.ctx().lookup(58, nullptr), idle.b);
}

TEST(AbandonedWalk, ParserDestroyedMidWalkOnASharedContextLeavesItsNodesIdle) {
    Parser keeper;
    TwoIdle idle(keeper.ctx(), 57, 58);
    {
        Parser walker;
        captureOutput([&] { walker.p.reset(new HandPullParser(keeper.p->getContext())); });
        walkToInner(walker);
    }
    EXPECT_TRUE(idle.a->idle);
    EXPECT_TRUE(idle.b->idle);
    EXPECT_EQ(keeper.ctx().lookup(58, nullptr), idle.b);
}

TEST(AbandonedWalk, TopLevelNodePassedOverIsHandedBack) {
    // A top-level shape reports nothing; an integer follows it.
    Parser parser;
    Node* shape = parser.ctx().lookup(56, nullptr);
    parser.ctx().release(shape);
    parser.input(hex("00 06 38 02 60 01 60 02"));
    ASSERT_EQ(parser.next(), START_TAG);
    ASSERT_EQ(parser.next(), VALUE);
    EXPECT_EQ(parser.p->getInt(), 2);
    EXPECT_TRUE(shape->idle);
    EXPECT_EQ(parser.ctx().lookup(56, nullptr), shape);
}

TEST(AbandonedWalk, SerializerHandsBackTagsLeftOpen) {
    std::unique_ptr<HandSerializer> s;
    captureOutput([&] { s.reset(new HandSerializer(0)); });
    HandContext& ctx = *contextFromHandle(s->getContext());
    TwoIdle idle(ctx, 57, 58);
    s->startDocument();
    s->startTag(57);
    s->startTag(58);
    EXPECT_FALSE(idle.a->idle);
    EXPECT_FALSE(idle.b->idle);
    s->startDocument();
    EXPECT_TRUE(idle.a->idle);
    EXPECT_TRUE(idle.b->idle);
    // Opened again and left open when the serializer goes: LeakSanitizer and
    // AddressSanitizer watch the context free them.
    s->startTag(57);
    s->startTag(58);
    s->writeInt(96, 1);
    captureOutput([&] { s.reset(); });
}

TEST(AbandonedWalk, SerializerWithDrawAttributesOpenInsideEachOther) {
    // The draw-attribute index serves tags 48 and 79 to 82: opened again under
    // itself it stays one level, so handing back the open tags ends.
    std::unique_ptr<HandSerializer> s;
    captureOutput([&] { s.reset(new HandSerializer(0)); });
    HandContext& ctx = *contextFromHandle(s->getContext());
    TwoIdle idle(ctx, 57, 58);
    s->startDocument();
    s->startTag(57);
    s->startTag(80);
    s->startTag(81);
    EXPECT_NE(ctx.drawAttribIndex.parent, &ctx.drawAttribIndex);
    s->startDocument();
    EXPECT_TRUE(idle.a->idle);
    s->startTag(57);
    s->startTag(82);
    s->startTag(79);
    captureOutput([&] { s.reset(); });
}

TEST(AbandonedWalk, ParserDestroyedMidWalkFreesEverything) {
    // Nodes of every created kind left open at destruction.
    Parser parser;
    parser.input(hex("00 0A 39 08 3A 06 3B 04 3C 02 60 01"));
    for (int i = 0; i < 5; ++i) ASSERT_EQ(parser.next(), START_TAG) << i;
    EXPECT_EQ(parser.p->getTag(), 60);
}

}  // namespace
}  // namespace orvel
