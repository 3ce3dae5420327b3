#include "geometry/outline.h"

#include <cmath>

namespace orvel::geometry {

namespace {

// Joints that turn by less than this (its cosine) meet at the offsets'
// crossing; sharper ones get a round join on their outer side.
constexpr double kMiterCosine = 0.866;

Vec unit(Vec v) {
    double len = std::sqrt(dot(v, v));
    return {v.x / len, v.y / len};
}

struct Side {
    std::vector<OutlineNode>& out;
    void line(Vec p) { out.push_back({p.x, p.y, 0}); }
    void arc(Vec p, double r) { out.push_back({p.x, p.y, r}); }
};

// The joint at p between a segment of normal n0 and one of normal n1 (the
// side's own normals: the path's left ones, or the right ones backwards),
// half-width h; `outer` when the path turns away from this side.
void joint(Side& side, Vec p, Vec n0, Vec n1, double h, double cosine, bool outer) {
    if (cosine > kMiterCosine) {
        Vec m = {n0.x + n1.x, n0.y + n1.y};
        double k = 2 * h / dot(m, m);
        side.line({p.x + k * m.x, p.y + k * m.y});
        return;
    }
    side.line({p.x + h * n0.x, p.y + h * n0.y});
    Vec b = {p.x + h * n1.x, p.y + h * n1.y};
    if (outer)
        side.arc(b, h);
    else
        side.line(b);
}

}  // namespace

void strokeOutline(const double* xy, const double* widths, int64_t n, std::vector<OutlineNode>& out,
                   std::vector<Vec>& pts) {
    out.clear();
    // Each distinct point, then (its half-width, 0).
    std::vector<Vec>& at = pts;
    at.clear();
    for (int64_t i = 0; i < n; ++i) {
        Vec p = {xy[2 * i], xy[2 * i + 1]};
        double h = widths[i] * 0.5;
        if (!at.empty() && p.x == at.back().x && p.y == at.back().y) continue;
        at.push_back(p);
        at.push_back({h, 0});
    }
    size_t m = at.size() / 2;
    if (m == 0) return;
    auto point = [&](size_t i) { return at[2 * i]; };
    auto hw = [&](size_t i) { return at[2 * i + 1].x; };
    Side side{out};
    if (m == 1) {
        Vec p = point(0);
        double h = hw(0);
        side.line({p.x + h, p.y});
        side.arc({p.x - h, p.y}, h);
        side.arc({p.x + h, p.y}, h);
        return;
    }
    auto dir = [&](size_t i) { return unit(sub(point(i + 1), point(i))); };
    auto left = [](Vec d) { return Vec{-d.y, d.x}; };
    // The left side forward.
    Vec d0 = dir(0), n0 = left(d0);
    side.line({point(0).x + hw(0) * n0.x, point(0).y + hw(0) * n0.y});
    for (size_t i = 1; i + 1 < m; ++i) {
        Vec d1 = dir(i), n1 = left(d1);
        joint(side, point(i), n0, n1, hw(i), dot(d0, d1), cross(d0, d1) < 0);
        d0 = d1;
        n0 = n1;
    }
    Vec e = point(m - 1);
    double he = hw(m - 1);
    side.line({e.x + he * n0.x, e.y + he * n0.y});
    side.arc({e.x - he * n0.x, e.y - he * n0.y}, he);  // the round end
    // The right side back.
    for (size_t i = m - 2; i >= 1; --i) {
        Vec dPrev = dir(i - 1), nPrev = left(dPrev);
        // Backwards the side's normals are the negated left ones, in reverse order.
        joint(side, point(i), {-n0.x, -n0.y}, {-nPrev.x, -nPrev.y}, hw(i), dot(d0, dPrev), cross(dPrev, d0) > 0);
        d0 = dPrev;
        n0 = nPrev;
    }
    Vec s = point(0);
    double hs = hw(0);
    side.line({s.x - hs * n0.x, s.y - hs * n0.y});
    side.arc({s.x + hs * n0.x, s.y + hs * n0.y}, hs);  // the round start
}

}  // namespace orvel::geometry
