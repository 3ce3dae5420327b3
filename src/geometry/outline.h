// The outline of a stroke drawn with a round pen whose width changes from
// point to point: the left offsets of the path forward, a round end, the
// right offsets back, a round start, as one closed path of lines and arcs
// (filled by the non-zero rule, it covers the pen's track).
#ifndef ORVEL_GEOMETRY_OUTLINE_H
#define ORVEL_GEOMETRY_OUTLINE_H

#include <cstdint>
#include <vector>

#include "geometry/geometry_math.h"

namespace orvel::geometry {

// One step of the path: a line to (x, y), or an arc of `radius` to it; every
// arc turns the same way (SVG's sweep flag 0) and is at most a half turn.
struct OutlineNode {
    double x, y, radius;  // radius 0: a line
};

// The outline of n points (x, y interleaved) with their widths; the first
// node is where the path starts. Points equal to the one before are passed
// over; a stroke of one place is a circle.
void strokeOutline(const double* xy, const double* widths, int64_t n, std::vector<OutlineNode>& out,
                   std::vector<Vec>& scratch);

}  // namespace orvel::geometry

#endif  // ORVEL_GEOMETRY_OUTLINE_H
