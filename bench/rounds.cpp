/*
 * Runs the measures round after round and files the timings by benchmark name. runRounds registers
 * the shuffled measures with Google Benchmark, which calls back into the reporter during the run.
 * The reporter lives across the rounds, so each name's samples are appended in round order.
 */
#include "rounds.h"

#include <algorithm>
#include <chrono>
#include <random>

namespace orvel_bench {

namespace {

double counterValue(const benchmark::BenchmarkReporter::Run& run, const char* name) {
    auto it = run.counters.find(name);
    return it == run.counters.end() ? 0.0 : it->second.value;
}

}  // namespace

// Called anew in each round; returning true lets the run go ahead.
bool RoundReporter::ReportContext(const Context& context) {
    if (!contextShown_) {
        contextShown_ = true;
        PrintBasicContext(&out_, context);
    }
    return true;
}

void RoundReporter::ReportRuns(const std::vector<Run>& reports) {
    for (const Run& run : reports) {
        // Skips failed runs and aggregates; the iteration check also keeps the division below from
        // a zero divisor.
        if (run.error_occurred || run.iterations <= 0 || run.run_type != Run::RT_Iteration) {
            continue;
        }
        Sample sample;
        sample.seconds = run.real_accumulated_time / static_cast<double>(run.iterations);
        sample.allocs = counterValue(run, "allocs_per_doc");
        sample.docBytes = counterValue(run, "doc_bytes");
        // function_name lacks the "/real_time" suffix that UseRealTime adds, so the key equals
        // Measure::name.
        samples_[run.run_name.function_name].push_back(sample);
    }
}

void runRounds(const std::vector<Measure>& measures, int rounds, std::uint32_t seed, RoundReporter& reporter,
               std::ostream& out) {
    std::mt19937 rng(seed);
    std::vector<const Measure*> order;
    for (const Measure& m : measures) {
        order.push_back(&m);
    }
    for (int round = 1; round <= rounds; ++round) {
        auto start = std::chrono::steady_clock::now();
        std::shuffle(order.begin(), order.end(), rng);
        // Without clearing, the second round would run every measure twice.
        benchmark::ClearRegisteredBenchmarks();
        for (const Measure* m : order) {
            benchmark::RegisterBenchmark(m->name.c_str(), m->run)
                ->UseRealTime()
                ->Unit(benchmark::kMillisecond);
        }
        benchmark::RunSpecifiedBenchmarks(&reporter);
        std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        out << "round " << round << " of " << rounds << ": " << static_cast<int>(took.count() + 0.5) << " s"
            << std::endl;
    }
    benchmark::ClearRegisteredBenchmarks();
}

}  // namespace orvel_bench
