// The incremental reader against the pull parser on the whole buffer: the
// ink page of orvel_bench (10,000 smooth strokes of 16 to 256 points in
// containers of 20) read whole, and fed to the incremental reader in chunks
// of 4 KiB and of 64 bytes, with the same work per value. Both readers are
// the library's own code linked statically, so that they are compared alike.
// Interleaved rounds (bench/rounds.h); each figure is the median of the
// per-round speed ratios, with their spread.
//
//   orvel_incremental_bench [--rounds=N] [Google Benchmark flags]
//   orvel_incremental_bench --pipe < DOC   reads standard input in 64 KiB pieces
//                                          through OrvelIncremental.h, prints the
//                                          strokes and the peak memory
//   orvel_incremental_bench --data-set FILE   writes the tool benchmark's data-set
//                                          document (70 MB) to FILE
#include <OrvelIncremental.h>
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "alloc_counter.h"
#include "bench_output.h"
#include "incremental_read.h"
#include "ink_page.h"
#include "orvel_ink.h"
#include "rounds.h"
#include "tally.h"
#include "tool/data_set.h"

namespace {

using orvel_bench::Measure;
using orvel_bench::Tally;

constexpr std::size_t kChunks[] = {4096, 64};
// In the order of kChunks, since printFigures reads both with one index: 0.9 for chunks of 4096
// bytes, 0.5 for 64.
const double kGoals[] = {0.9, 0.5};
// Fixed, so that the order of the measurements can be repeated from run to run.
constexpr std::uint32_t kOrderSeed = 34;

std::vector<unsigned char> inkDocumentOf(const orvel_bench::InkShape& shape) {
    orvel_bench::InkPage page = orvel_bench::makeInkPage(shape);
    Serializer* s = Orvel::Factory::newSerializer(0);
    orvel_bench::writeInkDocument(*s, page);
    // The bytes are copied while the serializer still exists, because getData points to memory
    // that is not the caller's.
    std::vector<unsigned char> doc(s->getData(), s->getData() + s->getDataSize());
    Orvel::Factory::delSerializer(s);
    return doc;
}

void setCounters(benchmark::State& state, std::size_t bytes, double allocs) {
    // The total over all iterations, from which the library works out bytes per second. The
    // allocation figure is already per document, so its counter is a plain one that is not divided
    // again.
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
    state.counters["allocs_per_doc"] = benchmark::Counter(allocs);
}

void runParse(benchmark::State& state, const std::vector<unsigned char>& doc) {
    PullParser* parser = Orvel::Factory::newPullParser(0);
    Tally tally;
    // One untimed read first, so that what the parser allocates on first use counts neither in the
    // time nor in the allocations.
    parser->setInput(doc.data(), static_cast<int>(doc.size()), false);
    orvel_bench::readInkDocument(*parser, tally);
    orvel_bench::DocumentAllocations allocs;
    for (auto _ : state) {
        allocs.begin();
        // Each iteration sets the input again to start from the first byte, so that call is part
        // of the measured cost. The document's size has to fit in an int.
        parser->setInput(doc.data(), static_cast<int>(doc.size()), false);
        benchmark::DoNotOptimize(orvel_bench::readInkDocument(*parser, tally));
        allocs.end();
    }
    setCounters(state, doc.size(), allocs.perDocument(state.iterations()));
    Orvel::Factory::delPullParser(parser);
}

void runIncremental(benchmark::State& state, const std::vector<unsigned char>& doc, std::size_t chunk) {
    // One reader serves all iterations, so after the first read the figures show a reader in
    // steady use, not a new one.
    orvel::IncrementalReader reader;
    Tally tally;
    orvel_bench::readIncrementally(reader, doc, chunk, tally);  // grows the window and the pools
    orvel_bench::DocumentAllocations allocs;
    for (auto _ : state) {
        allocs.begin();
        benchmark::DoNotOptimize(orvel_bench::readIncrementally(reader, doc, chunk, tally));
        allocs.end();
    }
    setCounters(state, doc.size(), allocs.perDocument(state.iterations()));
}

// Both readers must see the same strokes and values before anything is timed.
bool sameReads(const std::vector<unsigned char>& doc) {
    PullParser* parser = Orvel::Factory::newPullParser(0);
    Tally whole;
    parser->setInput(doc.data(), static_cast<int>(doc.size()), false);
    // The read counts as good only if it ended at the end of the document. Equal tallies alone
    // could also come from two readers that stopped early at the same place.
    bool ok = orvel_bench::readInkDocument(*parser, whole) == Orvel::END_DOCUMENT;
    Orvel::Factory::delPullParser(parser);
    for (std::size_t chunk : kChunks) {
        orvel::IncrementalReader reader;
        Tally split;
        // After a first mismatch the && skips the remaining reads, and the result stays false.
        ok = ok && orvel_bench::readIncrementally(reader, doc, chunk, split) == Orvel::END_DOCUMENT &&
             split.strokes() == whole.strokes() && split.values() == whole.values() &&
             split.others() == whole.others();
    }
    return ok;
}

struct Spread {
    double median, low, high;
};

// Sorts a copy, so the caller keeps its round order. At least one value is needed, as front and
// back are read.
Spread spreadOf(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    std::size_t n = v.size();
    double median = n % 2 == 1 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
    return Spread{median, v.front(), v.back()};
}

void printFigures(std::ostream& out, const orvel_bench::Samples& samples, std::size_t bytes) {
    // Both calls of at throw when a name is absent, so the names here must match the ones main
    // registers.
    const std::vector<orvel_bench::Sample>& parse = samples.at("Ink/Parse");
    out << "\nink page: " << bytes << " bytes; " << parse.size() << " rounds\n\n"
        << "| figure | median | spread over rounds | goal | |\n|---|---|---|---|---|\n";
    for (std::size_t k = 0; k < std::size(kChunks); ++k) {
        const std::vector<orvel_bench::Sample>& split =
            samples.at("Ink/Incremental/" + std::to_string(kChunks[k]));
        std::vector<double> ratios;
        // Parse time over incremental time within one round: 10 ms against 12.5 ms gives 0.80, so
        // 1 means equally fast and less means the incremental reader is slower.
        for (std::size_t r = 0; r < std::min(parse.size(), split.size()); ++r)
            ratios.push_back(parse[r].seconds / split[r].seconds);
        Spread s = spreadOf(ratios);
        char line[256];
        // The goal is tested on the unrounded median, so 0.896 prints as 0.90 and still misses a
        // goal of 0.9.
        std::snprintf(line, sizeof line,
                      "| incremental read in %zu-byte chunks / whole-buffer parse (speed) | %.2f | %.2f to "
                      "%.2f | >= %.1f | %s |\n",
                      kChunks[k], s.median, s.low, s.high, kGoals[k],
                      s.median >= kGoals[k] ? "met" : "missed");
        out << line;
    }
    for (const auto& [name, runs] : samples) {
        double most = 0;
        // The maximum and not the median, so that allocations in a single round still show.
        for (const orvel_bench::Sample& r : runs) most = std::max(most, r.allocs);
        double ms = 0;
        std::vector<double> times;
        for (const orvel_bench::Sample& r : runs) times.push_back(r.seconds);
        ms = spreadOf(times).median * 1e3;
        char line[256];
        std::snprintf(line, sizeof line,
                      "| %s: ms per document (median), allocations per document (max) | %.2f | %.1f | | |\n",
                      name.c_str(), ms, most);
        out << line;
    }
}

// The highest resident size of the process so far, which Linux gives in KiB. It never falls, so
// freeing memory does not lower a later reading.
long peakKilobytes() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// Standard input through the C interface, 64 KiB at a time.
int readPipe() {
    {
        // A small document first, so that the peak below counts the reading
        // and not the code and the allocator's first pages.
        orvel_bench::BenchOutput quiet;
        orvel_bench::InkShape few;
        few.strokeCount = 20;
        std::vector<unsigned char> small = inkDocumentOf(few);
        OrvelIncrementalReader* warm = orvel_incremental_reader_new();
        OrvelStrokeBatch b;
        orvel_incremental_feed(warm, small.data(), static_cast<int64_t>(small.size()));
        orvel_incremental_read(warm, &b);
        orvel_incremental_reader_free(warm);
    }
    // Taken after the small document and before the real reader exists, as the baseline for the
    // peak printed at the end.
    long before = peakKilobytes();
    OrvelIncrementalReader* r = orvel_incremental_reader_new();
    std::vector<unsigned char> chunk(64 * 1024);
    OrvelStrokeBatch batch;
    long long strokes = 0, points = 0, bytes = 0;
    int result;
    // The reader is asked first and fed only when it wants more. A batch can come with the request
    // for input, so it is counted before the next bytes go in.
    while ((result = orvel_incremental_read(r, &batch)) == ORVEL_INCREMENTAL_NEED_INPUT) {
        strokes += batch.strokeCount;
        points += batch.pointCount;
        ssize_t n = read(0, chunk.data(), chunk.size());
        // End of file (0) and a failed read (-1) both end the input. The reader is told so, and
        // the loop then asks it for the outcome.
        if (n <= 0) {
            orvel_incremental_finish(r);
        } else {
            orvel_incremental_feed(r, chunk.data(), n);
            bytes += n;
        }
    }
    // The call that ended the loop also filled a batch, which the loop body did not count.
    strokes += batch.strokeCount;
    points += batch.pointCount;
    // Anything but a proper end of the document is reported with the reader's byte position and
    // gives exit status 1.
    if (result != ORVEL_INCREMENTAL_DOCUMENT_END) {
        std::fprintf(stderr, "damaged at byte %lld: %s\n",
                     static_cast<long long>(orvel_incremental_offset(r)), orvel_incremental_message(r));
        return 1;
    }
    orvel_incremental_reader_free(r);
    std::printf(
        "%lld bytes, %lld strokes, %lld points; peak memory %ld KiB (%ld KiB before the first byte)\n", bytes,
        strokes, points, peakKilobytes(), before);

    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // The two special modes need exactly these argument counts. Any other command line goes on to
    // the benchmark.
    if (argc == 2 && std::strcmp(argv[1], "--pipe") == 0) return readPipe();
    if (argc == 3 && std::strcmp(argv[1], "--data-set") == 0) {
        orvel_bench::BenchOutput quiet;
        orvel_tool_bench::DataSetShape shape;
        return orvel_tool_bench::writeDataSetDocument(orvel_tool_bench::makeDataSet(shape),
                                                      shape.tracksPerContainer, argv[2])
                   ? 0
                   : 1;
    }
    int rounds = 9;
    // The default time stands before the user's arguments, so the same flag given on the command
    // line is read later and wins.
    std::vector<char*> args{argv[0], const_cast<char*>("--benchmark_min_time=0.1")};
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--rounds=", 9) == 0) {
            // Text that is not a number becomes 0 in atoi and is raised to 1, so at least one
            // round is run.
            rounds = std::max(1, std::atoi(argv[i] + 9));
        } else {
            args.push_back(argv[i]);
        }
    }
    // Counted before the closing null pointer is added, as argc leaves out the null at the end of
    // argv.
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    orvel_bench::BenchOutput quiet;
    std::ostream& out = quiet.out();
    std::vector<unsigned char> doc = inkDocumentOf(orvel_bench::InkShape{});
    if (!sameReads(doc)) {
        out << "orvel_incremental_bench: the readers disagree on the ink page\n";
        return 1;
    }
    std::vector<Measure> measures;
    // The measures hold doc by reference, so it must live until runRounds returns. The chunk size
    // below is captured by value, because the loop variable is gone by then.
    measures.push_back({"Ink/Parse", [&doc](benchmark::State& s) { runParse(s, doc); }});
    for (std::size_t chunk : kChunks)
        measures.push_back({"Ink/Incremental/" + std::to_string(chunk),
                            [&doc, chunk](benchmark::State& s) { runIncremental(s, doc, chunk); }});
    orvel_bench::RoundReporter reporter(out);
    orvel_bench::runRounds(measures, rounds, kOrderSeed, reporter, out);
    printFigures(out, reporter.samples(), doc.size());
    out.flush();
    benchmark::Shutdown();
    return 0;
}
