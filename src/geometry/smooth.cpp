// Smoothing: passes that move each inner point a share of the way towards
// the middle of its two neighbours; the end points stay.
#include "geometry/operations.h"

namespace orvel::geometry {

void smooth(const PageView& in, double amount, int passes, PageBuilder& out, Scratch& scratch) {
    out.begin(in);
    bool still = amount == 0 || passes == 0;
    std::vector<Vec>& cur = scratch.path;
    std::vector<Vec>& next = scratch.next;
    for (int64_t s = 0; s < in.strokes(); ++s) {
        int64_t first = in.first(s), n = in.end(s) - first;
        if (still || n < 3) {
            out.copyStroke(s);
            continue;
        }
        cur.resize(size_t(n));
        next.resize(size_t(n));
        for (int64_t i = 0; i < n; ++i) cur[size_t(i)] = in.point(first + i);
        for (int pass = 0; pass < passes; ++pass) {
            next[0] = cur[0];
            next[size_t(n - 1)] = cur[size_t(n - 1)];
            for (size_t i = 1; i + 1 < size_t(n); ++i) {
                double mx = (cur[i - 1].x + cur[i + 1].x) * 0.5, my = (cur[i - 1].y + cur[i + 1].y) * 0.5;
                next[i] = {cur[i].x + amount * (mx - cur[i].x), cur[i].y + amount * (my - cur[i].y)};
            }
            cur.swap(next);
        }
        out.startStroke(s);
        for (int64_t i = 0; i < n; ++i) out.moved(first + i, cur[size_t(i)]);
        out.endStroke(0, false);
    }
}

}  // namespace orvel::geometry
