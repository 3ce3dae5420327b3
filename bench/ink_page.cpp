/*
 * Builds ink pages from seeded random generators. The overload for a shape draws strokes, each
 * with a length, a path and a pressure curve, and passes them to the overload for given strokes.
 * That one takes the strokes over, cuts them into consecutive groups and derives two parallel
 * lists with one entry per stroke: records pointing into the float data, and fixed-point copies.
 * The order of the draws is part of the result, so adding or moving one changes what follows it.
 */
#include "ink_page.h"

#include "fixed_point.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <utility>

namespace orvel_bench {

namespace {

constexpr float COORD_MAX = 4095.9f;
constexpr double PI = 3.141592653589793;

// A uniform double in [0, 1) from the generator's raw output, so that the
// workload is the same with every standard library.
double unit(std::mt19937& rng) { return static_cast<double>(rng() >> 8) * (1.0 / 16777216.0); }

int strokeLength(std::mt19937& rng, const InkShape& shape) {
    if (shape.lengths == LengthRule::Uniform) {
        // Both ends count, so 16..256 gives a span of 241; maxPoints must not be below minPoints.
        auto span = static_cast<std::uint32_t>(shape.maxPoints - shape.minPoints + 1);
        return shape.minPoints + static_cast<int>(rng() % span);
    }
    // Truncated exponential: the lengths cluster near the minimum with a
    // long tail.
    double extra = -shape.meanExtraPoints * std::log(1.0 - unit(rng));
    // unit() stays below 1, so the logarithm is finite and extra is not negative. With a draw of
    // 0.5, a mean of 48 and a minimum of 16, extra is 33.27 and the length 49.
    int length = shape.minPoints + static_cast<int>(extra);
    return std::min(length, shape.maxPoints);
}

float clampCoordinate(float v) { return std::clamp(v, 0.0f, COORD_MAX); }

// A pen path: a random start, a heading that turns slowly and small steps.
InkStroke makeStroke(std::mt19937& rng, int length) {
    InkStroke stroke;
    stroke.points.reserve(static_cast<std::size_t>(length) * 2);
    float x = static_cast<float>(unit(rng) * COORD_MAX);
    float y = static_cast<float>(unit(rng) * COORD_MAX);
    double heading = unit(rng) * 2.0 * PI;
    for (int i = 0; i < length; ++i) {
        heading += (unit(rng) - 0.5) * 0.6;
        double step = 1.0 + 4.0 * unit(rng);
        // The heading is not turned at an edge, so a path that runs into one slides along it until
        // the heading drifts back.
        x = clampCoordinate(x + static_cast<float>(step * std::cos(heading)));
        y = clampCoordinate(y + static_cast<float>(step * std::sin(heading)));
        stroke.points.push_back(x);
        stroke.points.push_back(y);
    }
    stroke.pressure = penPressure(static_cast<std::size_t>(length), 0.4 + 0.6 * unit(rng));
    return stroke;
}

// Splits the interleaved points into separate x and y blocks; the count comes from pressure, so
// points must hold twice as many values.
FixedStroke toFixed(const InkStroke& stroke) {
    FixedStroke fixed;
    std::size_t n = stroke.pressure.size();
    fixed.x.reserve(n);
    fixed.y.reserve(n);
    fixed.pressure.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        fixed.x.push_back(encodeCoordinate(stroke.points[2 * i]));
        fixed.y.push_back(encodeCoordinate(stroke.points[2 * i + 1]));
        fixed.pressure.push_back(encodePressure(stroke.pressure[i]));
    }
    return fixed;
}

std::array<float, INK_TRANSFORM_FLOATS> makeTransform(std::mt19937& rng) {
    float scale = static_cast<float>(0.5 + unit(rng));
    float angle = static_cast<float>((unit(rng) - 0.5) * 0.5);
    float c = scale * std::cos(angle);
    float s = scale * std::sin(angle);
    float tx = static_cast<float>(unit(rng) * 2000.0);
    float ty = static_cast<float>(unit(rng) * 2000.0);
    // Row by row: rotation and scale with the translation in the third column, then a constant
    // last row.
    return {c, -s, tx, s, c, ty, 0.0f, 0.0f, 1.0f};
}

void addGroups(InkPage& page, const GroupShape& shape) {
    std::mt19937 rng(shape.seed);
    std::vector<int> attribInts;
    std::vector<float> attribFractions;
    for (int i = 0; i < shape.distinctAttributes; ++i) {
        attribInts.push_back(static_cast<int>(rng() & 0xFFFFFF));
        attribFractions.push_back(static_cast<float>(0.5 + 3.0 * unit(rng)));
    }
    std::vector<std::array<float, INK_TRANSFORM_FLOATS>> transforms;
    for (int i = 0; i < shape.distinctTransforms; ++i) {
        transforms.push_back(makeTransform(rng));
    }
    const std::size_t count = page.strokes.size();
    // Groups are runs of neighbouring strokes; strokesPerGroup must be positive for the loop to
    // advance.
    for (std::size_t first = 0; first < count; first += shape.strokesPerGroup) {
        InkGroup group;
        std::size_t attrib = rng() % static_cast<std::uint32_t>(shape.distinctAttributes);
        group.attribInt = attribInts[attrib];
        group.attribFraction = attribFractions[attrib];
        group.transform = transforms[rng() % static_cast<std::uint32_t>(shape.distinctTransforms)];
        group.firstStroke = first;
        // The last group takes what is left: 45 strokes at 20 per group give 20, 20 and 5.
        group.strokeCount = std::min(shape.strokesPerGroup, count - first);
        page.groups.push_back(group);
    }
}

}  // namespace

std::vector<float> penPressure(std::size_t n, double peak) {
    std::vector<float> pressure;
    pressure.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        // A single point sits at the middle of the curve, which also avoids dividing 0 by 0.
        double t = n > 1 ? static_cast<double>(i) / static_cast<double>(n - 1) : 0.5;
        double envelope = std::sin(t * PI);
        // The ends keep 15 percent of the peak, and the small ripple can pass 1 when the peak is
        // near 1, hence the clamp.
        double p = peak * (0.15 + 0.85 * envelope) + 0.02 * std::sin(static_cast<double>(i) * 1.7);
        pressure.push_back(static_cast<float>(std::clamp(p, 0.0, 1.0)));
    }
    return pressure;
}

InkPage makeInkPage(const InkShape& shape) {
    // A seed different from the one addGroups uses, so strokes and groups do not share a random
    // sequence.
    std::mt19937 rng(shape.groups.seed ^ 0x5eedu);
    std::vector<InkStroke> strokes;
    strokes.reserve(shape.strokeCount);
    for (std::size_t i = 0; i < shape.strokeCount; ++i) {
        strokes.push_back(makeStroke(rng, strokeLength(rng, shape)));
    }
    return makeInkPage(std::move(strokes), shape.groups);
}

InkPage makeInkPage(std::vector<InkStroke> strokes, const GroupShape& shape) {
    InkPage page;
    page.strokes = std::move(strokes);
    for (const InkStroke& stroke : page.strokes) {
        page.pointCount += stroke.pressure.size();
    }
    addGroups(page, shape);
    page.records.reserve(page.strokes.size());
    page.fixed.reserve(page.strokes.size());
    for (const InkStroke& stroke : page.strokes) {
        PathData record{};
        // The record borrows the stroke's buffers, so page.strokes must stay alive and unchanged
        // while records are in use; a copied page's records still point into the original.
        record.pPoints = stroke.points.data();
        record.nPointValues = static_cast<int>(stroke.points.size());
        record.pPressure = stroke.pressure.data();
        record.nPressure = static_cast<int>(stroke.pressure.size());
        page.records.push_back(record);
        page.fixed.push_back(toFixed(stroke));
    }
    return page;
}

}  // namespace orvel_bench
