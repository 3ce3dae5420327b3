// Hit tests and erasing: tables of small cases, and the erase property on
// random strokes (pieces outside the eraser, covering the rest).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "geometry/geometry_pages.h"

namespace geometry_test {
namespace {

using Handle = std::unique_ptr<OrvelGeometry, decltype(&orvel_geometry_free)>;
// The deleter is a plain function pointer, so it has to be passed along with the new handle.
// Because unique_ptr owns the handle, a failed ASSERT, which returns from the test at once, still
// frees it.
Handle handle() { return Handle(orvel_geometry_new(), orvel_geometry_free); }

// Copies the indices out of the library's array, so a result can be kept while the same handle
// answers another call. A count of 0 gives an empty vector without reading the pointer.
// Comparisons with it check the order of the strokes as well as which ones were found.
std::vector<int64_t> found(const int64_t* strokes, int64_t count) {
    return std::vector<int64_t>(strokes, strokes + count);
}

// Three strokes: a horizontal line, a dot and an L; the last under a
// container moving it by (100, 0).
PageMaker threeStrokes() {
    // Strokes are numbered in the order they are added: 0 the line, 1 the dot, 2 the L. The
    // container changes only where the L is placed; its stored points keep x from 0 to 10, and
    // only calls that ask for transforms see it at 100 to 110.
    PageMaker m;
    m.track({{0, 0}, {10, 0}}, {0.5f, 0.5f});
    m.points({{20, 20}});
    const float move[6] = {1, 0, 100, 0, 1, 0};
    m.container(move, 4);
    m.points({{0, 10}, {10, 10}, {10, 20}});
    return m;
}

TEST(GeometryHit, PointRectAndLasso) {
    PageMaker m = threeStrokes();
    OrvelPage page = m.page();
    Handle g = handle();
    const int64_t* strokes;
    int64_t n;
    // The reach d is inclusive: (5, 1) is exactly 1 from the line and hits at d = 1, while (5,
    // 1.5) misses. With flags 1 the L's leg stands at x = 110 instead of 10, so (110, 15) finds it
    // and (10, 15) finds nothing. A reach of 0 still hits a point lying on the path.
    struct PointCase {
        double x, y, d;
        int flags;
        std::vector<int64_t> want;
    } points[] = {
        {5, 1, 1, 0, {0}},      {5, 1.5, 1, 0, {}},   {20, 21, 1, 0, {1}}, {10, 15, 0, 0, {2}},
        {110, 15, 0.5, 1, {2}}, {10, 15, 0.5, 1, {}}, {11, 10, 1, 0, {2}}, {0, 0, 100, 0, {0, 1, 2}},
    };
    for (const PointCase& c : points) {
        ASSERT_EQ(orvel_geometry_hit_point(g.get(), &page, c.x, c.y, c.d, c.flags, nullptr, &strokes, &n),
                  ORVEL_PAGE_OK);
        EXPECT_EQ(found(strokes, n), c.want) << c.x << "," << c.y;
    }
    // A rectangle finds a stroke when a part of its path lies inside, even if none of its points
    // does. The corners are given smaller first. In the third case the left side at x = 11 is 1
    // past the L's leg at x = 10, so nothing is found.
    struct RectCase {
        double x0, y0, x1, y1;
        int flags;
        std::vector<int64_t> want;
    } rects[] = {
        {4, -1, 6, 1, 0, {0}},           // crossed, no point inside
        {-5, -5, 30, 30, 0, {0, 1, 2}},  // all inside
        {11, 0, 12, 30, 0, {}},          // beside the L
        {9, 12, 11, 14, 0, {2}},         // the L's leg through it
        {109, 12, 111, 14, 1, {2}},      // after the transform
        {19, 19, 21, 21, 0, {1}},        // the dot
    };
    for (const RectCase& c : rects) {
        ASSERT_EQ(
            orvel_geometry_hit_rect(g.get(), &page, c.x0, c.y0, c.x1, c.y1, c.flags, nullptr, &strokes, &n),
            ORVEL_PAGE_OK);
        EXPECT_EQ(found(strokes, n), c.want) << c.x0 << "," << c.y0;
    }
    // A triangle around the line and half of the L.
    const double lasso[] = {-2, -2, 30, -2, -2, 30};
    // The count is in points, so 3 stands for six doubles. The long side of the triangle runs
    // along x + y = 28: the line's ends give 0 and 10 and are inside, the dot gives 40 and is
    // outside, and the L ends at (10, 20), which gives 30. Only the line is wholly inside.
    ASSERT_EQ(orvel_geometry_hit_lasso(g.get(), &page, lasso, 3, ORVEL_GEOMETRY_LASSO_WHOLLY, 0, nullptr,
                                       &strokes, &n),
              ORVEL_PAGE_OK);
    EXPECT_EQ(found(strokes, n), (std::vector<int64_t>{0}));
    // The same lasso now takes the L too, since its first two points give 10 and 20, both below
    // 28. The dot stays out in either mode.
    ASSERT_EQ(orvel_geometry_hit_lasso(g.get(), &page, lasso, 3, ORVEL_GEOMETRY_LASSO_PARTLY, 0, nullptr,
                                       &strokes, &n),
              ORVEL_PAGE_OK);
    EXPECT_EQ(found(strokes, n), (std::vector<int64_t>{0, 2}));
    // A thin lasso crossing the line with no point of it inside.
    const double sliver[] = {4, -5, 6, -5, 6, 5, 4, 5};
    // The sliver spans x from 4 to 6 while the line's points are at 0 and 10, so a test of points
    // alone would miss it; the edges have to be tested for crossings.
    ASSERT_EQ(orvel_geometry_hit_lasso(g.get(), &page, sliver, 4, ORVEL_GEOMETRY_LASSO_PARTLY, 0, nullptr,
                                       &strokes, &n),
              ORVEL_PAGE_OK);
    EXPECT_EQ(found(strokes, n), (std::vector<int64_t>{0}));
}

// Boxes are an optional aid to the search and must not change its result. Each query runs once
// with a null box pointer and once with boxes, and the two lists must agree in content and order.
TEST(GeometryHit, BoxesGiveTheSameAnswers) {
    Random r(17);
    PageMaker m;
    for (int i = 0; i < 200; ++i) m.randomTrack(r, 1 + r.below(30));
    OrvelPage page = m.page();
    // The boxes are made through h and the hit tests run on g, so the box array is still there to
    // read while g's results are replaced.
    Handle g = handle(), h = handle();
    const OrvelGeometryBox* boxes;
    OrvelGeometryBox all;
    // Flags 0 here match the flags 0 of the queries below: boxes and hit tests must speak of the
    // same stored coordinates, or a box could rule out a stroke that is hit.
    ASSERT_EQ(orvel_geometry_bounds(h.get(), &page, 0, &boxes, &all), ORVEL_PAGE_OK);
    for (int q = 0; q < 50; ++q) {
        // The one d serves as the reach of the point query and as the side of the square. When it
        // is 0, the square shrinks to the point (x, y).
        double x = double(r.below(4096)), y = double(r.below(4096)), d = double(r.below(200));
        const int64_t *a, *b;
        int64_t na, nb;
        ASSERT_EQ(orvel_geometry_hit_point(g.get(), &page, x, y, d, 0, nullptr, &a, &na), ORVEL_PAGE_OK);
        // Copied before g is asked again, so that the comparison does not depend on what the
        // second call does to the first array.
        std::vector<int64_t> plain = found(a, na);
        ASSERT_EQ(orvel_geometry_hit_point(g.get(), &page, x, y, d, 0, boxes, &b, &nb), ORVEL_PAGE_OK);
        EXPECT_EQ(found(b, nb), plain);
        ASSERT_EQ(orvel_geometry_hit_rect(g.get(), &page, x, y, x + d, y + d, 0, nullptr, &a, &na),
                  ORVEL_PAGE_OK);
        plain = found(a, na);
        ASSERT_EQ(orvel_geometry_hit_rect(g.get(), &page, x, y, x + d, y + d, 0, boxes, &b, &nb),
                  ORVEL_PAGE_OK);
        EXPECT_EQ(found(b, nb), plain);
    }
}

TEST(GeometryBounds, StoredTransformedAndWithWidths) {
    PageMaker m = threeStrokes();
    OrvelPage page = m.page();
    Handle g = handle();
    const OrvelGeometryBox* b;
    OrvelGeometryBox all;
    ASSERT_EQ(orvel_geometry_bounds(g.get(), &page, 0, &b, &all), ORVEL_PAGE_OK);
    // Without flags the L's box comes from its stored points, x 0 to 10 and y 10 to 20. The
    // overall right edge of 20 therefore belongs to the dot, not to the L.
    EXPECT_EQ(b[2].minX, 0);
    EXPECT_EQ(b[2].maxY, 20);
    EXPECT_EQ(all.maxX, 20);
    ASSERT_EQ(
        orvel_geometry_bounds(g.get(), &page, ORVEL_GEOMETRY_TRANSFORMED | ORVEL_GEOMETRY_WIDTHS, &b, &all),
        ORVEL_PAGE_OK);
    EXPECT_EQ(b[0].minX, 0);  // no width in the body
    // The L moves to x 100 to 110, and half of its container's width of 4 is added on each side:
    // 100 - 2 = 98 and 110 + 2 = 112. The top edge becomes 10 - 2 = 8 in the same way.
    EXPECT_EQ(b[2].minX, 98);
    EXPECT_EQ(b[2].maxX, 112);
    EXPECT_EQ(b[2].minY, 8);
    EXPECT_EQ(all.maxX, 112);
    PageMaker empty;
    empty.points({});
    OrvelPage ep = empty.page();
    ASSERT_EQ(orvel_geometry_bounds(g.get(), &ep, 0, &b, &all), ORVEL_PAGE_OK);
    // A stroke with no points still has an entry, but its box is inverted, with the minimum above
    // the maximum. Code that uses a box has to test for this before taking a width from it. The
    // overall box is inverted too, as no other stroke fills it.
    EXPECT_GT(b[0].minX, b[0].maxX);
    EXPECT_GT(all.minX, all.maxX);
}

TEST(GeometryErase, SmallCases) {
    // The eraser is a disc of the given radius drawn along path, a flat list of x, y pairs; a
    // single pair is a dab. Over the corner at (10, 0) a radius of 3 leaves ends at (7, 0) and
    // (10, 3). In the last case the distance equals the radius, which does not cut, so the stroke
    // comes back in one piece.
    struct Case {
        const char* what;
        std::vector<Pt> stroke;
        std::vector<double> path;
        double radius;
        std::vector<std::vector<Pt>> want;
    } cases[] = {
        {"a dab in the middle", {{0, 0}, {10, 0}}, {5, 0}, 1, {{{0, 0}, {4, 0}}, {{6, 0}, {10, 0}}}},
        {"a drag across", {{0, 0}, {10, 0}}, {3, -5, 3, 5}, 1, {{{0, 0}, {2, 0}}, {{4, 0}, {10, 0}}}},
        {"the start", {{0, 0}, {10, 0}}, {0, 0}, 2, {{{2, 0}, {10, 0}}}},
        {"over a corner", {{0, 0}, {10, 0}, {10, 10}}, {10, 0}, 3, {{{0, 0}, {7, 0}}, {{10, 3}, {10, 10}}}},
        {"all of it", {{0, 0}, {10, 0}}, {0, 0, 10, 0}, 1, {}},
        {"a dot inside", {{3, 3}}, {3, 4}, 2, {}},
        {"a dot outside", {{3, 3}}, {3, 9}, 2, {{{3, 3}}}},
        {"a miss", {{0, 0}, {10, 0}}, {5, 5}, 2, {{{0, 0}, {10, 0}}}},
        {"a touch is no cut", {{0, 0}, {10, 0}}, {5, 2}, 2, {{{0, 0}, {10, 0}}}},
    };
    Handle g = handle();
    for (const Case& c : cases) {
        PageMaker m;
        m.track(c.stroke, std::vector<float>(c.stroke.size(), 0.25f));
        OrvelPage page = m.page();
        OrvelGeometryPage out;
        // The path is counted in points, hence half the number of doubles.
        ASSERT_EQ(orvel_geometry_erase(g.get(), &page, nullptr, c.path.data(), int64_t(c.path.size() / 2),
                                       c.radius, 0, nullptr, &out),
                  ORVEL_PAGE_OK)
            << c.what;
        std::vector<Stroke> s = strokesOf(out);
        ASSERT_EQ(s.size(), c.want.size()) << c.what;
        for (size_t i = 0; i < s.size(); ++i) {
            ASSERT_EQ(s[i].points.size(), c.want[i].size()) << c.what;
            for (size_t k = 0; k < s[i].points.size(); ++k) {
                // The ends made by a cut are computed, not copied from the input, so they are
                // compared with a small tolerance.
                EXPECT_NEAR(s[i].points[k].x, c.want[i][k].x, 1e-5) << c.what;
                EXPECT_NEAR(s[i].points[k].y, c.want[i][k].y, 1e-5) << c.what;
            }
            // A new end made by a cut needs a pressure of its own, or the two arrays would no
            // longer run in step.
            EXPECT_EQ(s[i].pressure.size(), s[i].points.size());
            EXPECT_EQ(s[i].source, 0);
        }
    }
}

// Measures to the eraser's centre line, so callers compare the result with the radius. Coordinates
// are taken in pairs, and an odd one left at the end is ignored.
double distanceToEraser(Pt p, const std::vector<double>& path) {
    std::vector<Pt> pts;
    for (size_t i = 0; i + 1 < path.size(); i += 2) pts.push_back({path[i], path[i + 1]});
    return distanceToPath(p, pts);
}

// The two checks need each other: erasing everything would pass the first, and erasing nothing
// would pass the second.
TEST(GeometryErase, PiecesLieOutsideAndCoverTheRest) {
    Random r(23);
    Handle g = handle();
    for (int round = 0; round < 12; ++round) {
        PageMaker m;
        for (int i = 0; i < 30; ++i) m.randomTrack(r, 1 + r.below(60));
        OrvelPage page = m.page();
        std::vector<Stroke> in = strokesOf(page);
        std::vector<double> path;
        int64_t n = 1 + r.below(8);
        for (int64_t i = 0; i < n; ++i) {
            path.push_back(double(r.below(4096)));
            path.push_back(double(r.below(4096)));
        }
        double radius = double(1 + r.below(600));
        OrvelGeometryPage out;
        ASSERT_EQ(orvel_geometry_erase(g.get(), &page, nullptr, path.data(), n, radius, 0, nullptr, &out),
                  ORVEL_PAGE_OK);
        std::vector<Stroke> s = strokesOf(out);
        // Points within this distance of the eraser's edge may fall on either side through
        // rounding, so both checks leave that band open.
        const double tol = 1e-3;
        // Every piece, point and segment middles, lies outside the eraser.
        for (const Stroke& st : s)
            for (size_t k = 0; k < st.points.size(); ++k) {
                EXPECT_GE(distanceToEraser(st.points[k], path), radius - tol);
                if (k + 1 < st.points.size()) {
                    Pt mid{(st.points[k].x + st.points[k + 1].x) / 2,
                           (st.points[k].y + st.points[k + 1].y) / 2};
                    // Both ends of a segment can be clear of the eraser while the segment runs
                    // straight through it. The middle point catches many such missed cuts.
                    EXPECT_GE(distanceToEraser(mid, path), radius - tol);
                }
            }
        // Every point of the input path clear of the eraser is on a piece of its stroke.
        for (size_t i = 0; i < in.size(); ++i) {
            const std::vector<Pt>& p = in[i].points;
            for (size_t k = 0; k < p.size(); ++k)
                for (int step = 0; step < (k + 1 < p.size() ? 4 : 1); ++step) {
                    // Samples each segment at 0, 1/4, 1/2 and 3/4; its far end is step 0 of the
                    // next point. The last point has no segment and is taken once as it is.
                    double t = step / 4.0;
                    Pt q = k + 1 < p.size()
                               ? Pt{p[k].x + t * (p[k + 1].x - p[k].x), p[k].y + t * (p[k + 1].y - p[k].y)}
                               : p[k];
                    if (distanceToEraser(q, path) <= radius + tol) continue;
                    // Starts at infinity so that a stroke with no piece left fails here if any
                    // sample of it should have survived.
                    double best = INFINITY;
                    for (const Stroke& st : s)
                        if (st.source == int64_t(i)) best = std::fmin(best, distanceToPath(q, st.points));
                    EXPECT_LT(best, tol) << "round " << round << " stroke " << i << " point " << k;
                }
        }
    }
}

}  // namespace
}  // namespace geometry_test

namespace geometry_test {
namespace {

TEST(GeometryOutline, SmallCasesAndNodesNearThePen) {
    Handle g = handle();
    const OrvelGeometryOutlineNode* nodes;
    int64_t n;
    const double line[] = {0, 0, 10, 0, 10, 0}, lineWidths[] = {2, 2, 2};
    ASSERT_EQ(orvel_geometry_outline(g.get(), line, lineWidths, 3, &nodes, &n), ORVEL_PAGE_OK);
    // The third value is the radius of the arc that leads to the node, with 0 for a straight edge.
    // Width 2 puts the sides at y = 1 and y = -1, and each end cap is a half turn of radius 1. The
    // last node returns to the first, closing the outline.
    const double want[][3] = {{0, 1, 0}, {10, 1, 0}, {10, -1, 1}, {0, -1, 0}, {0, 1, 1}};
    ASSERT_EQ(n, 5);  // the repeated end point passed over
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(nodes[k].x, want[k][0]) << k;
        EXPECT_EQ(nodes[k].y, want[k][1]) << k;
        EXPECT_EQ(nodes[k].radius, want[k][2]) << k;
    }
    const double dot[] = {3, 4}, dotWidth[] = {4};
    ASSERT_EQ(orvel_geometry_outline(g.get(), dot, dotWidth, 1, &nodes, &n), ORVEL_PAGE_OK);
    ASSERT_EQ(n, 3);  // a circle: two half turns
    // The dot at (3, 4) has width 4, so its circle has radius 2 and reaches x = 3 - 2 = 1 after
    // the first half turn.
    EXPECT_EQ(nodes[1].x, 1);
    EXPECT_EQ(nodes[2].radius, 2);
    // Null arrays are accepted when the count is 0: the call succeeds and gives no nodes.
    ASSERT_EQ(orvel_geometry_outline(g.get(), nullptr, nullptr, 0, &nodes, &n), ORVEL_PAGE_OK);
    EXPECT_EQ(n, 0);
    const double bad[] = {0, NAN};
    EXPECT_EQ(orvel_geometry_outline(g.get(), bad, dotWidth, 1, &nodes, &n), ORVEL_PAGE_BAD_ARGUMENT);
    // Random strokes: every node lies on the pen's edge or within it (a crossing of the
    // offsets), never farther out than the half-width plus the miter of a 45 degree joint.
    Random r(31);
    for (int round = 0; round < 50; ++round) {
        std::vector<double> xy, w;
        std::vector<Pt> path;
        int count = 1 + int(r.below(30));
        for (int i = 0; i < count; ++i) {
            xy.push_back(double(r.below(4000)) / 16);
            xy.push_back(double(r.below(4000)) / 16);
            w.push_back(double(1 + r.below(64)) / 8);
            path.push_back({xy[xy.size() - 2], xy.back()});
        }
        ASSERT_EQ(orvel_geometry_outline(g.get(), xy.data(), w.data(), count, &nodes, &n), ORVEL_PAGE_OK);
        ASSERT_GE(n, 3);
        // Nodes do not say which input point they came from, so all are held to the widest
        // half-width of the stroke.
        double widest = *std::max_element(w.begin(), w.end()) / 2;
        for (int64_t k = 0; k < n; ++k) {
            // A joint turning 45 degrees puts its miter tip at the half-width divided by cos(22.5
            // degrees), about 1.0824 times as far out. The 1e-9 is for rounding.
            EXPECT_LE(distanceToPath({nodes[k].x, nodes[k].y}, path), widest * 1.0824 + 1e-9);
            EXPECT_LE(nodes[k].radius, widest);
        }
    }
}

}  // namespace
}  // namespace geometry_test
