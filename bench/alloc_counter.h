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

// Allocations of the timed documents only: counted around each document
// (two relaxed loads), so that whatever Google Benchmark allocates between
// and after the iterations stays out of the figure.
class DocumentAllocations {
public:
    void begin() { start_ = allocationCount(); }
    void end() { total_ += allocationCount() - start_; }

    double perDocument(std::int64_t documents) const {
        return documents <= 0 ? 0.0 : static_cast<double>(total_) / static_cast<double>(documents);
    }

private:
    std::uint64_t start_ = 0;
    std::uint64_t total_ = 0;
};

}  // namespace orvel_bench

#endif  // ORVEL_BENCH_ALLOC_COUNTER_H
