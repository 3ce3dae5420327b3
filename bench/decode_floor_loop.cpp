// Built with -O3 -march=native (bench/CMakeLists.txt). Nothing else lives in
// this file, so that no inline function compiled for this machine's vector
// units is shared with the rest of the benchmark.
#include "decode_floor.h"
#include "fixed_point.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace orvel_bench {

namespace {

inline std::uint32_t code16(const std::uint8_t* p) {
    std::uint16_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

}  // namespace

void decodeFloorBlocks(const std::uint8_t* in, const std::uint32_t* lengths, std::size_t strokes,
                       float* __restrict points, float* __restrict pressure) {
    for (std::size_t s = 0; s < strokes; ++s) {
        const std::uint32_t n = lengths[s];
        const std::uint8_t* xs = in;
        const std::uint8_t* ys = in + 2 * n;
        const std::uint8_t* ps = in + 4 * n;
        for (std::uint32_t i = 0; i < n; ++i) {
            points[2 * i] = decodeCoordinate(code16(xs + 2 * i));
            points[2 * i + 1] = decodeCoordinate(code16(ys + 2 * i));
        }
        for (std::uint32_t i = 0; i < n; ++i) {
            pressure[i] = decodePressure(ps[i]);
        }
        // The floats are used, as a reader's would be: their stores stay.
        benchmark::DoNotOptimize(points);
        benchmark::DoNotOptimize(pressure);
        benchmark::ClobberMemory();
        in += 5 * static_cast<std::size_t>(n);
    }
}

}  // namespace orvel_bench
