#include "decode_floor.h"

#include "fixed_point.h"

namespace orvel_bench {

void decodeFloor(const InkPage& page, FloorScratch& scratch, ValueSink& sink) {
    for (const FixedStroke& stroke : page.fixed) {
        const std::size_t n = stroke.x.size();
        scratch.points.resize(2 * n);
        scratch.pressure.resize(n);
        float* points = scratch.points.data();
        float* pressure = scratch.pressure.data();
        for (std::size_t i = 0; i < n; ++i) {
            points[2 * i] = decodeCoordinate(stroke.x[i]);
            points[2 * i + 1] = decodeCoordinate(stroke.y[i]);
        }
        for (std::size_t i = 0; i < n; ++i) {
            pressure[i] = decodePressure(stroke.pressure[i]);
        }
        sink.addStroke(points, static_cast<int>(2 * n), pressure, static_cast<int>(n));
    }
}

}  // namespace orvel_bench
