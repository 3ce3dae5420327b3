// Erasing with a round eraser moved along a path: the eraser covers the
// capsules around the path's segments (a disc for a one-point path). Each
// segment of a stroke meets each capsule in one interval of its parameter
// (a capsule is convex); the pieces of the stroke are what lies outside
// the union of those intervals.
#include <algorithm>
#include <cmath>

#include "geometry/operations.h"

namespace orvel::geometry {

namespace {

// Where a + t d lies within r of c: an interval of t, or false.
bool discInterval(Vec a, Vec d, Vec c, double r, Interval& out) {
    Vec f = sub(a, c);
    double dd = dot(d, d), half = dot(f, d), cc = dot(f, f) - r * r;
    if (!(dd > 0)) {
        if (!(cc <= 0)) return false;
        out = {-INFINITY, INFINITY};
        return true;
    }
    double disc = half * half - dd * cc;
    if (!(disc >= 0)) return false;
    double root = std::sqrt(disc);
    out = {(-half - root) / dd, (root - half) / dd};
    return true;
}

// Where lo <= v0 + t dv <= hi.
bool linearInterval(double v0, double dv, double lo, double hi, Interval& out) {
    if (dv == 0) {
        if (!(lo <= v0 && v0 <= hi)) return false;
        out = {-INFINITY, INFINITY};
        return true;
    }
    double t0 = (lo - v0) / dv, t1 = (hi - v0) / dv;
    out = t0 < t1 ? Interval{t0, t1} : Interval{t1, t0};
    return true;
}

// Where a + t d lies in the band of the capsule's straight part.
bool bandInterval(Vec a, Vec d, Vec c0, Vec c1, double r, Interval& out) {
    Vec u = sub(c1, c0);
    double uu = dot(u, u);
    if (!(uu > 0)) return false;
    Vec f = sub(a, c0);
    Interval along, across;
    double halfWidth = r * std::sqrt(uu);
    if (!linearInterval(dot(f, u), dot(d, u), 0, uu, along)) return false;
    if (!linearInterval(cross(u, f), cross(u, d), -halfWidth, halfWidth, across)) return false;
    out = {std::max(along.from, across.from), std::min(along.to, across.to)};
    return out.from <= out.to;
}

// The interval of segment a-b (t in 0 to 1) inside the capsule c0-c1.
bool capsuleInterval(Vec a, Vec b, Vec c0, Vec c1, double r, bool disc1, Interval& out) {
    Vec d = sub(b, a);
    Interval parts[3];
    int n = 0;
    if (discInterval(a, d, c0, r, parts[n])) ++n;
    if (disc1 && discInterval(a, d, c1, r, parts[n])) ++n;
    if (disc1 && bandInterval(a, d, c0, c1, r, parts[n])) ++n;
    if (n == 0) return false;
    out = parts[0];
    for (int i = 1; i < n; ++i) out = {std::min(out.from, parts[i].from), std::max(out.to, parts[i].to)};
    out = {std::max(out.from, 0.0), std::min(out.to, 1.0)};
    return out.from < out.to || (out.from == out.to && d.x == 0 && d.y == 0);
}

class StrokeEraser {
public:
    StrokeEraser(const Eraser& e, Scratch& scratch) : e_(e), scratch_(scratch) {
        for (int64_t j = 0; j < e.count; ++j) {
            Box b;
            b.add(centre(j));
            if (j + 1 < e.count) b.add(centre(j + 1));
            reach_.add(b.grown(e.radius));
        }
    }
    const Box& reach() const { return reach_; }

    // The capsules whose box meets the stroke's box; false when none does.
    bool near(const Box& stroke) {
        std::vector<int64_t>& near = scratch_.capsules;
        near.clear();
        int64_t segments = e_.count > 1 ? e_.count - 1 : 1;
        for (int64_t j = 0; j < segments; ++j) {
            Box b;
            b.add(centre(j));
            if (e_.count > 1) b.add(centre(j + 1));
            if (b.grown(e_.radius).meets(stroke)) near.push_back(j);
        }
        return !near.empty();
    }

    // The merged intervals of segment a-b inside the eraser, in order.
    const std::vector<Interval>& inside(Vec a, Vec b) {
        std::vector<Interval>& out = scratch_.intervals;
        out.clear();
        Box seg;
        seg.add(a);
        seg.add(b);
        for (int64_t j : scratch_.capsules) {
            bool two = e_.count > 1;
            Box cb;
            cb.add(centre(j));
            if (two) cb.add(centre(j + 1));
            if (!cb.grown(e_.radius).meets(seg)) continue;
            Interval i;
            if (capsuleInterval(a, b, centre(j), two ? centre(j + 1) : centre(j), e_.radius, two, i))
                out.push_back(i);
        }
        if (out.size() > 1) {
            std::sort(out.begin(), out.end(), [](const Interval& x, const Interval& y) {
                return x.from < y.from || (x.from == y.from && x.to < y.to);
            });
            size_t w = 0;
            for (size_t i = 1; i < out.size(); ++i) {
                if (out[i].from <= out[w].to) {
                    if (out[i].to > out[w].to) out[w].to = out[i].to;
                } else {
                    out[++w] = out[i];
                }
            }
            out.resize(w + 1);
        }
        return out;
    }

private:
    Vec centre(int64_t j) const { return {e_.path[2 * j], e_.path[2 * j + 1]}; }

    const Eraser& e_;
    Scratch& scratch_;
    Box reach_;
};

bool touched(const PageView& in, int64_t s, const StrokePoints& pts, StrokeEraser& eraser) {
    int64_t first = in.first(s), end = in.end(s);
    if (end - first == 1) return !eraser.inside(pts[first], pts[first]).empty();
    for (int64_t k = first; k + 1 < end; ++k)
        if (!eraser.inside(pts[k], pts[k + 1]).empty()) return true;
    return false;
}

// Writes the pieces of stroke s outside the eraser.
void cutStroke(const PageView& in, int64_t s, const StrokePoints& pts, StrokeEraser& eraser,
               PageBuilder& out) {
    int64_t first = in.first(s), end = in.end(s);
    if (end - first == 1) return;  // a touched dot goes whole
    bool open = false;
    auto close = [&] {
        out.endStroke(2, true);
        open = false;
    };
    for (int64_t k = first; k + 1 < end; ++k) {
        const std::vector<Interval>& inside = eraser.inside(pts[k], pts[k + 1]);
        if (!open && (inside.empty() || inside[0].from > 0)) {
            out.startStroke(s);
            out.keep(k);
            open = true;
        }
        for (const Interval& i : inside) {
            if (open) {
                if (i.from > 0) out.interpolate(k, i.from);
                close();
            }
            if (i.to < 1) {
                out.startStroke(s);
                out.interpolate(k, i.to);
                open = true;
            }
        }
        if (open) out.keep(k + 1);
        if (out.pointCount() > kMaxResultPoints) return;
    }
    if (open) close();
}

}  // namespace

bool erase(const PageView& in, const Eraser& e, PageBuilder& out, Scratch& scratch) {
    out.begin(in);
    StrokeEraser eraser(e, scratch);
    bool transformed = e.flags & kTransformed;
    for (int64_t s = 0; s < in.strokes(); ++s) {
        if (e.boxes && !boxAt(e.boxes, s).meets(eraser.reach())) {
            out.copyStroke(s);
            continue;
        }
        StrokePoints pts(in, s, transformed);
        Box box;
        for (int64_t k = in.first(s); k < in.end(s); ++k) box.add(pts[k]);
        if (!eraser.near(box) || !touched(in, s, pts, eraser)) {
            out.copyStroke(s);
            continue;
        }
        cutStroke(in, s, pts, eraser, out);
        if (out.pointCount() > kMaxResultPoints) return false;
    }
    return true;
}

}  // namespace orvel::geometry
