// What every ink reader in the benchmarks does with the values it gets: it
// adds them up, so that nothing can be optimised away, and counts them, so
// that a run can be checked against the workload. All readers share this
// code, so the consumer's cost is the same in every ratio.
#ifndef ORVEL_BENCH_VALUE_SINK_H
#define ORVEL_BENCH_VALUE_SINK_H

#include <cstddef>
#include <cstdint>

namespace orvel_bench {

class ValueSink {
public:
    void addStroke(const float* points, int pointValues, const float* pressure, int pressureValues) {
        addFloats(points, pointValues);
        addFloats(pressure, pressureValues);
        ++strokes_;
        pointValues_ += static_cast<std::size_t>(pointValues);
        pressureValues_ += static_cast<std::size_t>(pressureValues);
    }

    void addInt(long long v) {
        intTotal_ += static_cast<std::uint64_t>(v);
        ++others_;
    }

    void addFloat(float v) {
        otherTotal_ += v;
        ++others_;
    }

    void addTransform(const float* v, int count) {
        for (int i = 0; i < count; ++i) {
            otherTotal_ += v[i];
        }
        ++others_;
    }

    void addBytes(const unsigned char* data, int length) {
        intTotal_ += static_cast<std::uint64_t>(length);
        if (length > 0) {
            intTotal_ += data[0];
        }
        ++others_;
    }

    // Stroke values only. Eight independent lanes, held in locals (the
    // compiler cannot keep members in registers across stores through v),
    // keep the adds from forming one long chain.
    void addFloats(const float* v, int count) {
        float a[LANES];
        for (int k = 0; k < LANES; ++k) {
            a[k] = lanes_[k];
        }
        int i = 0;
        for (; i + LANES <= count; i += LANES) {
            for (int k = 0; k < LANES; ++k) {
                a[k] += v[i + k];
            }
        }
        for (; i < count; ++i) {
            a[0] += v[i];
        }
        for (int k = 0; k < LANES; ++k) {
            lanes_[k] = a[k];
        }
    }

    double floatTotal() const {
        double total = 0.0;
        for (float lane : lanes_) {
            total += lane;
        }
        return total;
    }
    double otherTotal() const { return otherTotal_; }
    std::uint64_t intTotal() const { return intTotal_; }
    std::size_t strokes() const { return strokes_; }
    std::size_t pointValues() const { return pointValues_; }
    std::size_t pressureValues() const { return pressureValues_; }
    std::size_t others() const { return others_; }

private:
    static constexpr int LANES = 8;
    float lanes_[LANES] = {};
    double otherTotal_ = 0.0;
    std::uint64_t intTotal_ = 0;
    std::size_t strokes_ = 0;
    std::size_t pointValues_ = 0;
    std::size_t pressureValues_ = 0;
    std::size_t others_ = 0;
};

}  // namespace orvel_bench

#endif  // ORVEL_BENCH_VALUE_SINK_H
