// Ramer-Douglas-Peucker simplification, with a stack of ranges instead of
// recursion: a range keeps its farthest point when that lies beyond epsilon
// of the range's chord, and is split there.
#include "geometry/operations.h"

namespace orvel::geometry {

namespace {

void simplifyStroke(const PageView& in, int64_t s, double eps2, PageBuilder& out, Scratch& scratch) {
    int64_t first = in.first(s), n = in.end(s) - first;
    out.startStroke(s);
    std::vector<uint8_t>& keep = scratch.keep;
    keep.assign(size_t(n), 0);
    if (n > 0) keep[0] = keep[size_t(n - 1)] = 1;
    auto& ranges = scratch.ranges;
    ranges.clear();
    if (n > 2) ranges.push_back({0, n - 1});
    while (!ranges.empty()) {
        auto [a, b] = ranges.back();
        ranges.pop_back();
        Vec pa = in.point(first + a), pb = in.point(first + b);
        double farthest = -1;
        int64_t at = -1;
        for (int64_t i = a + 1; i < b; ++i) {
            double d2 = segmentDistance2(in.point(first + i), pa, pb);
            if (d2 > farthest) {
                farthest = d2;
                at = i;
            }
        }
        if (!(farthest > eps2)) continue;
        keep[size_t(at)] = 1;
        if (b - at > 1) ranges.push_back({at, b});
        if (at - a > 1) ranges.push_back({a, at});
    }
    for (int64_t i = 0; i < n; ++i)
        if (keep[size_t(i)]) out.keep(first + i);
    out.endStroke(0, false);
}

}  // namespace

void simplify(const PageView& in, double epsilon, PageBuilder& out, Scratch& scratch) {
    out.begin(in);
    double eps2 = epsilon * epsilon;
    for (int64_t s = 0; s < in.strokes(); ++s) simplifyStroke(in, s, eps2, out, scratch);
}

}  // namespace orvel::geometry
