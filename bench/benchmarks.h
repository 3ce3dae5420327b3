// Registers every benchmark on the workloads, which must outlive the run.
#ifndef ORVEL_BENCH_BENCHMARKS_H
#define ORVEL_BENCH_BENCHMARKS_H

#include "workloads.h"

namespace orvel_bench {

void registerBenchmarks(const Workloads& workloads);

}  // namespace orvel_bench

#endif  // ORVEL_BENCH_BENCHMARKS_H
