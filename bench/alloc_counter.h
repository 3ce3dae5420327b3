// Counts the heap allocations of the whole process and the bytes they hold.
// The counting operator new lives in alloc_counter.cpp and replaces the
// standard one in the benchmark binary only (the library allocates through
// it too).
#ifndef ORVEL_BENCH_ALLOC_COUNTER_H
#define ORVEL_BENCH_ALLOC_COUNTER_H

#include <cstddef>
#include <cstdint>

namespace orvel_bench {

std::uint64_t allocationCount();

// Bytes held by live allocations (as the allocator sized them), and the most
// held since the last resetPeakBytes().
std::size_t liveBytes();
std::size_t peakBytes();
void resetPeakBytes();

// Allocations made between construction and perIteration().
class AllocationWindow {
public:
    AllocationWindow() : start_(allocationCount()) {}

    double perIteration(std::int64_t iterations) const {
        if (iterations <= 0) {
            return 0.0;
        }
        return static_cast<double>(allocationCount() - start_) / static_cast<double>(iterations);
    }

private:
    std::uint64_t start_;
};

}  // namespace orvel_bench

#endif  // ORVEL_BENCH_ALLOC_COUNTER_H
