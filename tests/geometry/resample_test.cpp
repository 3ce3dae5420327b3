// Resampling at a spacing and to a count: small cases, and properties on
// random strokes (spacing, end points, points on the path, idempotence).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "geometry/geometry_pages.h"

namespace geometry_test {
namespace {

using Handle = std::unique_ptr<OrvelGeometry, decltype(&orvel_geometry_free)>;
// A fresh handle for each call, freed when it leaves scope even if an ASSERT ends the test early.
Handle handle() { return Handle(orvel_geometry_new(), orvel_geometry_free); }

TEST(GeometryResample, SmallCases) {
    // The spacing is the straight distance between neighbouring output points, not the length
    // along the path. With a corner at (4, 0) and spacing 5, the next point is (4, 3), since 16 +
    // 9 = 25; the last point then follows after a gap of only 1. An end that falls on the spacing
    // is not written twice, and a path of no length shrinks to one point.
    struct Case {
        const char* what;
        std::vector<Pt> in;
        double spacing;
        std::vector<Pt> want;
    } cases[] = {
        {"a line of 10 at 3", {{0, 0}, {10, 0}}, 3, {{0, 0}, {3, 0}, {6, 0}, {9, 0}, {10, 0}}},
        {"a line of 9 at 3 ends on its last point once",
         {{0, 0}, {9, 0}},
         3,
         {{0, 0}, {3, 0}, {6, 0}, {9, 0}}},
        {"a corner: the chord is the spacing", {{0, 0}, {3, 0}, {3, 4}}, 5, {{0, 0}, {3, 4}}},
        {"a corner cut short", {{0, 0}, {4, 0}, {4, 4}}, 5, {{0, 0}, {4, 3}, {4, 4}}},
        {"one point", {{7, 7}}, 1, {{7, 7}}},
        {"a path of no length", {{2, 2}, {2, 2}, {2, 2}}, 1, {{2, 2}}},
        {"a spacing longer than the stroke", {{0, 0}, {1, 0}}, 5, {{0, 0}, {1, 0}}},
    };
    Handle g = handle();
    for (const Case& c : cases) {
        PageMaker m;
        m.track(c.in, std::vector<float>(c.in.size(), 0.5f));
        OrvelPage page = m.page();
        OrvelGeometryPage out;
        ASSERT_EQ(orvel_geometry_resample(g.get(), &page, nullptr, c.spacing, &out), ORVEL_PAGE_OK) << c.what;
        std::vector<Stroke> s = strokesOf(out);
        ASSERT_EQ(s.size(), 1u) << c.what;
        ASSERT_EQ(s[0].points.size(), c.want.size()) << c.what;
        for (size_t i = 0; i < c.want.size(); ++i) {
            // Points between the ends are computed, so they are compared with a tolerance.
            EXPECT_NEAR(s[0].points[i].x, c.want[i].x, 1e-5) << c.what << " point " << i;
            EXPECT_NEAR(s[0].points[i].y, c.want[i].y, 1e-5) << c.what << " point " << i;
        }
        // Pressures have to be made or dropped together with the points, one for each.
        EXPECT_EQ(s[0].pressure.size(), c.want.size()) << c.what;
    }
}

TEST(GeometryResample, ValuesAreInterpolatedAlongTheSegment) {
    PageMaker m;
    // At spacing 2 the points fall at x = 0, 2, 4, 6 and 8, so the pressure is x / 8: 0, 0.25,
    // 0.5, 0.75 and 1.
    m.track({{0, 0}, {8, 0}}, {0.0f, 1.0f});
    m.outline({{0, 0}, {4, 0}, {4, 4}}, {1, 2, 3});
    OrvelPage page = m.page();
    Handle g = handle();
    OrvelGeometryPage out;
    ASSERT_EQ(orvel_geometry_resample(g.get(), &page, nullptr, 2, &out), ORVEL_PAGE_OK);
    std::vector<Stroke> s = strokesOf(out);
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0].pressure, (std::vector<float>{0, 0.25f, 0.5f, 0.75f, 1}));
    // A verb per point: a made point takes the verb of its segment's far end.
    ASSERT_EQ(s[1].points.size(), 5u);
    // The five points are (0, 0), (2, 0), (4, 0), (4, 2) and (4, 4). Verbs are labels and cannot
    // be blended, so (2, 0) takes the 2 of (4, 0), and (4, 2) takes the 3 of (4, 4).
    EXPECT_EQ(s[1].verbs, (std::vector<uint8_t>{1, 2, 2, 3, 3}));
    EXPECT_EQ(s[1].tag, 83);
}

TEST(GeometryResample, RandomStrokesKeepSpacingEndsAndPath) {
    Random r(7);
    PageMaker m;
    for (int i = 0; i < 40; ++i) m.randomTrack(r, 1 + r.below(120));
    OrvelPage page = m.page();
    std::vector<Stroke> in = strokesOf(page);
    // The first result is the input of the second resampling and is hashed after it, so the second
    // call goes through its own handle and the two results stay apart.
    Handle g = handle(), again = handle();
    for (double d : {0.5, 1.0, 3.25, 40.0}) {
        OrvelGeometryPage out, twice;
        ASSERT_EQ(orvel_geometry_resample(g.get(), &page, nullptr, d, &out), ORVEL_PAGE_OK);
        std::vector<Stroke> s = strokesOf(out);
        ASSERT_EQ(s.size(), in.size());
        for (size_t i = 0; i < s.size(); ++i) {
            const std::vector<Pt>& p = s[i].points;
            ASSERT_FALSE(p.empty());
            // The ends are compared exactly: they must be the input's own values, not ones
            // recomputed by interpolation.
            EXPECT_EQ(p.front().x, in[i].points.front().x);
            EXPECT_EQ(p.front().y, in[i].points.front().y);
            EXPECT_EQ(p.back().x, in[i].points.back().x);
            EXPECT_EQ(p.back().y, in[i].points.back().y);
            for (size_t k = 0; k + 1 < p.size(); ++k) {
                double gap = std::hypot(p[k + 1].x - p[k].x, p[k + 1].y - p[k].y);
                // Only the last gap may be short, because the end point is kept wherever it falls:
                // a line of 10 at spacing 3 has gaps 3, 3, 3 and 1.
                if (k + 2 < p.size()) {
                    EXPECT_NEAR(gap, d, 2e-3) << "stroke " << i << " gap " << k;
                } else {
                    EXPECT_LE(gap, d + 2e-3) << "stroke " << i;
                }
            }
            for (const Pt& q : p) EXPECT_LT(distanceToPath(q, in[i].points), 1e-3);
        }
        // Resampled again at its own spacing, it stays as it is, bit for bit.
        ASSERT_EQ(orvel_geometry_resample(again.get(), &out.page, nullptr, d, &twice), ORVEL_PAGE_OK);
        // The count is checked first, so that a difference in the hashes below points to changed
        // values and not to added or lost points.
        ASSERT_EQ(twice.page.pointCount, out.page.pointCount) << "spacing " << d;
        EXPECT_EQ(hashOf(twice), hashOf(out)) << "spacing " << d;
    }
}

TEST(GeometryResampleCount, EvenArcLengthAndEnds) {
    Random r(11);
    PageMaker m;
    for (int i = 0; i < 30; ++i) m.randomTrack(r, 1 + r.below(80));
    OrvelPage page = m.page();
    std::vector<Stroke> in = strokesOf(page);
    Handle g = handle();
    // Each stroke gets exactly this many points, whether it had more or fewer before. A count of 1
    // has no room for both ends and keeps the first, which is why the last point is checked only
    // for larger counts.
    for (int64_t count : {1, 2, 5, 64}) {
        OrvelGeometryPage out;
        ASSERT_EQ(orvel_geometry_resample_count(g.get(), &page, nullptr, count, &out), ORVEL_PAGE_OK);
        std::vector<Stroke> s = strokesOf(out);
        ASSERT_EQ(s.size(), in.size());
        for (size_t i = 0; i < s.size(); ++i) {
            ASSERT_EQ(int64_t(s[i].points.size()), count);
            EXPECT_EQ(s[i].points.front().x, in[i].points.front().x);
            if (count > 1) {
                EXPECT_EQ(s[i].points.back().y, in[i].points.back().y);
            }
            for (const Pt& q : s[i].points) EXPECT_LT(distanceToPath(q, in[i].points), 1e-3);
        }
    }
    // A straight stroke: even spacing is even distance.
    PageMaker line;
    // The input points are unevenly placed at 0, 1 and 10. Six output points leave five gaps over
    // a length of 10, so they fall at 0, 2, 4, 6, 8 and 10, and the input point at 1 is not among
    // them.
    line.points({{0, 0}, {1, 0}, {10, 0}});
    OrvelPage lp = line.page();
    OrvelGeometryPage out;
    ASSERT_EQ(orvel_geometry_resample_count(g.get(), &lp, nullptr, 6, &out), ORVEL_PAGE_OK);
    std::vector<Stroke> s = strokesOf(out);
    for (int k = 0; k < 6; ++k) EXPECT_NEAR(s[0].points[size_t(k)].x, 2.0 * k, 1e-5);
}

}  // namespace
}  // namespace geometry_test
