/*
 * Builds the list of named measures, each a closure that runs one workload through one reader or
 * writer when it is given a benchmark::State. The document runners share a shape: the reused
 * parser, serializer, message or arrays get at least one untimed pass, then each iteration handles
 * one whole document between begin() and end() of a DocumentAllocations. After the loop
 * setCounters() turns the document size and allocation count into reported figures. runMemcpy has
 * neither the untimed pass nor the allocation count, as its copy buffer is sized beforehand. The
 * closures refer to the workloads instead of copying them.
 */
#include "benchmarks.h"

#include "alloc_counter.h"
#include "growth.h"
#include "orvel_handles.h"
#include "orvel_ink.h"
#include "protobuf_ink.h"
#include "tally.h"
#include "value_sink.h"

#include <OrvelPage.h>
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

namespace orvel_bench {

namespace {

using benchmark::Counter;

// Call it after the timed loop, when state.iterations() is final: bytes processed is iterations
// times document size, so 1000 iterations over 20000 bytes give 20000000, from which the library
// derives a rate. The two counters are plain values, not divided by time or iterations.
void setCounters(benchmark::State& state, std::size_t documentBytes, double allocs) {
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(documentBytes));
    state.counters["doc_bytes"] = Counter(static_cast<double>(documentBytes));
    state.counters["allocs_per_doc"] = Counter(allocs);
}

void setInput(PullParser& parser, const std::vector<unsigned char>& document) {
    // The length passes through an int, so a document has to be smaller than 2 GiB.
    parser.setInput(document.data(), static_cast<int>(document.size()), false);
}

// Two documents before the timing: the first sizes every buffer, the second
// the section buffers again after a reset (which forgets the size of the
// last global section), so that the timed documents show the steady state.
template <typename Write>
void warmUp(Serializer& serializer, Write write) {
    for (int k = 0; k < 2; ++k) {
        serializer.reset();
        write(serializer);
    }
}

void runParse(benchmark::State& state, const InkWorkload& w) {
    ParserHandle parser = newParser();
    Tally tally;
    setInput(*parser, w.orvel);
    readInkDocument(*parser, tally);  // the first document sizes the context
    DocumentAllocations allocs;
    for (auto _ : state) {
        allocs.begin();
        setInput(*parser, w.orvel);
        // DoNotOptimize keeps the result observable, so the compiler cannot drop the read as dead
        // work.
        benchmark::DoNotOptimize(readInkDocument(*parser, tally));
        allocs.end();
    }
    setCounters(state, w.orvel.size(), allocs.perDocument(state.iterations()));
}

// Each document is written on the reused context after a reset, as a writer
// of independent documents does: without it the context's tables and stroke
// counters would carry over into the next document.
void runWrite(benchmark::State& state, const InkWorkload& w) {
    SerializerHandle serializer = newSerializer();
    warmUp(*serializer, [&w](Serializer& s) { writeInkDocument(s, w.page); });
    DocumentAllocations allocs;
    for (auto _ : state) {
        allocs.begin();
        serializer->reset();
        writeInkDocument(*serializer, w.page);
        // DoNotOptimize on the data pointer plus ClobberMemory makes the compiler treat the
        // written bytes as read, so the stores cannot be removed. The write runners below repeat
        // the pair for the same reason.
        benchmark::DoNotOptimize(serializer->getData());
        benchmark::ClobberMemory();
        allocs.end();
    }
    // The size is that of the last document written; every iteration writes the same page after a
    // reset, so it stands for them all.
    setCounters(state, static_cast<std::size_t>(serializer->getDataSize()),
                allocs.perDocument(state.iterations()));
}

void runProtobufParse(benchmark::State& state, const InkWorkload& w) {
    pb::Page message;
    ProtobufScratch scratch;
    Tally tally;
    // An untimed pass, so that growth of the message and scratch on first use stays out of
    // allocs_per_doc; the same two objects then serve every iteration.
    readProtobufPage(w.protobuf, message, scratch, tally);
    DocumentAllocations allocs;
    for (auto _ : state) {
        allocs.begin();
        benchmark::DoNotOptimize(readProtobufPage(w.protobuf, message, scratch, tally));
        allocs.end();
    }
    setCounters(state, w.protobuf.size(), allocs.perDocument(state.iterations()));
}

void runProtobufWrite(benchmark::State& state, const InkWorkload& w) {
    pb::Page message;
    std::vector<unsigned char> out;
    writeProtobufPage(w.page, message, out);
    DocumentAllocations allocs;
    for (auto _ : state) {
        allocs.begin();
        writeProtobufPage(w.page, message, out);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
        allocs.end();
    }
    setCounters(state, out.size(), allocs.perDocument(state.iterations()));
}

// The bulk reader: the whole page into its flat arrays, on one reader whose
// arrays stay grown.
void runBulkRead(benchmark::State& state, const InkWorkload& w) {
    OrvelPageReader* reader = orvel_page_reader_new();
    OrvelPage page;
    const int64_t size = static_cast<int64_t>(w.orvel.size());
    orvel_page_read(reader, w.orvel.data(), size, nullptr, 0, nullptr, 0, &page);
    DocumentAllocations allocs;
    for (auto _ : state) {
        allocs.begin();
        benchmark::DoNotOptimize(
            orvel_page_read(reader, w.orvel.data(), size, nullptr, 0, nullptr, 0, &page));
        benchmark::DoNotOptimize(page.points);
        benchmark::ClobberMemory();
        allocs.end();
    }
    setCounters(state, w.orvel.size(), allocs.perDocument(state.iterations()));
    orvel_page_reader_free(reader);
}

// The bulk writer: the page's flat arrays into a document, on one writer.
void runBulkWrite(benchmark::State& state, const InkWorkload& w) {
    OrvelPageWriter* writer = orvel_page_writer_new();
    const OrvelPage page = w.flat.page();
    OrvelPageDocument out;
    orvel_page_write(writer, &page, &out);
    DocumentAllocations allocs;
    for (auto _ : state) {
        allocs.begin();
        benchmark::DoNotOptimize(orvel_page_write(writer, &page, &out));
        benchmark::DoNotOptimize(out.data);
        benchmark::ClobberMemory();
        allocs.end();
    }
    setCounters(state, static_cast<std::size_t>(out.size), allocs.perDocument(state.iterations()));
    orvel_page_writer_free(writer);
}

// The page with time (int32, per point) and tilt (float32) on every
// stroke, as a host gives them, and the document they make.
struct ChannelPage {
    std::vector<std::int32_t> time;
    std::vector<float> tilt;
    std::vector<std::int64_t> offsets, origins;
    std::vector<double> real;                // the points in pixels, for the fitted write
    std::vector<std::int32_t> noTransforms;  // the fitted write puts its map on the body
    // Both point into this object: channels at the vectors above, list at channels. A copy would
    // still be aimed at the old object, so a ChannelPage is built in place and used there.
    OrvelPageChannel channels[2];
    OrvelPageChannels list;
    std::vector<unsigned char> document;

    explicit ChannelPage(const OrvelPage& page) {
        std::size_t n = static_cast<std::size_t>(page.pointCount);
        for (std::int64_t s = 0; s < page.strokeCount; ++s) {
            for (std::int64_t k = page.pointOffsets[s]; k < page.pointOffsets[s + 1]; ++k) {
                // Time counts from the start of its own stroke in steps of 8, so the points of a
                // stroke get 0, 8, 16 and so on; origins holds one start per stroke, 1000 apart.
                time.push_back(static_cast<std::int32_t>(8 * (k - page.pointOffsets[s])));
                // k runs over the whole page, so tilt cycles through 0 to 89 across stroke
                // boundaries: point 95 gets 5.
                tilt.push_back(static_cast<float>(k % 90));
            }
            origins.push_back(1700000000000LL + 1000 * s);
        }
        // There are strokeCount + 1 entries: stroke s covers the points from offsets[s] up to but
        // not including offsets[s + 1], so the last entry closes the last stroke.
        offsets.assign(page.pointOffsets, page.pointOffsets + page.strokeCount + 1);
        // Each point has two coordinates, hence 2 * n. Each one is scaled and shifted: 100 becomes
        // 488.28125 + 0.3 = 488.58125.
        for (std::size_t i = 0; i < 2 * n; ++i) real.push_back(page.points[i] * 4.8828125 + 0.3);
        noTransforms.assign(static_cast<std::size_t>(page.containerCount), -1);
        // The pointers are taken only after the vectors are complete; a later push_back could
        // reallocate and leave them dangling. The two channels share one offsets array, and the
        // second has no origins.
        channels[0] = {"T", "s", ORVEL_CHANNEL_INT32, 0, 0.001, time.data(), offsets.data(), origins.data()};
        channels[1] = {"OTx", "deg", ORVEL_CHANNEL_FLOAT32, 0, 1.0, tilt.data(), offsets.data(), nullptr};
        list = {sizeof(OrvelPageChannels), 2, channels};
        OrvelPageWriter* writer = orvel_page_writer_new();
        OrvelPageDocument out;
        // On any other result document stays empty. On success the bytes are copied out before the
        // writer is freed.
        if (orvel_page_write_channels(writer, &page, &list, &out) == ORVEL_PAGE_OK)
            document.assign(out.data, out.data + out.size);
        orvel_page_writer_free(writer);
    }
};

// The bulk reader on the page with channels: the arrays and the channels.
void runBulkReadChannels(benchmark::State& state, const InkWorkload& w) {
    const OrvelPage flat = w.flat.page();
    // The constructor writes the document to be read, so that write stays outside the timing and
    // the allocation count.
    ChannelPage c(flat);
    OrvelPageReader* reader = orvel_page_reader_new();
    OrvelPage page;
    OrvelPageChannels channels = {sizeof(OrvelPageChannels), 0, nullptr};
    const std::int64_t size = static_cast<std::int64_t>(c.document.size());
    orvel_page_read(reader, c.document.data(), size, nullptr, 0, nullptr, 0, &page);
    DocumentAllocations allocs;
    for (auto _ : state) {
        allocs.begin();
        benchmark::DoNotOptimize(
            orvel_page_read(reader, c.document.data(), size, nullptr, 0, nullptr, 0, &page));
        benchmark::DoNotOptimize(orvel_page_reader_channels(reader, &channels));
        benchmark::DoNotOptimize(channels.channels);
        benchmark::ClobberMemory();
        allocs.end();
    }
    setCounters(state, c.document.size(), allocs.perDocument(state.iterations()));
    orvel_page_reader_free(reader);
}

// The bulk writer with the channels, or from real coordinates (fitted).
template <bool Fitted>
void runBulkWriteChannels(benchmark::State& state, const InkWorkload& w) {
    OrvelPage page = w.flat.page();
    ChannelPage c(page);
    // The fitted write gets -1 for each container in place of the page's own transforms. page is a
    // local copy, so the workload keeps its transforms; c was built from page before the change.
    if (Fitted) page.containerTransform = c.noTransforms.data();
    OrvelPageWriter* writer = orvel_page_writer_new();
    OrvelPageDocument out;
    OrvelPageFit fit;
    fit.structSize = sizeof fit;
    auto write = [&] {
        return Fitted ? orvel_page_write_fitted(writer, &page, c.real.data(), &c.list, &fit, &out)
                      : orvel_page_write_channels(writer, &page, &c.list, &out);
    };
    write();
    DocumentAllocations allocs;
    for (auto _ : state) {
        allocs.begin();
        benchmark::DoNotOptimize(write());
        benchmark::DoNotOptimize(out.data);
        benchmark::ClobberMemory();
        allocs.end();
    }
    setCounters(state, static_cast<std::size_t>(out.size), allocs.perDocument(state.iterations()));
    orvel_page_writer_free(writer);
}

void runFloor(benchmark::State& state, const InkWorkload& w) {
    FloorScratch scratch;
    decodeFloor(w.floor, scratch);
    DocumentAllocations allocs;
    for (auto _ : state) {
        allocs.begin();
        benchmark::DoNotOptimize(decodeFloor(w.floor, scratch));
        allocs.end();
    }
    // The byte count is that of the floor's blocks, not of w.orvel, so compare time per document
    // rather than bytes per second with the parse runs.
    setCounters(state, w.floor.blocks.size(), allocs.perDocument(state.iterations()));
}

void runMemcpy(benchmark::State& state, const InkWorkload& w) {
    // Allocated and sized before the loop, so an iteration copies without allocating; that is why
    // 0.0 is passed as the allocation figure.
    std::vector<unsigned char> copy(w.orvel.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), w.orvel.data(), w.orvel.size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    setCounters(state, w.orvel.size(), 0.0);
}

void runParseScalars(benchmark::State& state, const Workloads& w) {
    ParserHandle parser = newParser();
    ValueSink sink;
    std::size_t events = 0;
    setInput(*parser, w.scalarDocument);
    readScalarDocument(*parser, sink, events);
    DocumentAllocations allocs;
    for (auto _ : state) {
        allocs.begin();
        setInput(*parser, w.scalarDocument);
        benchmark::DoNotOptimize(readScalarDocument(*parser, sink, events));
        allocs.end();
    }
    // Using the sink's total after the loop keeps the values gathered in it from being optimised
    // away.
    benchmark::DoNotOptimize(sink.intTotal());
    setCounters(state, w.scalarDocument.size(), allocs.perDocument(state.iterations()));
}

void runWriteScalars(benchmark::State& state, const Workloads& w) {
    SerializerHandle serializer = newSerializer();
    warmUp(*serializer, [&w](Serializer& s) { writeScalarDocument(s, w.scalars); });
    DocumentAllocations allocs;
    for (auto _ : state) {
        allocs.begin();
        serializer->reset();
        writeScalarDocument(*serializer, w.scalars);
        benchmark::DoNotOptimize(serializer->getData());
        benchmark::ClobberMemory();
        allocs.end();
    }
    setCounters(state, static_cast<std::size_t>(serializer->getDataSize()),
                allocs.perDocument(state.iterations()));
}

void runGrowth(benchmark::State& state, GrowthFamily family, std::size_t units) {
    SerializerHandle serializer = newSerializer();
    warmUp(*serializer, [family, units](Serializer& s) { writeGrowthDocument(s, family, units); });
    DocumentAllocations allocs;
    for (auto _ : state) {
        allocs.begin();
        serializer->reset();
        writeGrowthDocument(*serializer, family, units);
        benchmark::DoNotOptimize(serializer->getData());
        benchmark::ClobberMemory();
        allocs.end();
    }
    setCounters(state, static_cast<std::size_t>(serializer->getDataSize()),
                allocs.perDocument(state.iterations()));
}

using InkRunner = void (*)(benchmark::State&, const InkWorkload&);

// run is copied into the closure, but w is captured by reference to the caller's workload, which
// must therefore still exist when the measure runs.
void addInk(std::vector<Measure>& out, const std::string& name, InkRunner run, const InkWorkload& w) {
    out.push_back({name, [run, &w](benchmark::State& state) { run(state, w); }});
}

void addPage(std::vector<Measure>& out, const InkWorkload& w, bool withMemcpy) {
    addInk(out, w.name + "/Parse", runParse, w);
    addInk(out, w.name + "/Write", runWrite, w);
    addInk(out, w.name + "/ProtobufParse", runProtobufParse, w);
    addInk(out, w.name + "/ProtobufWrite", runProtobufWrite, w);
    addInk(out, w.name + "/BulkRead", runBulkRead, w);
    addInk(out, w.name + "/BulkWrite", runBulkWrite, w);
    addInk(out, w.name + "/Floor", runFloor, w);
    // The flag gates the channel and fitted runs as well as memcpy. Only the ink page passes true,
    // so it gets eleven measures and the other two pages get seven each.
    if (withMemcpy) {
        addInk(out, w.name + "/Memcpy", runMemcpy, w);
        addInk(out, w.name + "/BulkReadChannels", runBulkReadChannels, w);
        addInk(out, w.name + "/BulkWriteChannels", runBulkWriteChannels<false>, w);
        addInk(out, w.name + "/BulkWriteFitted", runBulkWriteChannels<true>, w);
    }
}

}  // namespace

std::vector<Measure> makeMeasures(const Workloads& w) {
    std::vector<Measure> out;
    addPage(out, w.ink, true);
    addPage(out, w.shortStrokes, false);
    addPage(out, w.hershey, false);
    for (const InkWorkload& page : w.sweep) {
        // substr throws if a name is shorter than five characters, so sweep names need a prefix of
        // that length.
        std::string length = page.name.substr(5);  // "Sweep16" -> "16"
        addInk(out, "Sweep/Parse/" + length, runParse, page);
        addInk(out, "Sweep/Write/" + length, runWrite, page);
    }
    out.push_back({"Scalars/Parse", [&w](benchmark::State& state) { runParseScalars(state, w); }});
    out.push_back({"Scalars/Write", [&w](benchmark::State& state) { runWriteScalars(state, w); }});
    for (GrowthFamily family : GROWTH_FAMILIES) {
        for (std::size_t units : GROWTH_SIZES) {
            // family and units are captured by value because the loop variables are gone when the
            // measure runs.
            out.push_back({std::string("Growth/") + growthName(family) + "/" + std::to_string(units),
                           [family, units](benchmark::State& state) { runGrowth(state, family, units); }});
        }
    }
    return out;
}

}  // namespace orvel_bench
