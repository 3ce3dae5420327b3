// The geometry handle: warm, it allocates nothing per call, whatever the
// operation; running out of memory anywhere in a call gives
// ORVEL_PAGE_NO_MEMORY, and the handle goes on.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "OrvelGeometry.h"
#include "alloc/counting_new.h"
#include "support/page_input.h"

namespace {

// Builds 40 strokes of 5 to 24 points each, alternating between the two containers. The differing
// lengths make the operations work on strokes of several sizes. Values follow from s and k alone,
// so each call gives the same page.
orvel_test::PageInput pageOfTracks() {
    orvel_test::PageInput in;
    in.containerTag = {85, 57};
    in.containerParent = {-1, 0};
    in.containerTransform = {-1, 0};
    in.transformOwn = {2, 0, 10, 0, 2, 5};
    in.containerAttributeFlags = {0, ORVEL_PAGE_HAS_FRACTION};
    in.containerAttributeInt = {0, 0};
    in.containerAttributeFraction = {0, 3};
    for (int s = 0; s < 40; ++s) {
        for (int k = 0; k < 5 + s % 20; ++k) {
            in.points.push_back(float(100 + 7 * s + 3 * k));
            // The remainder keeps y between 200 and 289: for s = 1 and k = 3 it is 200 + 18 = 218.
            in.points.push_back(float(200 + (k * k * (s + 1)) % 90));
            in.pressure.push_back(float(k % 4) / 4);
        }
        // Offsets count points, not floats, hence the halving: the first stroke pushes 10 floats
        // and ends at 5.
        in.pointOffsets.push_back(int64_t(in.points.size() / 2));
        in.pressureOffsets.push_back(int64_t(in.pressure.size()));
        in.verbOffsets.push_back(0);
        in.tags.push_back(84);
        in.strokeContainer.push_back(s % 2);
    }
    return in;
}

using Operation = std::function<int(OrvelGeometry*, const OrvelPage*)>;

std::vector<Operation> operations() {
    // Static storage lets the lambdas use these arrays without capturing them, and keeps them
    // alive after this function has returned.
    static const double path[] = {150, 220, 260, 250};
    static const double lasso[] = {100, 150, 400, 150, 250, 400};
    static const double xy[] = {0, 0, 10, 0, 10, 10, 0, 10};
    static const double widths[] = {1, 2, 3, 4};
    // Captured by value, so each operation that needs a result page writes to its own copy, which
    // lives inside its std::function.
    OrvelGeometryPage out{};
    return {
        [](OrvelGeometry* g, const OrvelPage* p) {
            const OrvelGeometryBox* b;
            OrvelGeometryBox all;
            return orvel_geometry_bounds(g, p, 3, &b, &all);
        },
        [out](OrvelGeometry* g, const OrvelPage* p) mutable {
            return orvel_geometry_resample(g, p, nullptr, 1.5, &out);
        },
        [out](OrvelGeometry* g, const OrvelPage* p) mutable {
            return orvel_geometry_resample_count(g, p, nullptr, 9, &out);
        },
        [out](OrvelGeometry* g, const OrvelPage* p) mutable {
            return orvel_geometry_simplify(g, p, nullptr, 2, &out);
        },
        [out](OrvelGeometry* g, const OrvelPage* p) mutable {
            return orvel_geometry_smooth(g, p, nullptr, 0.5, 3, &out);
        },
        [out](OrvelGeometry* g, const OrvelPage* p) mutable {
            return orvel_geometry_erase(g, p, nullptr, path, 2, 12, 1, nullptr, &out);
        },
        [](OrvelGeometry* g, const OrvelPage* p) {
            const int64_t* s;
            int64_t n;
            return orvel_geometry_hit_lasso(g, p, lasso, 3, ORVEL_GEOMETRY_LASSO_PARTLY, 0, nullptr, &s, &n);
        },
        [](OrvelGeometry* g, const OrvelPage* p) {
            const int64_t* s;
            int64_t n;
            return orvel_geometry_hit_point(g, p, 200, 250, 30, 0, nullptr, &s, &n);
        },
        [](OrvelGeometry* g, const OrvelPage*) {
            const OrvelGeometryOutlineNode* nodes;
            int64_t n;
            return orvel_geometry_outline(g, xy, widths, 4, &nodes, &n);
        },
    };
}

TEST(GeometryMemory, WarmHandleAllocatesNothingPerCall) {
    orvel_test::PageInput in = pageOfTracks();
    OrvelPage page = in.page();
    OrvelGeometry* g = orvel_geometry_new();
    std::vector<Operation> ops = operations();
    // One pass over all the operations warms the handle. The count is taken after it, so neither
    // building the operations nor this first growth is measured.
    for (Operation& op : ops) ASSERT_EQ(op(g, &page), ORVEL_PAGE_OK) << orvel_geometry_message(g);
    int64_t before = alloc_test::allocations();
    for (int round = 0; round < 3; ++round)
        for (Operation& op : ops) ASSERT_EQ(op(g, &page), ORVEL_PAGE_OK);
    EXPECT_EQ(alloc_test::allocations(), before);
    orvel_geometry_free(g);
}

TEST(GeometryMemory, RunningOutOfMemoryIsReportedAndTheHandleGoesOn) {
    orvel_test::PageInput in = pageOfTracks();
    OrvelPage page = in.page();
    std::vector<Operation> ops = operations();
    for (size_t i = 0; i < ops.size(); ++i) {
        // The loop has no upper bound of its own: it ends at the first k that no allocation
        // reaches. An operation making 4 allocations fails for k = 1 to 4 and leaves at k = 5.
        for (int64_t k = 1;; ++k) {
            // Each k needs a fresh handle, since a warm one would have nothing left to allocate.
            // It is made before the failure is armed, so its own allocations do not use up k.
            OrvelGeometry* g = orvel_geometry_new();
            ASSERT_NE(g, nullptr);
            int result;
            bool thrown;
            {
                alloc_test::FailureScope failure(k);
                result = ops[i](g, &page);
                thrown = alloc_test::failureThrown();
            }
            if (thrown) {
                EXPECT_EQ(result, ORVEL_PAGE_NO_MEMORY) << "operation " << i << " allocation " << k;
            }
            // The failure is disarmed by now, so the same handle has to complete the same call.
            EXPECT_EQ(ops[i](g, &page), ORVEL_PAGE_OK) << "operation " << i << " allocation " << k;
            orvel_geometry_free(g);
            if (!thrown) break;
        }
    }
}

}  // namespace
