// Hit tests: strokes near a point, crossing a rectangle, inside a lasso.
#include "geometry/operations.h"

namespace orvel::geometry {

namespace {

// Whether segment a-b meets the rectangle (Liang-Barsky clipping).
bool segmentMeetsBox(Vec a, Vec b, const Box& r) {
    if (r.holds(a) || r.holds(b)) return true;
    Vec d = sub(b, a);
    double lo = 0, hi = 1;
    // A point at t lies inside edge i while t * p[i] <= q[i]. For a box from 0 to 10 and a segment
    // from (-5, 5) to (15, 5), the left edge gives lo = -5 / -20 = 0.25 and the right one hi = 15
    // / 20 = 0.75, so they meet.
    const double p[4] = {-d.x, d.x, -d.y, d.y};
    const double q[4] = {a.x - r.minX, r.maxX - a.x, a.y - r.minY, r.maxY - a.y};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            // Parallel to this edge and beyond it: no t can help, and dividing by p[i] must be
            // avoided.
            if (q[i] < 0) return false;
            continue;
        }
        double t = q[i] / p[i];
        if (p[i] < 0) {
            if (t > lo) lo = t;
        } else if (t < hi) {
            hi = t;
        }
        if (lo > hi) return false;
    }
    return true;
}

// Even-odd rule.
bool insidePolygon(Vec p, const double* poly, int64_t n) {
    bool in = false;
    for (int64_t i = 0, j = n - 1; i < n; j = i++) {
        double xi = poly[2 * i], yi = poly[2 * i + 1], xj = poly[2 * j], yj = poly[2 * j + 1];
        // An edge counts when exactly one end is above p.y, so a vertex at that very height is not
        // counted twice. The same test keeps level edges from reaching the division by zero.
        if ((yi > p.y) != (yj > p.y) && p.x < (xj - xi) * (p.y - yi) / (yj - yi) + xi) in = !in;
    }
    return in;
}

int sign(double v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }

// Just a bounding box test, so p must already be known to lie on the line through a and b;
// segmentsMeet checks for a zero cross product first.
bool onSegment(Vec a, Vec b, Vec p) {
    return (a.x < b.x ? a.x : b.x) <= p.x && p.x <= (a.x > b.x ? a.x : b.x) &&
           (a.y < b.y ? a.y : b.y) <= p.y && p.y <= (a.y > b.y ? a.y : b.y);
}

bool segmentsMeet(Vec a, Vec b, Vec c, Vec d) {
    int o1 = sign(cross(sub(b, a), sub(c, a))), o2 = sign(cross(sub(b, a), sub(d, a)));
    int o3 = sign(cross(sub(d, c), sub(a, c))), o4 = sign(cross(sub(d, c), sub(b, c)));
    // A zero sign differs from 1 and -1, so touching counts: (0,0)-(4,0) and (2,0)-(2,3) give
    // signs 0, 1 and 1, -1.
    if (o1 != o2 && o3 != o4) return true;
    // Segments on one line have four zero signs and fail the test above; they meet if an end of
    // one lies on the other.
    return (o1 == 0 && onSegment(a, b, c)) || (o2 == 0 && onSegment(a, b, d)) ||
           (o3 == 0 && onSegment(c, d, a)) || (o4 == 0 && onSegment(c, d, b));
}

bool crossesPolygon(Vec a, Vec b, const double* poly, int64_t n) {
    // Starting j at the last vertex includes the closing edge, so the polygon need not repeat its
    // first point.
    for (int64_t i = 0, j = n - 1; i < n; j = i++)
        if (segmentsMeet(a, b, {poly[2 * j], poly[2 * j + 1]}, {poly[2 * i], poly[2 * i + 1]})) return true;
    return false;
}

bool strokeNear(const PageView& in, int64_t s, Vec at, double r2, bool transformed) {
    StrokePoints pts(in, s, transformed);
    int64_t first = in.first(s), end = in.end(s);
    if (first == end) return false;
    Vec prev = pts[first];
    // A single point has no segment for the loop below. A distance equal to the radius is a hit,
    // here and in the loop.
    if (end - first == 1) return !(dot(sub(at, prev), sub(at, prev)) > r2);
    for (int64_t k = first + 1; k < end; ++k) {
        Vec p = pts[k];
        if (!(segmentDistance2(at, prev, p) > r2)) return true;
        prev = p;
    }
    return false;
}

bool strokeMeetsBox(const PageView& in, int64_t s, const Box& r, bool transformed) {
    StrokePoints pts(in, s, transformed);
    int64_t first = in.first(s), end = in.end(s);
    if (first == end) return false;
    Vec prev = pts[first];
    if (end - first == 1) return r.holds(prev);
    for (int64_t k = first + 1; k < end; ++k) {
        Vec p = pts[k];
        if (segmentMeetsBox(prev, p, r)) return true;
        prev = p;
    }
    return false;
}

bool strokeInLasso(const PageView& in, int64_t s, const double* poly, int64_t n, bool wholly,
                   bool transformed) {
    StrokePoints pts(in, s, transformed);
    int64_t first = in.first(s), end = in.end(s);
    // Without this, a stroke of no points would fall through the loop and count as wholly inside.
    if (first == end) return false;
    for (int64_t k = first; k < end; ++k) {
        bool inside = insidePolygon(pts[k], poly, n);
        if (wholly && !inside) return false;
        // The crossing test catches a segment that passes through the lasso with both ends
        // outside. The last point has no segment after it.
        if (!wholly && (inside || (k + 1 < end && crossesPolygon(pts[k], pts[k + 1], poly, n)))) return true;
    }
    // When wholly is set, no point was found outside; otherwise nothing touched the lasso.
    return wholly;
}

}  // namespace

// Squares the distance once, so that strokeNear needs no square roots. The indices in found come
// out in ascending order.
void hitPoint(const PageView& in, Vec at, double distance, const Query& q, std::vector<int64_t>& found) {
    found.clear();
    Box probe;
    probe.add(at);
    probe = probe.grown(distance);
    for (int64_t s = 0; s < in.strokes(); ++s) {
        // The boxes only spare the exact test, so they must enclose the points in the coordinates
        // the flags select, or strokes that hit are skipped.
        if (q.boxes && !boxAt(q.boxes, s).meets(probe)) continue;
        if (strokeNear(in, s, at, distance * distance, q.flags & kTransformed)) found.push_back(s);
    }
}

void hitRect(const PageView& in, const Box& rect, const Query& q, std::vector<int64_t>& found) {
    found.clear();
    for (int64_t s = 0; s < in.strokes(); ++s) {
        if (q.boxes && !boxAt(q.boxes, s).meets(rect)) continue;
        if (strokeMeetsBox(in, s, rect, q.flags & kTransformed)) found.push_back(s);
    }
}

// A polygon of no points finds nothing: its box is empty and meets no other, and without boxes
// insidePolygon returns false for each point.
void hitLasso(const PageView& in, const double* polygon, int64_t count, bool wholly, const Query& q,
              std::vector<int64_t>& found) {
    found.clear();
    Box around;
    for (int64_t i = 0; i < count; ++i) around.add(Vec{polygon[2 * i], polygon[2 * i + 1]});
    for (int64_t s = 0; s < in.strokes(); ++s) {
        if (q.boxes && !boxAt(q.boxes, s).meets(around)) continue;
        if (strokeInLasso(in, s, polygon, count, wholly, q.flags & kTransformed)) found.push_back(s);
    }
}

}  // namespace orvel::geometry
