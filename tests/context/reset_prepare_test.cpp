// What a new context holds, what reset empties and what the preparation for
// writing normalises.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "context/quiet_context.h"

namespace orvel {
namespace {

using orvel_test::captureOutput;
using orvel_test::quietContext;

TEST(ContextLifecycle, NewContextPrintsItsResetLineOnceAndStartsEmpty) {
    HandContext* ctx = nullptr;
    // The constructor prints the reset line, so it runs inside the capture. The test owns this raw
    // pointer and uses only EXPECT checks, because an ASSERT that returned early would skip the
    // delete at the end.
    std::string out = captureOutput([&] { ctx = new HandContext(); });
    EXPECT_EQ(out, "handContext reset\n");
    EXPECT_EQ(ctx->refCount, 1);
    EXPECT_EQ(ctx->document.data(), nullptr);
    EXPECT_EQ(ctx->document.size(), 0);
    EXPECT_EQ(ctx->document.capacity(), 0);
    EXPECT_EQ(ctx->imagePool.data(), nullptr);
    EXPECT_EQ(ctx->imagePool.size(), 0);
    EXPECT_EQ(ctx->textPool.data(), nullptr);
    EXPECT_EQ(ctx->textPool.size(), 0);
    EXPECT_EQ(ctx->lastGlobalSize, 0);
    // -1 means that the table has no free slot, while 0 would name the first slot as free.
    EXPECT_EQ(ctx->drawAttribTable.table.firstFree, -1);
    EXPECT_EQ(ctx->transformTable.table.firstFree, -1);
    EXPECT_EQ(ctx->offsetTable.table.firstFree, -1);
    EXPECT_TRUE(ctx->imageStaging.empty());
    EXPECT_TRUE(ctx->textStaging.empty());
    // Every embedded node starts at the top level of this context.
    Node* embedded[] = {
        &ctx->offsetTable,    &ctx->drawAttribTable, &ctx->transformTable, &ctx->pathDataCount,
        &ctx->pointCount,     &ctx->pressureCount,   &ctx->verbsCount,     &ctx->pointsNode,
        &ctx->pressureNode,   &ctx->verbsNode,       &ctx->trackNode,      &ctx->outlineNode,
        &ctx->transformIndex, &ctx->drawAttribIndex, &ctx->longNode,       &ctx->floatNode,
        &ctx->longNodeGlobal, &ctx->floatNodeGlobal, &ctx->arrayNode,      &ctx->rectNode};
    // Parallel to embedded, entry by entry, so a node added there needs its tag at the same index
    // here. The five zeros belong to the nodes that serve tag ranges and take their tag from each
    // lookup.
    const int tags[] = {68, 3, 4, 5, 7, 8, 6, 50, 51, 52, 84, 83, 49, 48, 0, 0, 0, 0, 0, 2};
    for (size_t i = 0; i < sizeof tags / sizeof tags[0]; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(embedded[i]->tag, tags[i]);
        EXPECT_EQ(embedded[i]->parent, nullptr);
        EXPECT_EQ(embedded[i]->context, ctx);
        EXPECT_FALSE(embedded[i]->dynamic);
        EXPECT_EQ(embedded[i]->state, NONE);
    }
    captureOutput([&] { delete ctx; });
}

// Every field gets a value other than its starting one first, so that both an emptied field and a
// kept one can be recognised after the reset.
TEST(ContextLifecycle, ResetEmptiesTablesCountsAndDocumentButKeepsPoolsAndStaging) {
    auto ctx = quietContext();
    const uint8_t doc[8] = {0, 6, 1, 2, 3, 4, 5, 6};
    ctx->document.copyFrom(doc, 8);
    const uint8_t image[3] = {9, 8, 7};
    ctx->imagePool.copyFrom(image, 3);
    const uint16_t text[2] = {0x41, 0x42};
    // borrow keeps the pointer instead of copying, which the address check at the end relies on.
    // The array must therefore outlive every use of the pool.
    ctx->textPool.borrow(text, 2);
    ctx->imageStaging.appendByte(1);
    ctx->textStaging.appendByte(2);
    ctx->drawAttribTable.table.allocSlot();
    ctx->transformTable.table.allocSlot();
    ctx->transformTable.table.allocSlot();
    ctx->offsetTable.addOffset(40);
    ctx->pathDataCount.count = 1;
    ctx->pointCount.count = 2;
    ctx->pressureCount.count = 3;
    ctx->verbsCount.count = 4;
    ctx->lastGlobalSize = 17;

    EXPECT_EQ(captureOutput([&] { ctx->reset(); }), "handContext reset\n");

    EXPECT_EQ(ctx->document.size(), 0);
    // The size drops to 0 but the capacity stays at 8, so the buffer is kept for the next
    // document.
    EXPECT_EQ(ctx->document.capacity(), 8);
    EXPECT_TRUE(ctx->drawAttribTable.table.entries.empty());
    EXPECT_TRUE(ctx->drawAttribTable.table.flags.empty());
    // Entries, flags and firstFree have to be reset together, or firstFree could name a slot that
    // is gone.
    EXPECT_EQ(ctx->drawAttribTable.table.firstFree, -1);
    EXPECT_TRUE(ctx->transformTable.table.entries.empty());
    EXPECT_TRUE(ctx->transformTable.table.flags.empty());
    EXPECT_EQ(ctx->transformTable.table.firstFree, -1);
    EXPECT_TRUE(ctx->offsetTable.table.entries.empty());
    EXPECT_TRUE(ctx->offsetTable.table.flags.empty());
    EXPECT_EQ(ctx->offsetTable.table.firstFree, -1);
    EXPECT_EQ(ctx->pathDataCount.count, 0u);
    EXPECT_EQ(ctx->pointCount.count, 0u);
    EXPECT_EQ(ctx->pressureCount.count, 0u);
    EXPECT_EQ(ctx->verbsCount.count, 0u);
    EXPECT_EQ(ctx->lastGlobalSize, 0);

    // An ASSERT, because the next line reads index 2.
    ASSERT_EQ(ctx->imagePool.size(), 3);
    EXPECT_EQ(ctx->imagePool.data()[2], 7);
    EXPECT_EQ(ctx->textPool.data(), text);
    EXPECT_EQ(ctx->textPool.size(), 2);
    EXPECT_EQ(ctx->imageStaging.size(), 1u);
    EXPECT_EQ(ctx->textStaging.size(), 1u);
}

// One flag per slot: 0 is free, and any other value is live and becomes 1. firstFree is the lowest
// free index, or -1 when there is none.
struct SlotFlagsCase {
    std::vector<uint8_t> flags;
    std::vector<uint8_t> expected;
    int32_t firstFree;
};

// Sets a table's flags (with as many entries) and a stale firstFree.
template <typename Table>
void setFlags(Table& table, const std::vector<uint8_t>& flags) {
    // Entries and flags run in parallel, one of each per slot, so both get the same length.
    table.entries.assign(flags.size(), {});
    table.flags = flags;
    // 99 lies beyond every case's slots and is not -1 either, so a firstFree that is never
    // recomputed fails in all cases.
    table.firstFree = 99;
}

TEST(ContextPrepareForWrite, KeepsLiveSlotsAndFindsTheFirstFreeOne) {
    // In the first case 2, 1 and 5 all become 1, and slots 1 and 3 are free, so firstFree is 1.
    // The empty table and the one without a zero both give -1.
    const SlotFlagsCase cases[] = {
        {{2, 0, 1, 0, 5}, {1, 0, 1, 0, 1}, 1},
        {{}, {}, -1},
        {{3, 2}, {1, 1}, -1},
        {{0}, {0}, 0},
        {{0, 0, 2}, {0, 0, 1}, 0},
        {{1, 1, 0}, {1, 1, 0}, 2},
        {{255, 0}, {1, 0}, 1},
    };
    for (const SlotFlagsCase& c : cases) {
        // The flags are widened to int because uint8_t values would be printed as characters.
        SCOPED_TRACE(testing::PrintToString(std::vector<int>(c.flags.begin(), c.flags.end())));
        auto ctx = quietContext();
        setFlags(ctx->drawAttribTable.table, c.flags);
        setFlags(ctx->transformTable.table, c.flags);
        ctx->prepareForWrite();
        EXPECT_EQ(ctx->drawAttribTable.table.flags, c.expected);
        EXPECT_EQ(ctx->drawAttribTable.table.firstFree, c.firstFree);
        // Free slots at the end are not cut off: the case 1, 1, 0 still has three entries.
        EXPECT_EQ(ctx->drawAttribTable.table.entries.size(), c.flags.size());
        EXPECT_EQ(ctx->transformTable.table.flags, c.expected);
        EXPECT_EQ(ctx->transformTable.table.firstFree, c.firstFree);
        EXPECT_EQ(ctx->transformTable.table.entries.size(), c.flags.size());
    }
}

TEST(ContextPrepareForWrite, EmptiesStagingAndLeavesEverythingElse) {
    auto ctx = quietContext();
    for (int i = 0; i < 20; ++i) ctx->imageStaging.appendByte(static_cast<uint8_t>(i));
    ctx->textStaging.appendBytes("abcd", 4);
    // Taken while the buffers are filled, to show below that emptying them keeps their memory.
    size_t imageCapacity = ctx->imageStaging.capacity();
    size_t textCapacity = ctx->textStaging.capacity();
    // Unlike the attribute and transform tables, whose flags are rewritten, the offset table must
    // come through with its entry intact.
    ctx->offsetTable.addOffset(12);
    ctx->pointCount.count = 6;
    ctx->pathDataCount.count = 1;
    ctx->lastGlobalSize = 9;
    const uint8_t doc[4] = {0, 2, 9, 1};
    ctx->document.copyFrom(doc, 4);
    const uint8_t image[2] = {5, 6};
    ctx->imagePool.borrow(image, 2);

    // Unlike reset, the preparation prints nothing.
    EXPECT_EQ(captureOutput([&] { ctx->prepareForWrite(); }), "");

    EXPECT_TRUE(ctx->imageStaging.empty());
    EXPECT_TRUE(ctx->textStaging.empty());
    EXPECT_EQ(ctx->imageStaging.capacity(), imageCapacity);
    EXPECT_EQ(ctx->textStaging.capacity(), textCapacity);
    // An ASSERT, because the next line reads entry 0.
    ASSERT_EQ(ctx->offsetTable.table.entries.size(), 1u);
    EXPECT_EQ(ctx->offsetTable.table.entries[0], 12u);
    EXPECT_EQ(ctx->pointCount.count, 6u);
    EXPECT_EQ(ctx->pathDataCount.count, 1u);
    EXPECT_EQ(ctx->lastGlobalSize, 9);
    EXPECT_EQ(ctx->document.size(), 4);
    // The same address shows that the pool still borrows the caller's bytes and was not copied.
    EXPECT_EQ(ctx->imagePool.data(), image);
    EXPECT_EQ(ctx->imagePool.size(), 2);
}

}  // namespace
}  // namespace orvel
