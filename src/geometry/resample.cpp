// Resampling: at a spacing (each next point at that distance from the one
// before, found along the path) and to a number of points spread evenly by
// arc length.
#include <cmath>

#include "geometry/operations.h"

namespace orvel::geometry {

namespace {

// A segment end this close to the spacing counts as at the spacing, so that
// a resampled stroke, stored as floats, resamples to itself.
constexpr double kSpacingSlack = 1.0 / 1024;

// The points of stroke s at the spacing d.
void resampleStroke(const PageView& in, int64_t s, double d, PageBuilder& out) {
    int64_t first = in.first(s), end = in.end(s);
    out.startStroke(s);
    if (first == end) {
        out.endStroke(0, false);
        return;
    }
    out.keep(first);
    Vec cur = in.point(first);
    bool lastKept = first == end - 1;  // the stroke's last point is the last one put
    for (int64_t k = first; k + 1 < end && out.pointCount() <= kMaxResultPoints; ++k) {
        Vec a = in.point(k), b = in.point(k + 1), dir = sub(b, a);
        double dd = dot(dir, dir), ts = 0;
        lastKept = false;
        while (out.pointCount() <= kMaxResultPoints) {
            Vec toEnd = sub(b, cur);
            double reach = std::sqrt(dot(toEnd, toEnd));
            if (!(reach >= d - kSpacingSlack)) break;  // the segment ends within d
            if (reach <= d + kSpacingSlack) {
                out.keep(k + 1);
                cur = b;
                lastKept = true;
                break;
            }
            // The root past ts of |a + t dir - cur| = d.
            Vec f = sub(a, cur);
            double half = dot(f, dir), c = dot(f, f) - d * d;
            double disc = half * half - dd * c;
            double t = (std::sqrt(disc) - half) / dd;
            if (!(t > ts && t < 1)) break;  // no progress left (degenerate values)
            out.interpolate(k, t);
            // From the point as stored, so that the result, resampled again,
            // measures the same distances.
            Vec made = along(a, dir, t);
            cur = {double(float(made.x)), double(float(made.y))};
            ts = t;
        }
    }
    if (!lastKept) {
        Vec last = in.point(end - 1);
        if (last.x != cur.x || last.y != cur.y) out.keep(end - 1);
    }
    out.endStroke(0, false);
}

// The count points of stroke s, evenly spaced by arc length.
void resampleStrokeCount(const PageView& in, int64_t s, int64_t count, PageBuilder& out) {
    int64_t first = in.first(s), end = in.end(s);
    out.startStroke(s);
    if (first == end) {
        out.endStroke(0, false);
        return;
    }
    double total = 0;
    for (int64_t k = first; k + 1 < end; ++k) {
        Vec g = sub(in.point(k + 1), in.point(k));
        total = total + std::sqrt(dot(g, g));
    }
    out.keep(first);
    int64_t k = first;
    double before = 0, len = 0;  // arc length up to point k; segment k's length
    if (k + 1 < end) {
        Vec g = sub(in.point(k + 1), in.point(k));
        len = std::sqrt(dot(g, g));
    }
    for (int64_t j = 1; j + 1 < count; ++j) {
        double at = total * double(j) / double(count - 1);
        while (k + 2 < end && before + len < at) {
            before = before + len;
            ++k;
            Vec g = sub(in.point(k + 1), in.point(k));
            len = std::sqrt(dot(g, g));
        }
        if (k + 1 >= end || !(len > 0)) {
            out.keep(k);
            continue;
        }
        double t = (at - before) / len;
        out.interpolate(k, t < 0 ? 0 : (t > 1 ? 1 : t));
    }
    if (count > 1) out.keep(end - 1);
    out.endStroke(0, false);
}

}  // namespace

bool resample(const PageView& in, double spacing, PageBuilder& out) {
    out.begin(in);
    for (int64_t s = 0; s < in.strokes(); ++s) {
        resampleStroke(in, s, spacing, out);
        if (out.pointCount() > kMaxResultPoints) return false;
    }
    return true;
}

bool resampleCount(const PageView& in, int64_t count, PageBuilder& out) {
    out.begin(in);
    for (int64_t s = 0; s < in.strokes(); ++s) {
        resampleStrokeCount(in, s, count, out);
        if (out.pointCount() > kMaxResultPoints) return false;
    }
    return true;
}

}  // namespace orvel::geometry
