// What the timed readers do with the values they get: they count them and
// make their addresses and values visible to the compiler as used, at no
// run-time cost, so that no conversion can be optimised away. Nothing is
// summed: a real reader hands the floats on, and a sum of every value would
// add the same work to both sides of every ratio. (The checks before the
// timing use ValueSink, which sums.)
#ifndef ORVEL_BENCH_TALLY_H
#define ORVEL_BENCH_TALLY_H

#include <benchmark/benchmark.h>

#include <cstddef>

namespace orvel_bench {

class Tally {
public:
    void addStroke(const float* points, int pointValues, const float* pressure, int pressureValues) {
        benchmark::DoNotOptimize(points);
        benchmark::DoNotOptimize(pressure);
        ++strokes_;
        values_ += static_cast<std::size_t>(pointValues) + static_cast<std::size_t>(pressureValues);
    }
    void addInt(long long v) {
        benchmark::DoNotOptimize(v);
        ++others_;
    }
    void addFloat(float v) {
        benchmark::DoNotOptimize(v);
        ++others_;
    }
    void addTransform(const float* v, int count) {
        benchmark::DoNotOptimize(v);
        benchmark::DoNotOptimize(count);
        ++others_;
    }
    void addBytes(const unsigned char* data, int length) {
        benchmark::DoNotOptimize(data);
        benchmark::DoNotOptimize(length);
        ++others_;
    }

    std::size_t strokes() const { return strokes_; }
    std::size_t values() const { return values_; }
    std::size_t others() const { return others_; }

private:
    std::size_t strokes_ = 0;
    std::size_t values_ = 0;
    std::size_t others_ = 0;
};

}  // namespace orvel_bench

#endif  // ORVEL_BENCH_TALLY_H
