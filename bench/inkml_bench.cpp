// Speed of the tool's InkML conversions on files of many traces (make
// bench-inkml). Each trace is a stroke of 20 points with pressure, in groups
// of ten with a brush; the counter traces/s is the rate of each direction:
//   BM_FromInkml  InkML text -> items -> document bytes (the work of from-inkml)
//   BM_ToInkml    document bytes -> decoded records -> items -> InkML text (to-inkml)
// Two sizes show that the cost grows linearly with the number of traces.
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "base/base.h"
#include "inkml/inkml.h"
#include "items/items.h"
#include "records/records.h"
#include "support/quiet_stdout.h"

namespace {

std::string inkmlFile(int traces) {
    std::mt19937 rng(1);
    std::string s =
        "<ink xmlns=\"http://www.w3.org/2003/InkML\"><definitions><context xml:id=\"c\"><traceFormat>"
        "<channel name=\"X\" type=\"integer\"/><channel name=\"Y\" type=\"integer\"/>"
        "<channel name=\"F\" type=\"integer\" max=\"1023\"/></traceFormat></context>"
        "<brush xml:id=\"b\"><brushProperty name=\"color\" value=\"#1A3C8F\"/>"
        "<brushProperty name=\"width\" value=\"2.5\"/></brush></definitions>\n";
    for (int t = 0; t < traces; ++t) {
        if (t % 10 == 0) s += "<traceGroup brushRef=\"#b\">\n";
        s += "<trace contextRef=\"#c\">";
        int x = int(rng() % 20000), y = int(rng() % 20000);
        s += ot::strprintf("%d %d %d", x, y, int(rng() % 1024));
        for (int i = 1; i < 20; ++i)
            s += ot::strprintf(",'%d'%d'%d", int(rng() % 21) - 10, int(rng() % 21) - 10, int(rng() % 5) - 2);
        s += "</trace>\n";
        if (t % 10 == 9 || t == traces - 1) s += "</traceGroup>\n";
    }
    return s + "</ink>\n";
}

void BM_FromInkml(benchmark::State& state) {
    int traces = int(state.range(0));
    std::string text = inkmlFile(traces);
    orvel_test::QuietStdout quiet;
    size_t bytes = 0;
    for (auto _ : state) {
        ot::ItemDoc items;
        ot::inkml::Report r;
        std::string err;
        if (!ot::inkml::inkmlToItems(text, items, r, err)) state.SkipWithError(err.c_str());
        ot::Output o;
        ot::replay(items, o);
        bytes = o.doc.size();
        benchmark::DoNotOptimize(o.doc.data());
    }
    state.counters["traces/s"] =
        benchmark::Counter(double(traces) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["inkml_bytes"] = double(text.size());
    state.counters["doc_bytes"] = double(bytes);
    state.SetComplexityN(traces);
}

void BM_ToInkml(benchmark::State& state) {
    int traces = int(state.range(0));
    ot::ItemDoc items;
    ot::inkml::Report r;
    std::string err;
    ot::Output o;
    {
        orvel_test::QuietStdout quiet;
        ot::inkml::inkmlToItems(inkmlFile(traces), items, r, err);
        ot::replay(items, o);
    }
    orvel_test::QuietStdout quiet;
    size_t chars = 0;
    for (auto _ : state) {
        ot::ItemDoc back;
        std::vector<std::string> warnings;
        if (!ot::outputToItems(o, back, err, warnings)) state.SkipWithError(err.c_str());
        ot::inkml::Report wr;
        std::string text = ot::inkml::itemsToInkml(back, wr);
        chars = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.counters["traces/s"] =
        benchmark::Counter(double(traces) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["inkml_bytes"] = double(chars);
    state.SetComplexityN(traces);
}

BENCHMARK(BM_FromInkml)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_ToInkml)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

}  // namespace

BENCHMARK_MAIN();
