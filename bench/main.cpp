// Orvel's benchmarks against protobuf, the decode floor and memcpy.
//
// The library prints progress lines on standard output, so fd 1 points at
// /dev/null for the whole run and every result goes to a duplicate of the
// original standard output. The run is a number of rounds, each running
// every benchmark once in a shuffled order (bench/rounds.h); the summary
// gives every figure as the median over the rounds with its spread.
//
// Own flags: --rounds=N (default 7), --growth_csv=FILE (the growth samples,
// for bench/plot_growth.py), --save-ink-page=FILE (writes the ink page's
// Orvel document to FILE and exits; bench/python_bench.py reads it, to time
// the Python package on the same page). Google Benchmark's flags work as usual
// (--benchmark_filter=Ink, --benchmark_min_time=0.2, ...); each benchmark
// runs for the minimum time once per round.
#include "bench_output.h"
#include "benchmarks.h"
#include "orvel_ink.h"
#include "rounds.h"
#include "summary.h"
#include "workloads.h"
#include "write_memory.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

const char* const DEFAULT_FLAGS[] = {
    "--benchmark_min_time=0.1",
};
constexpr int DEFAULT_ROUNDS = 7;
constexpr std::uint32_t ORDER_SEED = 19;

struct Options {
    int rounds = DEFAULT_ROUNDS;
    std::string growthCsv;
    std::string saveInkPage;
    std::vector<char*> benchmarkArgs;  // the program name, the defaults, the rest
};

bool takeValue(const char* arg, const char* flag, std::string& value) {
    std::size_t n = std::strlen(flag);
    if (std::strncmp(arg, flag, n) != 0) return false;
    value = arg + n;
    return true;
}

Options parseOptions(int argc, char** argv) {
    Options options;
    options.benchmarkArgs.push_back(argv[0]);
    for (const char* flag : DEFAULT_FLAGS) {
        options.benchmarkArgs.push_back(const_cast<char*>(flag));
    }
    for (int i = 1; i < argc; ++i) {
        std::string value;
        if (takeValue(argv[i], "--rounds=", value)) {
            options.rounds = std::max(1, std::atoi(value.c_str()));
        } else if (takeValue(argv[i], "--growth_csv=", value)) {
            options.growthCsv = value;
        } else if (takeValue(argv[i], "--save-ink-page=", value)) {
            options.saveInkPage = value;
        } else {
            options.benchmarkArgs.push_back(argv[i]);  // later ones win
        }
    }
    options.benchmarkArgs.push_back(nullptr);
    return options;
}

bool writeFile(const std::string& path, const std::vector<unsigned char>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    Options options = parseOptions(argc, argv);
    int count = static_cast<int>(options.benchmarkArgs.size()) - 1;
    benchmark::Initialize(&count, options.benchmarkArgs.data());
    if (benchmark::ReportUnrecognizedArguments(count, options.benchmarkArgs.data())) {
        return 1;
    }
    orvel_bench::BenchOutput quiet;
    if (!quiet.ok()) {
        std::cerr << "orvel_bench: cannot redirect standard output\n";
        return 1;
    }
    std::ostream& out = quiet.out();

    orvel_bench::Workloads workloads;
    std::string problem;
    if (!orvel_bench::makeWorkloads(workloads, problem)) {
        out << "orvel_bench: " << problem << "\n";
        return 1;
    }
    if (!options.saveInkPage.empty()) {
        if (!writeFile(options.saveInkPage, workloads.ink.orvel)) {
            std::cerr << "orvel_bench: cannot write " << options.saveInkPage << "\n";
            return 1;
        }
        return 0;
    }
    problem = orvel_bench::checkWorkloads(workloads);
    if (!problem.empty()) {
        out << "orvel_bench: the documents do not read back as written:\n" << problem;
        out.flush();
        return 1;
    }

    orvel_bench::MemoryFigures memory;
    memory.ink = orvel_bench::measureWriteMemory(
        [&workloads](Serializer& s) { orvel_bench::writeInkDocument(s, workloads.ink.page); });
    memory.scalars = orvel_bench::measureWriteMemory(
        [&workloads](Serializer& s) { orvel_bench::writeScalarDocument(s, workloads.scalars); });

    std::vector<orvel_bench::Measure> measures = orvel_bench::makeMeasures(workloads);
    orvel_bench::RoundReporter reporter(out);
    orvel_bench::runRounds(measures, options.rounds, ORDER_SEED, reporter, out);
    orvel_bench::printSummary(out, reporter.samples(), workloads, memory);
    if (!options.growthCsv.empty() && !orvel_bench::writeGrowthCsv(options.growthCsv, reporter.samples())) {
        out << "orvel_bench: cannot write " << options.growthCsv << "\n";
    }
    out.flush();
    benchmark::Shutdown();
    return 0;
}
