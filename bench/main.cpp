// Orvel's benchmarks against the formats users would pick instead.
//
// The library prints progress lines on standard output, so fd 1 points at
// /dev/null for the whole run and every result goes to a duplicate of the
// original standard output. Google Benchmark's flags work as usual
// (--benchmark_filter, --benchmark_repetitions, --benchmark_out=FILE, ...).
// By default every benchmark runs five times, the repetitions of different
// benchmarks interleaved in random order so that a change in the machine's
// load spreads over all of them, and the summary uses the medians; flags
// given on the command line override these defaults.
//
// --save-ink-page=FILE writes the ink page's Orvel document to FILE and exits
// (bench/python_bench.py reads it, to time the Python package on the same page).
#include "bench_output.h"
#include "benchmarks.h"
#include "summary.h"
#include "workloads.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

const char* const DEFAULT_FLAGS[] = {
    "--benchmark_repetitions=5",
    "--benchmark_enable_random_interleaving=true",
    "--benchmark_display_aggregates_only=true",
};

// The program name, the defaults, then the caller's flags (later ones win).
std::vector<char*> withDefaults(int argc, char** argv) {
    std::vector<char*> args;
    args.push_back(argv[0]);
    for (const char* flag : DEFAULT_FLAGS) {
        args.push_back(const_cast<char*>(flag));
    }
    for (int i = 1; i < argc; ++i) {
        args.push_back(argv[i]);
    }
    args.push_back(nullptr);
    return args;
}

const char SAVE_INK_PAGE_FLAG[] = "--save-ink-page=";

int saveInkPage(const char* path) {
    orvel_test::QuietStdout quiet;
    orvel_bench::Workloads workloads = orvel_bench::makeWorkloads();
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(workloads.inkDocument.data()),
              static_cast<std::streamsize>(workloads.inkDocument.size()));
    out.close();
    if (!out) {
        std::cerr << "orvel_bench: cannot write " << path << "\n";
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], SAVE_INK_PAGE_FLAG, sizeof SAVE_INK_PAGE_FLAG - 1) == 0) {
            return saveInkPage(argv[i] + sizeof SAVE_INK_PAGE_FLAG - 1);
        }
    }
    std::vector<char*> args = withDefaults(argc, argv);
    int count = static_cast<int>(args.size()) - 1;
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) {
        return 1;
    }
    orvel_bench::BenchOutput quiet;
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
