// Every benchmark on the workloads, which must outlive the run. Names are
// GROUP/WHAT[/SIZE]: Ink/Parse, Ink/ProtobufWrite, Sweep/Parse/16,
// Growth/Transforms/100000, ...
#ifndef ORVEL_BENCH_BENCHMARKS_H
#define ORVEL_BENCH_BENCHMARKS_H

#include "rounds.h"
#include "workloads.h"

#include <vector>

namespace orvel_bench {

std::vector<Measure> makeMeasures(const Workloads& workloads);

}  // namespace orvel_bench

#endif  // ORVEL_BENCH_BENCHMARKS_H
