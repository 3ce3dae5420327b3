// Simplification (the tolerance as a property, the ends, the worst case
// without recursion, the sketch data set's own pipeline) and smoothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "geometry/geometry_pages.h"

namespace geometry_test {
namespace {

using Handle = std::unique_ptr<OrvelGeometry, decltype(&orvel_geometry_free)>;
// Tests that feed one result into a second call take two of these handles, so that both results
// can be read afterwards.
Handle handle() { return Handle(orvel_geometry_new(), orvel_geometry_free); }

// Every dropped point lies within eps of the kept segment it falls under;
// the kept points are input points in order, the ends among them.
void expectWithinTolerance(const std::vector<Pt>& in, const std::vector<Pt>& kept, double eps,
                           const char* what) {
    // Walks both lists once. In the loop, j is the next kept point still to be met and at is the
    // input index of the last one met, so a dropped point belongs to the segment between those
    // two.
    ASSERT_FALSE(kept.empty()) << what;
    EXPECT_EQ(kept.front().x, in.front().x) << what;
    EXPECT_EQ(kept.back().y, in.back().y) << what;
    size_t j = 0;  // kept[j] is in[at]
    size_t at = 0;
    for (size_t i = 0; i < in.size(); ++i) {
        // Exact comparison works because simplifying picks input points and does not move them.
        // With repeated coordinates, the first equal input point counts as the kept one.
        if (j < kept.size() && in[i].x == kept[j].x && in[i].y == kept[j].y) {
            at = i;
            ++j;
            continue;
        }
        // If kept points have run out, or one of them never matches, the walk arrives here with no
        // segment left to measure against.
        ASSERT_LT(j, kept.size()) << what << ": kept points are not input points in order";
        // The distance is to the segment, not to the endless line through it, so a point past an
        // end is measured from that end.
        EXPECT_LE(segmentDistance(in[i], in[at], kept[j]), eps + 1e-9) << what << " point " << i;
    }
    EXPECT_EQ(j, kept.size()) << what;
}

TEST(GeometrySimplify, SmallCases) {
    // The tolerance is inclusive: a bump of exactly 2 goes at eps 2. The closed loop's chord has
    // no length, so distances count from (0, 0): (4, 4) is about 5.66 away and stays, then (4, 0)
    // is about 2.83 from the new segment and goes at 3. The point (13, 0) is in line with its
    // chord but 3 past its end, so it stays at 2.
    struct Case {
        const char* what;
        std::vector<Pt> in;
        double eps;
        std::vector<Pt> want;
    } cases[] = {
        {"collinear points go at 0", {{0, 0}, {1, 0}, {2, 0}, {5, 0}}, 0, {{0, 0}, {5, 0}}},
        {"a bump above eps stays", {{0, 0}, {5, 3}, {10, 0}}, 2, {{0, 0}, {5, 3}, {10, 0}}},
        {"a bump within eps goes", {{0, 0}, {5, 2}, {10, 0}}, 2, {{0, 0}, {10, 0}}},
        {"a closed loop keeps its far point", {{0, 0}, {4, 0}, {4, 4}, {0, 0}}, 3, {{0, 0}, {4, 4}, {0, 0}}},
        {"beyond the chord's end counts from the end",
         {{0, 0}, {13, 0}, {10, 0}},
         2,
         {{0, 0}, {13, 0}, {10, 0}}},
        {"two points", {{1, 1}, {2, 2}}, 5, {{1, 1}, {2, 2}}},
        {"one point", {{1, 1}}, 5, {{1, 1}}},
    };
    Handle g = handle();
    for (const Case& c : cases) {
        PageMaker m;
        m.points(c.in);
        OrvelPage page = m.page();
        OrvelGeometryPage out;
        ASSERT_EQ(orvel_geometry_simplify(g.get(), &page, nullptr, c.eps, &out), ORVEL_PAGE_OK) << c.what;
        std::vector<Stroke> s = strokesOf(out);
        ASSERT_EQ(s.size(), 1u);
        ASSERT_EQ(s[0].points.size(), c.want.size()) << c.what;
        for (size_t i = 0; i < c.want.size(); ++i) {
            EXPECT_EQ(s[0].points[i].x, c.want[i].x) << c.what;
            EXPECT_EQ(s[0].points[i].y, c.want[i].y) << c.what;
        }
    }
}

TEST(GeometrySimplify, RandomStrokesStayWithinEpsilonAndKeepTheirValues) {
    Random r(3);
    PageMaker m;
    for (int i = 0; i < 60; ++i) m.randomTrack(r, 1 + r.below(200));
    OrvelPage page = m.page();
    std::vector<Stroke> in = strokesOf(page);
    Handle g = handle();
    for (double eps : {0.0, 0.5, 2.0, 17.0}) {
        OrvelGeometryPage out;
        ASSERT_EQ(orvel_geometry_simplify(g.get(), &page, nullptr, eps, &out), ORVEL_PAGE_OK);
        std::vector<Stroke> s = strokesOf(out);
        ASSERT_EQ(s.size(), in.size());
        for (size_t i = 0; i < s.size(); ++i) {
            // An ASSERT inside the helper ends only the helper, so the pressure check below still
            // runs for this stroke.
            expectWithinTolerance(in[i].points, s[i].points, eps, "random stroke");
            // A kept point keeps its pressure.
            size_t j = 0;
            // Pairs kept points with input points by the same single walk as the helper, moving j
            // on only at a match.
            for (size_t k = 0; k < in[i].points.size() && j < s[i].points.size(); ++k)
                if (in[i].points[k].x == s[i].points[j].x && in[i].points[k].y == s[i].points[j].y) {
                    EXPECT_EQ(s[i].pressure[j++], in[i].pressure[k]);
                }
        }
    }
}

TEST(GeometrySimplify, LongCurveAtZeroTolerance) {
    // A parabola of 20,000 points: nearly every point is kept, each range split again and again.
    std::vector<Pt> pts;
    // A parabola has no three points in line, so at a tolerance of 0 rounding is the only reason a
    // point may go.
    for (int i = 0; i < 20000; ++i) pts.push_back({double(i) / 16, double(i) * double(i) / (16.0 * 20000)});
    PageMaker m;
    m.points(pts);
    OrvelPage page = m.page();
    Handle g = handle();
    OrvelGeometryPage out;
    ASSERT_EQ(orvel_geometry_simplify(g.get(), &page, nullptr, 0, &out), ORVEL_PAGE_OK);
    // The input is read back from the page instead of taken from pts, so both sides have been
    // through the same storage and can be compared exactly.
    expectWithinTolerance(strokesOf(page)[0].points, strokesOf(out)[0].points, 0, "parabola");
}

// The sketch data set's simplified drawings: aligned to the top left,
// scaled to at most 255, resampled at 1 unit, simplified with epsilon 2.
TEST(GeometrySimplify, SketchDataSetPipeline) {
    Random r(2027);
    // The page resampled by g is the input of the call on g2, and both are read afterwards to
    // measure the one against the other.
    Handle g = handle(), g2 = handle();
    for (int drawing = 0; drawing < 8; ++drawing) {
        // A raw drawing: a few strokes of a hand's jittered curves, in screen pixels.
        std::vector<std::vector<Pt>> raw;
        int strokes = 1 + int(r.below(5));
        for (int s = 0; s < strokes; ++s) {
            std::vector<Pt> p;
            double x = 100 + double(r.below(600)), y = 100 + double(r.below(400)),
                   a = double(r.below(628)) / 100;
            int n = 10 + int(r.below(150));
            for (int i = 0; i < n; ++i) {
                // The heading drifts instead of being drawn anew, which bends the stroke like a
                // hand's curve: a draw of 30 turns it by 0.1 radians. The steps of about 3 then
                // get a small jitter in x and y.
                a += (double(r.below(41)) - 20) / 100;
                x += 3 * std::cos(a) + (double(r.below(9)) - 4) / 8;
                y += 3 * std::sin(a) + (double(r.below(9)) - 4) / 8;
                p.push_back({x, y});
            }
            raw.push_back(p);
        }
        // Inverted infinities let the first point set all four sides. The box spans the whole
        // drawing, so its strokes keep their places relative to each other.
        double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
        for (auto& s : raw)
            for (Pt& p : s) {
                minX = std::min(minX, p.x), minY = std::min(minY, p.y);
                maxX = std::max(maxX, p.x), maxY = std::max(maxY, p.y);
            }
        // One scale for both axes keeps the proportions: a box of 510 by 200 gets 0.5 and becomes
        // 255 by 100. The longer side cannot be 0, as each stroke has at least ten points about 3
        // apart.
        double scale = 255 / std::max(maxX - minX, maxY - minY);
        PageMaker m;
        for (auto& s : raw) {
            for (Pt& p : s) p = {(p.x - minX) * scale, (p.y - minY) * scale};
            m.points(s);
        }
        OrvelPage page = m.page();
        std::vector<Stroke> aligned = strokesOf(page);
        OrvelGeometryPage resampled, simplified;
        ASSERT_EQ(orvel_geometry_resample(g.get(), &page, nullptr, 1, &resampled), ORVEL_PAGE_OK);
        ASSERT_EQ(orvel_geometry_simplify(g2.get(), &resampled.page, nullptr, 2, &simplified), ORVEL_PAGE_OK);
        std::vector<Stroke> rs = strokesOf(resampled), ss = strokesOf(simplified);
        ASSERT_EQ(ss.size(), raw.size());
        int64_t before = 0, after = 0;
        for (size_t i = 0; i < ss.size(); ++i) {
            // The tolerance of 2 is measured from the resampled points, which are what the
            // simplification was given, and not from the aligned drawing.
            expectWithinTolerance(rs[i].points, ss[i].points, 2, "sketch");
            for (const Pt& p : ss[i].points) {
                EXPECT_GE(p.x, 0);
                EXPECT_LE(p.x, 255.001);
                EXPECT_GE(p.y, 0);
                EXPECT_LE(p.y, 255.001);
                // Simplifying only picks among resampled points, and those lie on the aligned
                // path, so the result stays close to that path and not merely within 2 of it.
                EXPECT_LT(distanceToPath(p, aligned[i].points), 1e-3);
            }
            before += int64_t(aligned[i].points.size());
            after += int64_t(ss[i].points.size());
        }
        EXPECT_LT(after, before);  // the point of the exercise
    }
}

TEST(GeometrySmooth, ZeroLeavesEveryPointAndEndsStay) {
    Random r(5);
    PageMaker m;
    for (int i = 0; i < 20; ++i) m.randomTrack(r, 1 + r.below(60));
    OrvelPage page = m.page();
    std::vector<Stroke> in = strokesOf(page);
    Handle g = handle();
    struct Setting {
        double amount;
        int passes;
    };
    // In the first two settings one of the values is 0, and either alone must leave the stroke
    // unchanged. The other two may move inner points.
    for (Setting st : {Setting{0, 5}, Setting{0.5, 0}, Setting{0.5, 3}, Setting{1, 1}}) {
        OrvelGeometryPage out;
        ASSERT_EQ(orvel_geometry_smooth(g.get(), &page, nullptr, st.amount, st.passes, &out), ORVEL_PAGE_OK);
        std::vector<Stroke> s = strokesOf(out);
        bool still = st.amount == 0 || st.passes == 0;
        for (size_t i = 0; i < s.size(); ++i) {
            ASSERT_EQ(s[i].points.size(), in[i].points.size());
            // Smoothing moves positions only; the number of points and their pressures stay as
            // they were.
            EXPECT_EQ(s[i].pressure, in[i].pressure);
            EXPECT_EQ(s[i].points.front().x, in[i].points.front().x);
            EXPECT_EQ(s[i].points.back().y, in[i].points.back().y);
            // With still false the loop ends at once, so moved points are not compared.
            for (size_t k = 0; still && k < s[i].points.size(); ++k) {
                EXPECT_EQ(s[i].points[k].x, in[i].points[k].x);
                EXPECT_EQ(s[i].points[k].y, in[i].points[k].y);
            }
        }
    }
    // A zigzag comes out flatter; a straight run stays straight.
    PageMaker z;
    z.points({{0, 0}, {1, 2}, {2, 0}, {3, 2}, {4, 0}});
    z.points({{0, 0}, {1, 1}, {2, 2}});
    OrvelPage zp = z.page();
    OrvelGeometryPage out;
    ASSERT_EQ(orvel_geometry_smooth(g.get(), &zp, nullptr, 0.5, 1, &out), ORVEL_PAGE_OK);
    std::vector<Stroke> s = strokesOf(out);
    // With amount 0.5, a point goes halfway to the mean of its neighbours: y = 2 between two zeros
    // becomes 1.
    EXPECT_EQ(s[0].points[1].y, 1);
    // This 0 lies between two 2s and also becomes 1, which shows that a pass reads the old
    // positions. Had it used the neighbour already moved to 1, the mean would be 1.5 and the
    // result 0.75.
    EXPECT_EQ(s[0].points[2].y, 1);
    // The middle of a straight, even run is already the mean of its neighbours, so it does not
    // move.
    EXPECT_EQ(s[1].points[1].x, 1);
    EXPECT_EQ(s[1].points[1].y, 1);
}

}  // namespace
}  // namespace geometry_test
