// The figures of a run: each computed in every round from the runs of that
// round, then printed as the median with the spread over the rounds (lowest
// and highest) and the goal, followed by a table of every benchmark and the
// growth families.
#ifndef ORVEL_BENCH_SUMMARY_H
#define ORVEL_BENCH_SUMMARY_H

#include "rounds.h"
#include "workloads.h"
#include "write_memory.h"

#include <ostream>
#include <string>

namespace orvel_bench {

struct MemoryFigures {
    WriteMemory ink;
    WriteMemory scalars;
};

void printSummary(std::ostream& out, const Samples& samples, const Workloads& workloads,
                  const MemoryFigures& memory);

// The growth samples as CSV (family, units, round, ns per unit), for
// bench/plot_growth.py; false when the file cannot be written.
bool writeGrowthCsv(const std::string& path, const Samples& samples);

}  // namespace orvel_bench

#endif  // ORVEL_BENCH_SUMMARY_H
