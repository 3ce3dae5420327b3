// The ink pages: tracks with pressure, grouped 20 to a container that also
// carries draw attributes and a transform. Built once, from fixed seeds or
// from given strokes, before anything is timed.
#ifndef ORVEL_BENCH_INK_PAGE_H
#define ORVEL_BENCH_INK_PAGE_H

#include <Orvel.h>

#include "codec/tags.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace orvel_bench {

constexpr int INK_CONTAINER_TAG = orvel::kMidContainerTags.first;
constexpr int INK_ATTRIB_INT_TAG = orvel::kTagDrawAttribInt;
constexpr int INK_ATTRIB_FRACTION_TAG = orvel::kTagDrawAttribFraction;
constexpr int INK_TRANSFORM_TAG = orvel::kTagTransformIndex;
constexpr int INK_TRANSFORM_FLOATS = 9;

struct InkStroke {
    std::vector<float> points;    // x0, y0, x1, y1, ...
    std::vector<float> pressure;  // one per point
};

// One container: its draw attributes, its transform and a run of strokes.
struct InkGroup {
    int attribInt = 0;
    float attribFraction = 0.0f;
    std::array<float, INK_TRANSFORM_FLOATS> transform{};
    std::size_t firstStroke = 0;
    std::size_t strokeCount = 0;
};

// The same strokes in the format's fixed point, as a reader must decode them:
// per stroke an x block, a y block and a pressure block.
struct FixedStroke {
    std::vector<std::uint16_t> x;
    std::vector<std::uint16_t> y;
    std::vector<std::uint8_t> pressure;
};

struct InkPage {
    std::vector<InkStroke> strokes;
    std::vector<InkGroup> groups;
    std::vector<PathData> records;  // one per stroke, pointing into strokes
    std::vector<FixedStroke> fixed;
    std::size_t pointCount = 0;
};

// How the strokes are put into containers.
struct GroupShape {
    std::size_t strokesPerGroup = 20;
    int distinctAttributes = 12;
    int distinctTransforms = 16;
    std::uint32_t seed = 20240611;
};

enum class LengthRule : std::uint8_t {
    Exponential,  // minPoints plus a truncated exponential of mean meanExtraPoints
    Uniform,      // uniform in minPoints..maxPoints
};

struct InkShape {
    std::size_t strokeCount = 10000;
    LengthRule lengths = LengthRule::Exponential;
    int minPoints = 16;
    int maxPoints = 256;
    double meanExtraPoints = 48.0;  // above minPoints, before the cap
    GroupShape groups;
};

// Random smooth pen paths with the shape's stroke lengths.
InkPage makeInkPage(const InkShape& shape);

// A page of the given strokes, in the given order.
InkPage makeInkPage(std::vector<InkStroke> strokes, const GroupShape& shape);

// A pressure curve for a stroke of n points that has none: rises, holds and
// falls, as a pen's does.
std::vector<float> penPressure(std::size_t n, double peak);

}  // namespace orvel_bench

#endif  // ORVEL_BENCH_INK_PAGE_H
