// Pages for the geometry tests: strokes given point by point, random
// strokes from an integer generator (the same on every target), and the
// results of the C interface read back as plain vectors.
#ifndef ORVEL_TESTS_GEOMETRY_GEOMETRY_PAGES_H
#define ORVEL_TESTS_GEOMETRY_GEOMETRY_PAGES_H

#include <cstdint>
#include <vector>

#include "OrvelGeometry.h"
#include "support/page_input.h"

namespace geometry_test {

struct Pt {
    double x, y;
};

// splitmix64: the same numbers everywhere.
class Random {
public:
    explicit Random(uint64_t seed) : state_(seed) {}
    uint64_t next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // 0 to n - 1.
    int64_t below(int64_t n) { return int64_t(next() % uint64_t(n)); }

private:
    uint64_t state_;
};

// A page whose strokes are all in the body, with optional per-stroke
// pressure (tracks) and verbs (outlines).
class PageMaker {
public:
    PageMaker();
    // A track (pressure given, one per point), else bare points (tag 50).
    void track(const std::vector<Pt>& points, const std::vector<float>& pressure);
    void points(const std::vector<Pt>& points);
    void outline(const std::vector<Pt>& points, const std::vector<uint8_t>& verbs);
    // A container (in the body) with a transform and a width; the next strokes go in it.
    void container(const float transform[6], float width);
    // A random stroke: a walk of n points on the 1/16 grid, in a 4096 square.
    void randomTrack(Random& r, int64_t n);
    OrvelPage page() const { return input_.page(); }
    orvel_test::PageInput& input() { return input_; }

private:
    void add(uint8_t tag, const std::vector<Pt>& points);
    orvel_test::PageInput input_;
    int32_t current_ = 0;
};

// One stroke of a result.
struct Stroke {
    uint8_t tag;
    int64_t source;
    std::vector<Pt> points;
    std::vector<float> pressure;
    std::vector<uint8_t> verbs;
};
std::vector<Stroke> strokesOf(const OrvelGeometryPage& out);
std::vector<Stroke> strokesOf(const OrvelPage& page);

// Distances to a polyline.
double distanceToPath(Pt p, const std::vector<Pt>& path);
double segmentDistance(Pt p, Pt a, Pt b);

// A 64-bit hash of every array of a result (FNV-1a over the bytes).
uint64_t hashOf(const OrvelGeometryPage& out, uint64_t h = 14695981039346656037ull);
uint64_t hashBytes(const void* data, size_t size, uint64_t h);

}  // namespace geometry_test

#endif  // ORVEL_TESTS_GEOMETRY_GEOMETRY_PAGES_H
