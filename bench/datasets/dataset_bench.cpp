// The data-set importers at scale (docs/performance.md, "Data-set import"):
// generated inputs of each form, timed in interleaved rounds against the
// floor of any reader of them (simdjson merely parsing the ndjson lines, a
// plain read of a binary file through memory), -j 6 against one thread on
// six inputs, and the peak memory of `orvel import` on a 240 MB ndjson file.
//
//   orvel_dataset_bench [--rounds=N] [--mb=N] [--skip-memory]
#include <benchmark/benchmark.h>
#include <simdjson.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "import/import.h"
#include "rounds.h"
#include "support/quiet_stdout.h"

namespace fs = std::filesystem;
using namespace ot;

namespace {

// A drawing as the raw ndjson form has it: 4 to 20 strokes of 10 to 60
// points, one decimal, times in ms.
std::string rawLine(std::mt19937& rng, uint64_t key) {
    std::uniform_int_distribution<int> strokes(4, 20), points(10, 60), step(-40, 40);
    std::string s =
        "{\"word\":\"cat\",\"countrycode\":\"US\",\"timestamp\":\"2017-03-08 19:22:14.94367 UTC\","
        "\"recognized\":true,\"key_id\":\"" +
        std::to_string(key) + "\",\"drawing\":[";
    // t, x and y are not reset between strokes: the pen walks on from the last point and times
    // keep rising by 7, so a second stroke after one of 10 points starts at 77.
    int t = 0;
    double x = 300, y = 300;
    for (int k = 0, n = strokes(rng); k < n; ++k) {
        int m = points(rng);
        std::vector<double> xs, ys;
        std::vector<int> ts;
        for (int i = 0; i < m; ++i) {
            x = std::clamp(x + step(rng) / 10.0, 0.0, 1000.0);
            y = std::clamp(y + step(rng) / 10.0, 0.0, 1000.0);
            xs.push_back(x), ys.push_back(y), ts.push_back(t += 7);
        }
        s += k ? ",[[" : "[[";
        char b[32];
        for (int i = 0; i < m; ++i) std::snprintf(b, sizeof b, i ? ",%.1f" : "%.1f", xs[size_t(i)]), s += b;
        s += "],[";
        for (int i = 0; i < m; ++i) std::snprintf(b, sizeof b, i ? ",%.1f" : "%.1f", ys[size_t(i)]), s += b;
        s += "],[";
        for (int i = 0; i < m; ++i) s += (i ? "," : "") + std::to_string(ts[size_t(i)]);
        s += "]]";
    }
    return s + "]}\n";
}

// Appends whole lines until at least the requested bytes have been written, so the file ends after
// a complete line and overshoots by less than one line. A fixed seed gives the same file each time
// with the same standard library.
void writeNdjson(const std::string& path, size_t bytes, uint32_t seed) {
    std::mt19937 rng(seed);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    for (size_t n = 0, key = 1; n < bytes; ++key) {
        std::string l = rawLine(rng, key);
        std::fwrite(l.data(), 1, l.size(), f);
        n += l.size();
    }
    std::fclose(f);
}

// The binary form and .pot of drawings of the same shape.
void writeBinaryForms(const std::string& bin, const std::string& pot, size_t drawings, uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> strokes(4, 20), points(10, 60), v(0, 255);
    std::FILE* b = std::fopen(bin.c_str(), "wb");
    std::FILE* p = std::fopen(pot.c_str(), "wb");
    for (size_t d = 0; d < drawings; ++d) {
        std::string r(17, '\0'), s(8, '\0');
        int n = strokes(rng);
        // The stroke count goes into the low byte of each header's count only; it is at most 20,
        // so the high byte stays zero.
        r[15] = char(n), s[2] = char(0xA1), s[3] = char(0xB0), s[6] = char(n);
        for (int k = 0; k < n; ++k) {
            int m = points(rng);
            r += char(m), r += '\0';
            std::string xs, ys;
            for (int i = 0; i < m; ++i) {
                int x = v(rng), y = v(rng);
                xs += char(x), ys += char(y);
                // The pot coordinates are three times the binary ones, low byte first, which makes
                // them need both bytes: 255 becomes 765, written as FD 02.
                s += char(x * 3), s += char((x * 3) >> 8), s += char(y * 3), s += char((y * 3) >> 8);
            }
            r += xs + ys;
            s += "\xff\xff";
            // Appended as a counted string, because a literal of two NULs would be taken as empty.
            // The four bytes FF FF 00 00 close a stroke, and FF FF FF FF below closes the drawing.
            s += std::string(2, '\0');
        }
        s += "\xff\xff\xff\xff";
        // Filled in last, as the size covers the header and the end marks. The largest drawing has
        // 8 + 20 * (60 * 4 + 4) + 4 = 4892 bytes, so two bytes hold it.
        s[0] = char(s.size()), s[1] = char(s.size() >> 8);
        std::fwrite(r.data(), 1, r.size(), b);
        std::fwrite(s.data(), 1, s.size(), p);
    }
    std::fclose(b);
    std::fclose(p);
}

// One input read and written into documents in memory, as an import does (without the files).
uint64_t importInMemory(const std::string& format, const std::string& path) {
    dataset::Diagnostics diag(path, false);
    dataset::Counts counts;
    uint64_t bytes = 0;
    importToDocuments(format, path, 0, diag, counts,
                      [&bytes](const dataset::DrawingWriter::Document& d, std::string&) {
                          bytes += d.size;
                          return true;
                      });
    return counts.points + bytes;
}

// What any reader of the ndjson form does at the least: every line parsed by simdjson.
uint64_t parseLines(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    dataset::ByteInput in = dataset::ByteInput::file(f, 0);
    dataset::LineReader lines(in);
    simdjson::dom::parser parser;
    std::string_view line;
    uint64_t n = 0;
    while (lines.next(line) == dataset::LineReader::Got::Line) {
        simdjson::dom::element e;
        // The false tells simdjson not to copy the line into a padded buffer, so the memory after
        // each line must hold SIMDJSON_PADDING readable bytes; the reader's buffer has to supply
        // them. A line that fails to parse is left out of the count.
        if (parser.parse(line.data(), line.size(), false).get(e) == simdjson::SUCCESS) ++n;
    }
    std::fclose(f);
    return n;
}

// A plain read of a file through memory: every byte read into a buffer and summed.
uint64_t plainRead(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    std::vector<uint8_t> buf(size_t(1) << 20);
    uint64_t sum = 0;
    for (size_t got; (got = std::fread(buf.data(), 1, buf.size(), f)) > 0;)
        for (size_t i = 0; i < got; ++i) sum += buf[i];
    std::fclose(f);
    return sum;
}

int importCommand(const std::vector<std::string>& inputs, const std::string& out, int jobs) {
    ImportCommand c{"sketch-ndjson", inputs, out};
    c.jobs = jobs;
    CommandIo io;
    return importDataset(c, io).status;
}

// Takes a copy because it sorts. An even count gives the mean of the middle two, so 1, 2, 3, 4
// yields 2.5; an empty input gives 0.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// ratio[r] = samples[a][r] / samples[b][r], printed as median [lowest, highest].
void printRatio(const orvel_bench::Samples& s, const char* what, const std::string& a, const std::string& b,
                double goal) {
    // Dividing a's time by b's gives b's speed relative to a: 20 ms for the floor and 40 ms for
    // the import make 0.50. A missing name prints nothing.
    auto ia = s.find(a), ib = s.find(b);
    if (ia == s.end() || ib == s.end()) return;
    std::vector<double> r;
    // Samples are paired by round, so that a slowdown that hits a whole round affects both sides
    // of the ratio.
    for (size_t k = 0; k < std::min(ia->second.size(), ib->second.size()); ++k)
        r.push_back(ia->second[k].seconds / ib->second[k].seconds);
    std::printf("%-46s %6.2f x  [%.2f, %.2f] over %zu rounds  (goal >= %.1f x)\n", what, median(r),
                *std::min_element(r.begin(), r.end()), *std::max_element(r.begin(), r.end()), r.size(), goal);
}

void printTimes(const orvel_bench::Samples& s, uint64_t mb) {
    for (const auto& [name, samples] : s) {
        std::vector<double> t;
        for (const auto& x : samples) t.push_back(x.seconds);
        std::printf("%-24s median %8.1f ms [%.1f, %.1f]", name.c_str(), median(t) * 1e3,
                    *std::min_element(t.begin(), t.end()) * 1e3, *std::max_element(t.begin(), t.end()) * 1e3);
        // mb is the size of the file behind the ndjson/ measures alone, so only they get a
        // throughput: 48 with a median of 0.1 s prints 480 MB/s.
        if (name.rfind("ndjson/", 0) == 0) std::printf("  %.0f MB/s", double(mb) / median(t));
        std::printf("\n");
    }
}

// Peak memory of `orvel import` on a file: the child's maximum resident set.
long peakKb(const std::string& tool, const std::vector<std::string>& args) {
    // A separate process gives wait4 a resource record of its own, where ru_maxrss is in kilobytes
    // on Linux.
    pid_t pid = fork();
    if (pid == 0) {
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(tool.c_str()));
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        int devnull = open("/dev/null", O_WRONLY);
        dup2(devnull, 1);
        execv(tool.c_str(), argv.data());
        // Reached only when execv fails. _exit leaves the stdio buffers copied from the parent
        // unflushed, and the status 127 makes peakKb return -1.
        _exit(127);
    }
    int status;
    rusage ru{};
    wait4(pid, &status, 0, &ru);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ru.ru_maxrss : -1;
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = 7;
    size_t mb = 48;
    bool memory = true;
    // An argument that matches none of the forms is ignored; a value that does not start with a
    // number makes stoi or stoul throw.
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a.rfind("--rounds=", 0) == 0)
            rounds = std::stoi(a.substr(9));
        else if (a.rfind("--mb=", 0) == 0)
            mb = size_t(std::stoul(a.substr(5)));
        else if (a == "--skip-memory")
            memory = false;
    }
    // A count of 1 shows Google Benchmark the program name only, so it does not see this program's
    // own flags.
    int bargc = 1;
    benchmark::Initialize(&bargc, argv);
    fs::path work = ORVEL_DATASET_BENCH_WORK;
    fs::create_directories(work);
    std::string nd = (work / "raw.ndjson").string(), bin = (work / "cat.bin").string(),
                pot = (work / "chars.pot").string();
    writeNdjson(nd, mb << 20, 1);
    writeBinaryForms(bin, pot, 200000, 2);
    std::vector<std::string> six;
    for (int k = 0; k < 6; ++k) {
        six.push_back((work / ("part" + std::to_string(k) + ".ndjson")).string());
        writeNdjson(six.back(), 16 << 20, uint32_t(10 + k));
    }
    auto once = [](std::function<uint64_t()> f) {
        // f is copied into the measure, because the parameter ends with this call. The lambdas
        // passed in below refer to main's own paths, so the measures must run before main returns.
        return [f](benchmark::State& st) {
            for (auto _ : st) benchmark::DoNotOptimize(f());
        };
    };
    std::vector<orvel_bench::Measure> measures = {
        {"ndjson/import", once([&] { return importInMemory("sketch-ndjson", nd); })},
        {"ndjson/simdjson_parse", once([&] { return parseLines(nd); })},
        {"binary/import", once([&] { return importInMemory("sketch-binary", bin); })},
        {"binary/plain_read", once([&] { return plainRead(bin); })},
        {"pot/import", once([&] { return importInMemory("pot", pot); })},
        {"pot/plain_read", once([&] { return plainRead(pot); })},
        {"six_inputs/j1", once([&] { return uint64_t(importCommand(six, (work / "j1").string(), 1)); })},
        {"six_inputs/j6", once([&] { return uint64_t(importCommand(six, (work / "j6").string(), 6)); })},
    };
    for (auto& m : measures) {
        auto run = m.run;
        m.run = [run](benchmark::State& st) { run(st); };
    }
    orvel_bench::RoundReporter reporter(std::cerr);
    {
        // The library's own lines (a serializer's) go nowhere.
        orvel_test::QuietStdout quiet;
        orvel_bench::runRounds(measures, rounds, 12345, reporter, std::cerr);
        // Must happen while quiet is alive: lines still in the stdio buffer would otherwise come
        // out on the restored stdout.
        std::fflush(stdout);
    }
    const auto& s = reporter.samples();
    std::printf("files: ndjson %zu MB, binary %.1f MB, pot %.1f MB, six ndjson inputs of 16 MB\n", mb,
                double(fs::file_size(bin)) / 1e6, double(fs::file_size(pot)) / 1e6);
    printTimes(s, mb);
    // The goals are only printed beside the result; missing one does not change the exit status.
    printRatio(s, "ndjson import speed / simdjson parse", "ndjson/simdjson_parse", "ndjson/import", 0.5);
    printRatio(s, "binary import speed / plain read", "binary/plain_read", "binary/import", 0.5);
    printRatio(s, "pot import speed / plain read", "pot/plain_read", "pot/import", 0.5);
    printRatio(s, "six inputs: -j 6 speed / -j 1", "six_inputs/j1", "six_inputs/j6", 4.0);
    if (memory) {
        std::string big = (work / "big.ndjson").string();
        writeNdjson(big, size_t(240) << 20, 3);
        for (uint64_t shard : {uint64_t(0), uint64_t(20000)}) {
            // Clears the previous pass, so that the largest document found below belongs to this
            // shard setting.
            fs::remove_all(work / "mem");
            std::vector<std::string> args = {"import", "sketch-ndjson", big, "-o", (work / "mem/").string()};
            if (shard) args.insert(args.end(), {"--shard", std::to_string(shard)});
            long kb = peakKb(ORVEL_TOOL_PATH, args);
            uintmax_t largest = 0;
            for (const auto& e : fs::directory_iterator(work / "mem"))
                if (e.path().extension() == ".orvel") largest = std::max(largest, fs::file_size(e.path()));
            // kb is in KiB and largest in bytes, so both are brought to MiB: 102400 KiB and a
            // document of 41943040 bytes print 100.0, 40.0 and 60.0.
            std::printf(
                "240 MB ndjson, %s: peak %.1f MiB, largest document %.1f MiB, beyond it %.1f MiB (goal <= "
                "64)\n",
                shard ? ("--shard " + std::to_string(shard)).c_str() : "one document", double(kb) / 1024,
                double(largest) / 1048576, double(kb) / 1024 - double(largest) / 1048576);
        }
    }
    // Removes the whole work directory, inputs and outputs alike, so ORVEL_DATASET_BENCH_WORK must
    // name a directory that holds nothing else.
    fs::remove_all(work);
    return 0;
}
