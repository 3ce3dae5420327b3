// Orvel's benchmarks against the formats users would pick instead.
//
// The library prints progress lines on standard output, so fd 1 points at
// /dev/null for the whole run and every result goes to a duplicate of the
// original standard output. Google Benchmark's flags work as usual
// (--benchmark_filter, --benchmark_repetitions, --benchmark_out=FILE, ...).
#include "benchmarks.h"
#include "quiet_stdout.h"
#include "summary.h"
#include "workloads.h"

#include <benchmark/benchmark.h>

#include <iostream>

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    orvel_bench::QuietStdout quiet;
    if (!quiet.ok()) {
        std::cerr << "orvel_bench: cannot redirect standard output\n";
        return 1;
    }
    std::ostream& out = quiet.out();

    orvel_bench::Workloads workloads = orvel_bench::makeWorkloads();
    std::string problem = orvel_bench::checkWorkloads(workloads);
    if (!problem.empty()) {
        out << "orvel_bench: the documents do not read back as written:\n" << problem;
        out.flush();
        return 1;
    }

    orvel_bench::registerBenchmarks(workloads);
    orvel_bench::CollectingReporter reporter;
    reporter.SetOutputStream(&out);
    reporter.SetErrorStream(&out);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    orvel_bench::printSummary(out, reporter.results(), workloads);
    out.flush();
    benchmark::Shutdown();
    return 0;
}
