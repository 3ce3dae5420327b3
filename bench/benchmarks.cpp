#include "benchmarks.h"

#include "alloc_counter.h"
#include "decode_floor.h"
#include "orvel_handles.h"
#include "orvel_ink.h"
#include "protobuf_ink.h"
#include "summary.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace orvel_bench {

namespace {

using benchmark::Counter;

void setInkCounters(benchmark::State& state, const Workloads& w, std::size_t documentBytes, double allocs) {
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(documentBytes));
    state.counters["doc_bytes"] = Counter(static_cast<double>(documentBytes));
    state.counters["points/s"] =
        Counter(static_cast<double>(w.page.pointCount), Counter::kIsIterationInvariantRate);
    state.counters["allocs_per_doc"] = Counter(allocs);
}

void setInput(PullParser& parser, const std::vector<unsigned char>& document) {
    parser.setInput(document.data(), static_cast<int>(document.size()), false);
}

void runParseInk(benchmark::State& state, const Workloads& w) {
    ParserHandle parser = newParser();
    ValueSink sink;
    setInput(*parser, w.inkDocument);
    readInkDocument(*parser, sink);  // the first document sizes the context
    AllocationWindow window;
    for (auto _ : state) {
        setInput(*parser, w.inkDocument);
        benchmark::DoNotOptimize(readInkDocument(*parser, sink));
    }
    double allocs = window.perIteration(state.iterations());
    benchmark::DoNotOptimize(sink.floatTotal());
    setInkCounters(state, w, w.inkDocument.size(), allocs);
}

// Each document is written on the reused context after a reset, as a writer
// of independent documents does: without it the context's tables and stroke
// counters would carry over into the next document.
void runWriteInk(benchmark::State& state, const Workloads& w) {
    SerializerHandle serializer = newSerializer();
    writeInkDocument(*serializer, w.page);
    AllocationWindow window;
    for (auto _ : state) {
        serializer->reset();
        writeInkDocument(*serializer, w.page);
        benchmark::DoNotOptimize(serializer->getData());
        benchmark::ClobberMemory();
    }
    double allocs = window.perIteration(state.iterations());
    setInkCounters(state, w, static_cast<std::size_t>(serializer->getDataSize()), allocs);
}

void runProtobufParseInk(benchmark::State& state, const Workloads& w) {
    pb::Page message;
    ProtobufScratch scratch;
    ValueSink sink;
    readProtobufPage(w.protobufDocument, message, scratch, sink);
    AllocationWindow window;
    for (auto _ : state) {
        benchmark::DoNotOptimize(readProtobufPage(w.protobufDocument, message, scratch, sink));
    }
    double allocs = window.perIteration(state.iterations());
    benchmark::DoNotOptimize(sink.floatTotal());
    setInkCounters(state, w, w.protobufDocument.size(), allocs);
}

void runProtobufWriteInk(benchmark::State& state, const Workloads& w) {
    pb::Page message;
    std::vector<unsigned char> out;
    writeProtobufPage(w.page, message, out);
    AllocationWindow window;
    for (auto _ : state) {
        writeProtobufPage(w.page, message, out);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    double allocs = window.perIteration(state.iterations());
    setInkCounters(state, w, out.size(), allocs);
}

void runMemcpyInk(benchmark::State& state, const Workloads& w) {
    std::vector<unsigned char> copy(w.inkDocument.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), w.inkDocument.data(), w.inkDocument.size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    setInkCounters(state, w, w.inkDocument.size(), 0.0);
}

void runDecodeFloor(benchmark::State& state, const Workloads& w) {
    FloorScratch scratch;
    ValueSink sink;
    decodeFloor(w.page, scratch, sink);
    AllocationWindow window;
    for (auto _ : state) {
        decodeFloor(w.page, scratch, sink);
    }
    double allocs = window.perIteration(state.iterations());
    benchmark::DoNotOptimize(sink.floatTotal());
    state.counters["points/s"] =
        Counter(static_cast<double>(w.page.pointCount), Counter::kIsIterationInvariantRate);
    state.counters["allocs_per_doc"] = Counter(allocs);
}

void setScalarCounters(benchmark::State& state, std::size_t documentBytes, double units, const char* rate,
                       const char* perUnit, double allocs) {
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(documentBytes));
    state.counters["doc_bytes"] = Counter(static_cast<double>(documentBytes));
    state.counters[rate] = Counter(units, Counter::kIsIterationInvariantRate);
    state.counters[perUnit] = Counter(units, Counter::kIsIterationInvariantRate | Counter::kInvert);
    state.counters["allocs_per_doc"] = Counter(allocs);
}

void runParseScalars(benchmark::State& state, const Workloads& w) {
    ParserHandle parser = newParser();
    ValueSink sink;
    std::size_t events = 0;
    setInput(*parser, w.scalarDocument);
    readScalarDocument(*parser, sink, events);
    AllocationWindow window;
    for (auto _ : state) {
        setInput(*parser, w.scalarDocument);
        benchmark::DoNotOptimize(readScalarDocument(*parser, sink, events));
    }
    double allocs = window.perIteration(state.iterations());
    benchmark::DoNotOptimize(sink.intTotal());
    setScalarCounters(state, w.scalarDocument.size(), static_cast<double>(w.scalarEvents), "events/s",
                      "s_per_event", allocs);
}

void runWriteScalars(benchmark::State& state, const Workloads& w) {
    SerializerHandle serializer = newSerializer();
    writeScalarDocument(*serializer, w.scalars);
    AllocationWindow window;
    for (auto _ : state) {
        serializer->reset();
        writeScalarDocument(*serializer, w.scalars);
        benchmark::DoNotOptimize(serializer->getData());
        benchmark::ClobberMemory();
    }
    double allocs = window.perIteration(state.iterations());
    setScalarCounters(state, static_cast<std::size_t>(serializer->getDataSize()),
                      static_cast<double>(w.scalars.records.size()), "values/s", "s_per_value", allocs);
}

using Runner = void (*)(benchmark::State&, const Workloads&);

void add(const char* name, Runner run, const Workloads& w) {
    benchmark::RegisterBenchmark(name, [run, &w](benchmark::State& state) { run(state, w); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->ComputeStatistics(FASTEST, fastest);
}

}  // namespace

void registerBenchmarks(const Workloads& w) {
    add("BM_ParseInk", runParseInk, w);
    add("BM_WriteInk", runWriteInk, w);
    add("BM_ProtobufParseInk", runProtobufParseInk, w);
    add("BM_ProtobufWriteInk", runProtobufWriteInk, w);
    add("BM_MemcpyInk", runMemcpyInk, w);
    add("BM_DecodeFloor", runDecodeFloor, w);
    add("BM_ParseScalars", runParseScalars, w);
    add("BM_WriteScalars", runWriteScalars, w);
}

}  // namespace orvel_bench
