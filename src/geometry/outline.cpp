#include "geometry/outline.h"

#include <cmath>

namespace orvel::geometry {

namespace {

// Joints that turn by less than this (its cosine, 45 degrees) meet at the
// offsets' crossing, within 8 % of the half-width of a round join; sharper
// ones get a round join on their outer side.
constexpr double kMiterCosine = 0.7071;

// One distinct point of the stroke: where it is, its half-width, and the
// segment that starts there (its direction and length).
struct Knot {
    Vec at;
    double half;
    Vec dir;
    double length;
};

class Outliner {
public:
    explicit Outliner(std::vector<OutlineNode>& out) : out_(out) {}

    void line(Vec p) { out_.push_back({p.x, p.y, 0}); }
    void arc(Vec p, double r) { out_.push_back({p.x, p.y, r}); }
    static Vec offset(Vec p, Vec n, double h) { return {p.x + h * n.x, p.y + h * n.y}; }

    // The joint at p between a segment of normal n0 (length l0) and one of
    // normal n1 (length l1), on a side whose normals these are; `outer` when
    // the path turns away from this side. Where the offsets cross within
    // both segments (every gentle joint, and a sharp one's inner side), that
    // crossing; else the two offsets, joined by an arc on the outer side.
    void joint(Vec p, Vec n0, Vec n1, double l0, double l1, double h, double cosine, double sine,
               bool outer) {
        Vec m = {n0.x + n1.x, n0.y + n1.y};
        double reach = 1 + cosine > 1e-9 ? h * std::fabs(sine) / (1 + cosine) : INFINITY;
        if (cosine > kMiterCosine || (!outer && reach <= l0 && reach <= l1)) {
            double k = 2 * h / dot(m, m);
            line({p.x + k * m.x, p.y + k * m.y});
            return;
        }
        line(offset(p, n0, h));
        if (outer)
            arc(offset(p, n1, h), h);
        else
            line(offset(p, n1, h));
    }

private:
    std::vector<OutlineNode>& out_;
};

Vec leftOf(Vec d) { return {-d.y, d.x}; }
Vec neg(Vec v) { return {-v.x, -v.y}; }

}  // namespace

void strokeOutline(const double* xy, const double* widths, int64_t n, std::vector<OutlineNode>& out,
                   std::vector<Vec>& scratch) {
    out.clear();
    // The knots, two Vecs each in scratch: (x, y), (half-width, segment length),
    // then the segment's direction in a second pass.
    scratch.clear();
    for (int64_t i = 0; i < n; ++i) {
        Vec p = {xy[2 * i], xy[2 * i + 1]};
        size_t m = scratch.size();
        if (m && p.x == scratch[m - 3].x && p.y == scratch[m - 3].y) continue;
        scratch.push_back(p);
        scratch.push_back({widths[i] * 0.5, 0});
        scratch.push_back({0, 0});
    }
    size_t m = scratch.size() / 3;
    if (m == 0) return;
    auto knot = [&](size_t i) {
        return Knot{scratch[3 * i], scratch[3 * i + 1].x, scratch[3 * i + 2], scratch[3 * i + 1].y};
    };
    for (size_t i = 0; i + 1 < m; ++i) {
        Vec d = sub(scratch[3 * i + 3], scratch[3 * i]);
        double len = std::sqrt(dot(d, d));
        scratch[3 * i + 1].y = len;
        scratch[3 * i + 2] = {d.x / len, d.y / len};
    }
    Outliner o(out);
    Knot k0 = knot(0);
    if (m == 1) {
        Vec p = k0.at;
        o.line({p.x + k0.half, p.y});
        o.arc({p.x - k0.half, p.y}, k0.half);
        o.arc({p.x + k0.half, p.y}, k0.half);
        return;
    }
    // The left side forward, a round end, the right side back, a round start.
    o.line(Outliner::offset(k0.at, leftOf(k0.dir), k0.half));
    for (size_t i = 1; i + 1 < m; ++i) {
        Knot a = knot(i - 1), b = knot(i);
        o.joint(b.at, leftOf(a.dir), leftOf(b.dir), a.length, b.length, b.half, dot(a.dir, b.dir),
                cross(a.dir, b.dir), cross(a.dir, b.dir) < 0);
    }
    Knot last = knot(m - 2), end = knot(m - 1);
    Vec nEnd = leftOf(last.dir);
    o.line(Outliner::offset(end.at, nEnd, end.half));
    o.arc(Outliner::offset(end.at, neg(nEnd), end.half), end.half);
    for (size_t i = m - 2; i >= 1; --i) {
        Knot a = knot(i - 1), b = knot(i);
        o.joint(b.at, neg(leftOf(b.dir)), neg(leftOf(a.dir)), b.length, a.length, b.half, dot(a.dir, b.dir),
                cross(a.dir, b.dir), cross(a.dir, b.dir) > 0);
    }
    Vec nStart = leftOf(k0.dir);
    o.line(Outliner::offset(k0.at, neg(nStart), k0.half));
    o.arc(Outliner::offset(k0.at, nStart, k0.half), k0.half);
}

}  // namespace orvel::geometry
