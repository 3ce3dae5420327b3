// The context's reference count: one per parser and serializer holding it,
// the context destroyed with its last holder, whatever their order.
#include <gtest/gtest.h>

#include <string>

#include "Orvel.h"
#include "context/hand_context.h"
#include "support/test_support.h"

namespace orvel {
namespace {

using orvel_test::captureOutput;

HandContext* contextOf(PullParser* p) { return contextFromHandle(p->getContext()); }
HandContext* contextOf(Serializer* s) { return contextFromHandle(s->getContext()); }

PullParser* newParser(long handle) {
    PullParser* p = nullptr;
    captureOutput([&] { p = Orvel::Factory::newPullParser(handle); });
    return p;
}
Serializer* newSerializer(long handle) {
    Serializer* s = nullptr;
    captureOutput([&] { s = Orvel::Factory::newSerializer(handle); });
    return s;
}
void del(PullParser* p) {
    captureOutput([&] { Orvel::Factory::delPullParser(p); });
}
void del(Serializer* s) { Orvel::Factory::delSerializer(s); }

TEST(ContextRefCount, EachHolderTakesOneReferenceAndGivesItBack) {
    PullParser* a = newParser(0);
    HandContext* ctx = contextOf(a);
    EXPECT_EQ(ctx->refCount, 1);
    PullParser* b = newParser(a->getContext());
    EXPECT_EQ(contextOf(b), ctx);
    EXPECT_EQ(ctx->refCount, 2);
    Serializer* c = newSerializer(b->getContext());
    EXPECT_EQ(contextOf(c), ctx);
    EXPECT_EQ(ctx->refCount, 3);
    // getContext takes no reference.
    for (int i = 0; i < 3; ++i) (void)c->getContext();
    EXPECT_EQ(ctx->refCount, 3);
    del(a);
    EXPECT_EQ(ctx->refCount, 2);
    del(c);
    EXPECT_EQ(ctx->refCount, 1);
    del(b);  // the last: the context goes with it (AddressSanitizer checks)
}

TEST(ContextRefCount, ParserGoneLeavesTablesPoolsAndIdleNodesToTheSerializer) {
    Serializer* s = newSerializer(0);
    PullParser* p = newParser(s->getContext());
    HandContext* ctx = contextOf(s);
    Node* idle = ctx->lookup(57, nullptr);
    ctx->release(idle);
    const unsigned char image[3] = {1, 2, 3};
    p->setImageData(image, 3, true);
    ctx->drawAttribTable.table.allocSlot();
    del(p);
    EXPECT_EQ(ctx->refCount, 1);
    EXPECT_EQ(ctx->imagePool.size(), 3);
    EXPECT_EQ(ctx->drawAttribTable.table.entries.size(), 1u);
    EXPECT_EQ(ctx->lookup(57, nullptr), idle);
    del(s);
}

TEST(ContextRefCount, AcquireAndReleaseDirectly) {
    HandContext* ctx = nullptr;
    EXPECT_EQ(captureOutput([&] { ctx = acquireContext(0); }), "handContext reset\n");
    EXPECT_EQ(ctx->refCount, 1);
    HandContext* again = nullptr;
    EXPECT_EQ(captureOutput([&] { again = acquireContext(handleOf(ctx)); }), "");
    EXPECT_EQ(again, ctx);
    EXPECT_EQ(ctx->refCount, 2);
    releaseContext(ctx);
    EXPECT_EQ(ctx->refCount, 1);
    releaseContext(ctx);
}

}  // namespace
}  // namespace orvel
