// The geometry operations on a checked page. Those that make a page write
// it into a PageBuilder; the scratch buffers are the caller's, kept grown.
#ifndef ORVEL_GEOMETRY_OPERATIONS_H
#define ORVEL_GEOMETRY_OPERATIONS_H

#include <cstdint>
#include <utility>
#include <vector>

#include "geometry/geometry_math.h"
#include "geometry/page_builder.h"
#include "geometry/page_view.h"

namespace orvel::geometry {

constexpr int kTransformed = 1;
constexpr int kWidths = 2;

// The most points a result may have (the operations stop short of more).
constexpr int64_t kMaxResultPoints = INT64_C(1) << 27;

struct Interval {
    double from, to;
};

struct Scratch {
    std::vector<uint8_t> keep;
    std::vector<std::pair<int64_t, int64_t>> ranges;
    std::vector<Vec> path, next;
    std::vector<Interval> intervals;
    std::vector<int64_t> capsules;
};

// A stroke's points where the operation sees them: stored, or after its transform.
class StrokePoints {
public:
    StrokePoints(const PageView& in, int64_t s, bool transformed)
        : in_(in), map_(in.map(s)), transformed_(transformed) {}
    Vec operator[](int64_t k) const { return transformed_ ? map_.apply(in_.point(k)) : in_.point(k); }
    const Map& map() const { return map_; }

private:
    const PageView& in_;
    Map map_;
    bool transformed_;
};

void strokeBounds(const PageView& in, int flags, std::vector<Box>& boxes, Box& page);

// False when the result would have more than kMaxResultPoints points.
bool resample(const PageView& in, double spacing, PageBuilder& out);
bool resampleCount(const PageView& in, int64_t count, PageBuilder& out);
void simplify(const PageView& in, double epsilon, PageBuilder& out, Scratch& scratch);
void smooth(const PageView& in, double amount, int passes, PageBuilder& out, Scratch& scratch);

struct Eraser {
    const double* path;  // x, y interleaved
    int64_t count;
    double radius;
    int flags;
    const double* boxes;  // per stroke, or null: min x, min y, max x, max y
};
bool erase(const PageView& in, const Eraser& eraser, PageBuilder& out, Scratch& scratch);

struct Query {
    int flags;
    const double* boxes;  // as Eraser's
};

// Stroke s's box of a host's array of boxes.
inline Box boxAt(const double* boxes, int64_t s) {
    const double* b = boxes + 4 * s;
    return {b[0], b[1], b[2], b[3]};
}
void hitPoint(const PageView& in, Vec at, double distance, const Query& q, std::vector<int64_t>& found);
void hitRect(const PageView& in, const Box& rect, const Query& q, std::vector<int64_t>& found);
void hitLasso(const PageView& in, const double* polygon, int64_t count, bool wholly, const Query& q,
              std::vector<int64_t>& found);

}  // namespace orvel::geometry

#endif  // ORVEL_GEOMETRY_OPERATIONS_H
