// Measurements in rounds: every round runs each benchmark once, in an order
// shuffled afresh, so that a drift of the machine's speed (2 x over seconds
// on a shared machine) spreads over all of them and the ratios of one round
// compare runs made close together in time.
#ifndef ORVEL_BENCH_ROUNDS_H
#define ORVEL_BENCH_ROUNDS_H

#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace orvel_bench {

struct Measure {
    std::string name;
    std::function<void(benchmark::State&)> run;
};

// One benchmark's run in one round.
struct Sample {
    double seconds = 0.0;  // per iteration (one document), wall clock
    double allocs = 0.0;   // allocations per document
    double docBytes = 0.0;
};

// Samples by benchmark name, one per round in which it ran.
using Samples = std::map<std::string, std::vector<Sample>>;

// Collects the samples; prints Google Benchmark's header once and a line per
// round instead of a line per run.
class RoundReporter : public benchmark::BenchmarkReporter {
public:
    explicit RoundReporter(std::ostream& out) : out_(out) {}
    bool ReportContext(const Context& context) override;
    void ReportRuns(const std::vector<Run>& reports) override;
    const Samples& samples() const { return samples_; }

private:
    std::ostream& out_;
    bool contextShown_ = false;
    Samples samples_;
};

// Runs `rounds` rounds of every measure that Google Benchmark's filter keeps.
void runRounds(const std::vector<Measure>& measures, int rounds, std::uint32_t seed, RoundReporter& reporter,
               std::ostream& out);

}  // namespace orvel_bench

#endif  // ORVEL_BENCH_ROUNDS_H
