// Recycling of created nodes: handed back by release, kept per tag newest
// first, reset on reuse, kept across a context reset.
#include <gtest/gtest.h>

#include <vector>

#include "context/quiet_context.h"

namespace orvel {
namespace {

using orvel_test::captureOutput;
using orvel_test::quietContext;

TEST(NodeRecycling, ReleasedTrunkIsHandedOutAgainWithAnEmptyPayload) {
    auto ctx = quietContext();
    Node* parent = ctx->lookup(60, nullptr);
    Node* trunk = ctx->lookup(57, nullptr);
    // Bytes are left in the payload so that the empty check has something to prove. It runs after
    // the second lookup, so it does not settle whether release or lookup does the emptying.
    trunk->payload.buffer.appendBytes("\x60\x01", 2);
    ctx->release(trunk);
    EXPECT_TRUE(trunk->idle);
    // Reused under another parent than before, so a stale null link would show.
    Node* again = ctx->lookup(57, parent);
    EXPECT_EQ(again, trunk);
    EXPECT_FALSE(again->idle);
    EXPECT_TRUE(again->payload.buffer.empty());
    EXPECT_EQ(again->parent, parent);
    EXPECT_EQ(again->tag, 57);
}

TEST(NodeRecycling, ReuseResetsStateAndTagLength) {
    auto ctx = quietContext();
    Node* n = ctx->lookup(63, nullptr);  // a created integer node
    // State, tag length and payload all get values that differ from those of a new node, so each
    // reset is visible. The tag length must return to 1, not 0.
    n->state = VALUE;
    n->tagLength = 2;
    n->payload.buffer.appendByte(1);
    ctx->release(n);
    ASSERT_EQ(ctx->lookup(63, nullptr), n);
    EXPECT_EQ(n->state, NONE);
    EXPECT_EQ(n->tagLength, 1);
    EXPECT_TRUE(n->payload.buffer.empty());
}

TEST(NodeRecycling, IdleNodesOfATagAreTakenNewestFirst) {
    auto ctx = quietContext();
    Node* a = ctx->lookup(57, nullptr);
    Node* b = ctx->lookup(57, nullptr);
    Node* c = ctx->lookup(57, nullptr);
    // The release order a, c, b differs from the creation order a, b, c. The expected b, c, a
    // therefore shows that newest means last released, not last created.
    ctx->release(a);
    ctx->release(c);
    ctx->release(b);
    EXPECT_EQ(ctx->lookup(57, nullptr), b);
    EXPECT_EQ(ctx->lookup(57, nullptr), c);
    EXPECT_EQ(ctx->lookup(57, nullptr), a);
    // The three idle nodes are used up, so this one has to be new.
    Node* fresh = ctx->lookup(57, nullptr);
    EXPECT_NE(fresh, a);
    EXPECT_NE(fresh, b);
    EXPECT_NE(fresh, c);
}

TEST(NodeRecycling, IdleNodesAreKeptPerTag) {
    auto ctx = quietContext();
    Node* t57 = ctx->lookup(57, nullptr);
    Node* t58 = ctx->lookup(58, nullptr);
    Node* older57 = ctx->lookup(57, nullptr);
    Node* proxy = ctx->lookup(127, nullptr);
    // Releases of three tags are interleaved. A single list for all tags would have t57 on top
    // when 58 is asked for.
    ctx->release(older57);
    ctx->release(t58);
    ctx->release(proxy);
    ctx->release(t57);
    EXPECT_EQ(ctx->lookup(58, nullptr), t58);
    EXPECT_EQ(ctx->lookup(127, nullptr), proxy);
    EXPECT_EQ(ctx->lookup(57, nullptr), t57);
    EXPECT_EQ(ctx->lookup(57, nullptr), older57);
    // 58 has no idle node left: a new one, not one of another tag.
    Node* fresh58 = ctx->lookup(58, nullptr);
    EXPECT_NE(fresh58, t58);
    EXPECT_EQ(fresh58->tag, 58);
}

TEST(NodeRecycling, EmbeddedNodesAndNoneAreNotKept) {
    auto ctx = quietContext();
    // Releasing null must be harmless.
    ctx->release(nullptr);
    Node* embedded[] = {&ctx->pointsNode, &ctx->arrayNode, &ctx->trackNode, &ctx->drawAttribIndex,
                        &ctx->offsetTable};
    for (Node* n : embedded) {
        // These nodes are members of the context. If they were kept as idle, a later lookup could
        // hand one out as a created node.
        ctx->release(n);
        EXPECT_FALSE(n->idle);
    }
    // Tag 50 still gives the embedded node; tag 57 makes a trunk, not one of those.
    EXPECT_EQ(ctx->lookup(50, nullptr), &ctx->pointsNode);
    Node* trunk = ctx->lookup(57, nullptr);
    for (Node* n : embedded) EXPECT_NE(trunk, n);
    EXPECT_TRUE(trunk->dynamic);
}

TEST(NodeRecycling, ANodeHandedBackTwiceIsHandedOutOnce) {
    auto ctx = quietContext();
    Node* n = ctx->lookup(57, nullptr);
    ctx->release(n);
    // The second release must be ignored. With the node listed twice, the two lookups below would
    // return it to two holders at once.
    ctx->release(n);
    EXPECT_EQ(ctx->lookup(57, nullptr), n);
    EXPECT_NE(ctx->lookup(57, nullptr), n);
}

TEST(NodeRecycling, ResetKeepsIdleNodes) {
    auto ctx = quietContext();
    Node* a = ctx->lookup(57, nullptr);
    Node* b = ctx->lookup(70, nullptr);
    ctx->release(a);
    ctx->release(b);
    // Idle nodes belong to the context, not to the document being reset, so pointers to them stay
    // valid here.
    captureOutput([&] { ctx->reset(); });
    EXPECT_EQ(ctx->lookup(70, nullptr), b);
    EXPECT_EQ(ctx->lookup(57, nullptr), a);
}

TEST(NodeRecycling, ManyIdleNodesOfOneTagLeaveOtherTagsAndOrderIntact) {
    auto ctx = quietContext();
    const int kMany = 100000;
    std::vector<Node*> nodes;
    nodes.reserve(kMany);
    for (int i = 0; i < kMany; ++i) nodes.push_back(ctx->lookup(57, nullptr));
    for (Node* n : nodes) ctx->release(n);

    // With 100000 idle nodes of tag 57 waiting, another tag must still get a node of its own and
    // have it recycled.
    Node* other = ctx->lookup(58, nullptr);
    EXPECT_EQ(other->tag, 58);
    ctx->release(other);
    EXPECT_EQ(ctx->lookup(58, nullptr), other);

    // Index 99999 was released last and so comes first. The loop below goes on from 99997 down to
    // 0.
    EXPECT_EQ(ctx->lookup(57, nullptr), nodes[kMany - 1]);
    EXPECT_EQ(ctx->lookup(57, nullptr), nodes[kMany - 2]);
    // Every one of them comes back exactly once, newest first.
    for (int i = kMany - 3; i >= 0; --i) ASSERT_EQ(ctx->lookup(57, nullptr), nodes[i]) << i;
    // All the idle nodes are taken by now, so this lookup makes a new one.
    EXPECT_EQ(ctx->lookup(57, nullptr)->idle, false);
}

}  // namespace
}  // namespace orvel
