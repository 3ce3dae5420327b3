// The context's reference count: one per parser and serializer holding it,
// the context destroyed with its last holder, whatever their order.
#include <gtest/gtest.h>

#include <new>
#include <string>

#include "Orvel.h"
#include "context/hand_context.h"
#include "support/test_support.h"

namespace orvel {
namespace {

using orvel_test::captureOutput;
using orvel_test::deleteQuietly;
using orvel_test::quietParser;
using orvel_test::quietSerializer;

HandContext* contextOf(PullParser* p) { return contextFromHandle(p->getContext()); }
HandContext* contextOf(Serializer* s) { return contextFromHandle(s->getContext()); }

TEST(ContextRefCount, EachHolderTakesOneReferenceAndGivesItBack) {
    PullParser* a = quietParser(0);
    HandContext* ctx = contextOf(a);
    EXPECT_EQ(ctx->refCount, 1);
    PullParser* b = quietParser(a->getContext());
    EXPECT_EQ(contextOf(b), ctx);
    EXPECT_EQ(ctx->refCount, 2);
    Serializer* c = quietSerializer(b->getContext());
    EXPECT_EQ(contextOf(c), ctx);
    EXPECT_EQ(ctx->refCount, 3);
    // getContext takes no reference.
    for (int i = 0; i < 3; ++i) (void)c->getContext();
    EXPECT_EQ(ctx->refCount, 3);
    deleteQuietly(a);
    EXPECT_EQ(ctx->refCount, 2);
    deleteQuietly(c);
    EXPECT_EQ(ctx->refCount, 1);
    deleteQuietly(b);  // the last: the context goes with it (AddressSanitizer checks)
}

TEST(ContextRefCount, ParserGoneLeavesTablesPoolsAndIdleNodesToTheSerializer) {
    Serializer* s = quietSerializer(0);
    PullParser* p = quietParser(s->getContext());
    HandContext* ctx = contextOf(s);
    Node* idle = ctx->lookup(57, nullptr);
    ctx->release(idle);
    const unsigned char image[3] = {1, 2, 3};
    p->setImageData(image, 3, true);
    ctx->drawAttribTable.table.allocSlot();
    deleteQuietly(p);
    EXPECT_EQ(ctx->refCount, 1);
    EXPECT_EQ(ctx->imagePool.size(), 3);
    EXPECT_EQ(ctx->drawAttribTable.table.entries.size(), 1u);
    EXPECT_EQ(ctx->lookup(57, nullptr), idle);
    deleteQuietly(s);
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

// What a parser or serializer holds its context by: an owner whose
// constructor throws after taking its reference gives it back (a new context
// goes with it, which AddressSanitizer checks).
TEST(ContextRefCount, AnOwnerThatFailsToConstructGivesItsReferenceBack) {
    struct FailingOwner {
        ContextRef context;
        explicit FailingOwner(long handle) : context(handle) { throw std::bad_alloc(); }
    };
    PullParser* keeper = quietParser(0);
    HandContext* ctx = contextOf(keeper);
    for (long handle : {keeper->getContext(), 0L}) {
        bool thrown = false;
        captureOutput([&] {
            try {
                FailingOwner owner(handle);
            } catch (const std::bad_alloc&) {
                thrown = true;
            }
        });
        EXPECT_TRUE(thrown);
        EXPECT_EQ(ctx->refCount, 1);
    }
    deleteQuietly(keeper);
}

}  // namespace
}  // namespace orvel
