/*
 * Builds input pages stroke by stroke and turns pages and results back into vectors that tests can
 * compare. The builder appends to parallel arrays in which each stroke is closed by an end offset,
 * so every way of adding a stroke must extend all the per-stroke arrays together. Strokes go into
 * the current container, which is the body until another is added. The distance functions give
 * tests a plain reference to measure against, and the hash functions chain, each taking the value
 * the last one returned.
 */
#include "geometry/geometry_pages.h"

#include <cmath>

namespace geometry_test {

// Container 0 is the body: it has no parent and no transform, both written as -1.
PageMaker::PageMaker() {
    input_.containerTag = {85};
    input_.containerParent = {-1};
    input_.containerTransform = {-1};
    input_.containerAttributeFlags = {0};
    input_.containerAttributeInt = {0};
    input_.containerAttributeFraction = {0};
}

// Leaves the pressure and verb offsets to the caller, who must push one of each. Offsets count
// points, not floats: strokes of 3 and 2 points end at 3 and 5.
void PageMaker::add(uint8_t tag, const std::vector<Pt>& points) {
    for (const Pt& p : points) {
        input_.points.push_back(float(p.x));
        input_.points.push_back(float(p.y));
    }
    input_.pointOffsets.push_back(int64_t(input_.points.size() / 2));
    input_.tags.push_back(tag);
    input_.strokeContainer.push_back(current_);
}

void PageMaker::track(const std::vector<Pt>& points, const std::vector<float>& pressure) {
    add(84, points);
    input_.pressure.insert(input_.pressure.end(), pressure.begin(), pressure.end());
    input_.pressureOffsets.push_back(int64_t(input_.pressure.size()));
    // Repeating the current total gives this stroke an empty range of verbs.
    input_.verbOffsets.push_back(int64_t(input_.verbs.size()));
}

void PageMaker::points(const std::vector<Pt>& points) {
    add(50, points);
    input_.pressureOffsets.push_back(int64_t(input_.pressure.size()));
    input_.verbOffsets.push_back(int64_t(input_.verbs.size()));
}

void PageMaker::outline(const std::vector<Pt>& points, const std::vector<uint8_t>& verbs) {
    add(83, points);
    input_.verbs.insert(input_.verbs.end(), verbs.begin(), verbs.end());
    input_.pressureOffsets.push_back(int64_t(input_.pressure.size()));
    input_.verbOffsets.push_back(int64_t(input_.verbs.size()));
}

// The new container hangs from the body even when another is current, and nothing switches back to
// the body afterwards. Both indexes are read before the arrays grow: with one transform stored, 6
// / 6 = 1 names the second.
void PageMaker::container(const float transform[6], float width) {
    current_ = int32_t(input_.containerTag.size());
    input_.containerTag.push_back(57);
    input_.containerParent.push_back(0);
    input_.containerTransform.push_back(int32_t(input_.transformOwn.size() / 6));
    input_.transformOwn.insert(input_.transformOwn.end(), transform, transform + 6);
    input_.containerAttributeFlags.push_back(ORVEL_PAGE_HAS_FRACTION);
    input_.containerAttributeInt.push_back(0);
    input_.containerAttributeFraction.push_back(width);
}

void PageMaker::randomTrack(Random& r, int64_t n) {
    std::vector<Pt> pts;
    std::vector<float> pressure;
    // Coordinates are whole sixteenths, so the start lies between 512 and 3583 units and each
    // division by 16 is exact.
    int64_t x = 16 * (512 + r.below(3072)), y = 16 * (512 + r.below(3072));
    int64_t dx = r.below(65) - 32, dy = r.below(65) - 32;
    for (int64_t i = 0; i < n; ++i) {
        pts.push_back({double(x) / 16, double(y) / 16});
        pressure.push_back(float(r.below(256)) / 256);
        dx += r.below(17) - 8;
        dy += r.below(17) - 8;
        // Halving keeps the speed bounded: a step of 72 becomes 36.
        if (dx > 64 || dx < -64) dx /= 2;
        if (dy > 64 || dy < -64) dy /= 2;
        x += dx;
        y += dy;
        if (r.below(10) == 0) x += r.below(2) ? 800 : -800;  // a long jump now and then
        if (x < 0) x = 0;
        if (y < 0) y = 0;
        // 65535 sixteenths is 4095.9375, the last grid value below 4096.
        if (x > 65535) x = 65535;
        if (y > 65535) y = 65535;
    }
    track(pts, pressure);
}

std::vector<Stroke> strokesOf(const OrvelPage& p) {
    std::vector<Stroke> out;
    for (int64_t s = 0; s < p.strokeCount; ++s) {
        Stroke st{p.tags[s], s, {}, {}, {}};
        for (int64_t k = p.pointOffsets[s]; k < p.pointOffsets[s + 1]; ++k)
            st.points.push_back({p.points[2 * k], p.points[2 * k + 1]});
        if (p.pressureOffsets)
            st.pressure.assign(p.pressure + p.pressureOffsets[s], p.pressure + p.pressureOffsets[s + 1]);
        if (p.verbOffsets) st.verbs.assign(p.verbs + p.verbOffsets[s], p.verbs + p.verbOffsets[s + 1]);
        out.push_back(st);
    }
    return out;
}

// The page alone can only number its own strokes. Here source becomes the input stroke, so pieces
// of one stroke share it.
std::vector<Stroke> strokesOf(const OrvelGeometryPage& out) {
    std::vector<Stroke> s = strokesOf(out.page);
    for (size_t i = 0; i < s.size(); ++i) s[i].source = out.sourceStroke[i];
    return s;
}

double segmentDistance(Pt p, Pt a, Pt b) {
    double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
    // A segment of no length would divide by zero, so t stays 0 and the distance is to a.
    double t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0;
    t = t < 0 ? 0 : (t > 1 ? 1 : t);
    double qx = a.x + t * dx - p.x, qy = a.y + t * dy - p.y;
    return std::sqrt(qx * qx + qy * qy);
}

double distanceToPath(Pt p, const std::vector<Pt>& path) {
    // A single point has no segment for the loop. An empty path gives infinity.
    if (path.size() == 1) return segmentDistance(p, path[0], path[0]);
    double best = INFINITY;
    for (size_t i = 0; i + 1 < path.size(); ++i)
        best = std::fmin(best, segmentDistance(p, path[i], path[i + 1]));
    return best;
}

uint64_t hashBytes(const void* data, size_t size, uint64_t h) {
    const unsigned char* b = static_cast<const unsigned char*>(data);
    // A size of 0 returns h unchanged without reading data.
    for (size_t i = 0; i < size; ++i) h = (h ^ b[i]) * 1099511628211ull;
    return h;
}

uint64_t hashOf(const OrvelGeometryPage& out, uint64_t h) {
    const OrvelPage& p = out.page;
    h = hashBytes(&p.strokeCount, 8, h);
    h = hashBytes(p.points, size_t(p.pointCount) * 8, h);
    h = hashBytes(p.pressure, size_t(p.pressureCount) * 4, h);
    h = hashBytes(p.verbs, size_t(p.verbCount), h);
    h = hashBytes(p.pointOffsets, size_t(p.strokeCount + 1) * 8, h);
    h = hashBytes(out.sourceStroke, size_t(p.strokeCount) * 8, h);
    return h;
}

}  // namespace geometry_test
