// The arithmetic every geometry operation shares: points, boxes, the affine
// map of a transform and the distances between points and segments. Plain
// double arithmetic in a fixed order (this folder is built without
// contraction into fused multiply-adds and, on 32-bit x86, with SSE2), so
// that every platform gives the same bits.
#ifndef ORVEL_GEOMETRY_GEOMETRY_MATH_H
#define ORVEL_GEOMETRY_GEOMETRY_MATH_H

#include <cmath>

namespace orvel::geometry {

struct Vec {
    double x = 0, y = 0;
};

inline Vec sub(Vec a, Vec b) { return {a.x - b.x, a.y - b.y}; }
inline double dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y; }
inline double cross(Vec a, Vec b) { return a.x * b.y - a.y * b.x; }
inline Vec along(Vec a, Vec d, double t) { return {a.x + t * d.x, a.y + t * d.y}; }

// x' = a x + b y + c, y' = d x + e y + f. Kept apart from the library's own
// affine type, whose inline functions are compiled with other flags.
struct Map {
    double a = 1, b = 0, c = 0, d = 0, e = 1, f = 0;

    // This after o: a point goes through o first.
    Map after(const Map& o) const {
        return {a * o.a + b * o.d, a * o.b + b * o.e, a * o.c + b * o.f + c,
                d * o.a + e * o.d, d * o.b + e * o.e, d * o.c + e * o.f + f};
    }
    Vec apply(Vec p) const { return {a * p.x + b * p.y + c, d * p.x + e * p.y + f}; }
    double scale() const { return std::sqrt(std::fabs(a * e - b * d)); }
};

struct Box {
    double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;

    void add(Vec p) {
        if (p.x < minX) minX = p.x;
        if (p.x > maxX) maxX = p.x;
        if (p.y < minY) minY = p.y;
        if (p.y > maxY) maxY = p.y;
    }
    void add(const Box& o) {
        if (o.minX < minX) minX = o.minX;
        if (o.maxX > maxX) maxX = o.maxX;
        if (o.minY < minY) minY = o.minY;
        if (o.maxY > maxY) maxY = o.maxY;
    }
    bool empty() const { return !(minX <= maxX && minY <= maxY); }
    Box grown(double r) const { return empty() ? *this : Box{minX - r, minY - r, maxX + r, maxY + r}; }
    bool meets(const Box& o) const {
        return !empty() && !o.empty() && minX <= o.maxX && o.minX <= maxX && minY <= o.maxY && o.minY <= maxY;
    }
    bool holds(Vec p) const { return minX <= p.x && p.x <= maxX && minY <= p.y && p.y <= maxY; }
};

// The squared distance from p to the segment a-b (to a when they coincide).
inline double segmentDistance2(Vec p, Vec a, Vec b) {
    Vec d = sub(b, a), f = sub(p, a);
    double len2 = dot(d, d);
    double t = len2 > 0 ? dot(f, d) / len2 : 0;
    if (!(t > 0)) return dot(f, f);
    if (t >= 1) {
        Vec g = sub(p, b);
        return dot(g, g);
    }
    Vec q = sub(p, along(a, d, t));
    return dot(q, q);
}

// Rounds to the nearest integer, halves away from zero.
inline double roundHalfAway(double v) { return v < 0 ? -std::floor(0.5 - v) : std::floor(v + 0.5); }

}  // namespace orvel::geometry

#endif  // ORVEL_GEOMETRY_GEOMETRY_MATH_H
