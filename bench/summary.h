// Collects the results of a run while the console reporter prints them, then
// prints the summary table, the ratios against the peers and the targets.
#ifndef ORVEL_BENCH_SUMMARY_H
#define ORVEL_BENCH_SUMMARY_H

#include "workloads.h"

#include <benchmark/benchmark.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace orvel_bench {

struct Result {
    double secondsPerDocument = 0.0;
    double allocsPerDocument = 0.0;
    double documentBytes = 0.0;
    bool fromAggregate = false;
};

// The name of the statistic that every benchmark adds to its repetitions:
// the fastest one (the run of least interference on a busy machine).
extern const char* const FASTEST;
double fastest(const std::vector<double>& values);

class CollectingReporter : public benchmark::ConsoleReporter {
public:
    CollectingReporter();
    void ReportRuns(const std::vector<Run>& reports) override;
    const std::map<std::string, Result>& results() const { return results_; }

private:
    std::map<std::string, Result> results_;
};

void printSummary(std::ostream& out, const std::map<std::string, Result>& results,
                  const Workloads& workloads);

}  // namespace orvel_bench

#endif  // ORVEL_BENCH_SUMMARY_H
