// The orvel tool at data-set scale: each command on a generated document of
// 10,000 containers of 20 tracks (16 to 120 points, each with pressure), its
// wall time and peak memory beside its floor:
//
//   to-json    shortest std::to_chars of every point and pressure value
//   svg        std::to_chars at three decimals of every segment's numbers
//   from-json  simdjson's on-demand parser alone walking the JSON, reading every number
//   stat, dump the library's own parse of the document (its peak memory too,
//              in a child process: dump's memory limit counts the library's value pools)
//
//   orvel_tool_bench [--tool PATH] [--work DIR] [Google Benchmark flags]
//
// ORVEL_TOOL_BENCH_10X=1 adds the document at ten times the size (about 700 MB,
// with a 4.2 GB JSON form and several GB of SVG written to /dev/null).
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "command.h"
#include "data_set.h"
#include "floors.h"

namespace orvel_tool_bench {

namespace {

// The argument that makes the program run the library-parse floor on a document and exit.
const char* const kParseChild = "--parse-child";

struct Settings {
    std::string self;  // this program
    std::string tool = ORVEL_TOOL_PATH;
    std::string work = ORVEL_TOOL_BENCH_WORK;
};

struct Measured {
    double seconds = 0.0;
    std::size_t peakBytes = 0;
    bool failed = false;
};

// One size of the workload: its files and what was measured on it.
struct Workload {
    int scale = 1;
    std::string doc, json, docBack;
    std::size_t docBytes = 0, jsonBytes = 0;
    std::map<std::string, Measured> measured;  // "to-json", ..., "floor:format-json", ...
};

std::size_t fileSize(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? std::size_t(st.st_size) : 0;
}

// A whole file in one buffer of its size.
template <typename Buffer>
Buffer readWhole(const std::string& path) {
    Buffer b(fileSize(path), '\0');
    std::FILE* f = b.empty() ? nullptr : std::fopen(path.c_str(), "rb");
    if (!f) return Buffer();
    b.resize(std::fread(&b[0], 1, b.size(), f));
    std::fclose(f);
    return b;
}

std::string readText(const std::string& path) { return readWhole<std::string>(path); }
std::vector<unsigned char> readBytes(const std::string& path) {
    return readWhole<std::vector<unsigned char>>(path);
}

double seconds(const std::function<void()>& work) {
    auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void commandBenchmark(benchmark::State& state, Workload* w, const std::string& name,
                      std::vector<std::string> argv) {
    for (auto _ : state) {
        CommandRun run = runCommand(argv);
        if (run.status != 0) {
            state.SkipWithError(("exit status " + std::to_string(run.status)).c_str());
            w->measured[name].failed = true;
            return;
        }
        state.SetIterationTime(run.seconds);
        state.counters["peak_MB"] = double(run.peakBytes) / 1e6;
        w->measured[name] = {run.seconds, run.peakBytes, false};
    }
}

void floorBenchmark(benchmark::State& state, Workload* w, const std::string& name,
                    const std::function<std::size_t()>& work) {
    for (auto _ : state) {
        std::size_t result = 0;
        double s = seconds([&] { result = work(); });
        benchmark::DoNotOptimize(result);
        if (result == 0) {
            state.SkipWithError("the floor read nothing");
            w->measured[name].failed = true;
            return;
        }
        state.SetIterationTime(s);
        w->measured[name] = {s, 0, false};
    }
}

void add(const std::string& name, const std::function<void(benchmark::State&)>& fn) {
    benchmark::RegisterBenchmark(name.c_str(), fn)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
}

// Generates the document and its JSON form, and registers the commands and floors.
bool prepare(const Settings& s, Workload& w, const DataSet& set) {
    std::string base = s.work + "/data-set-" + std::to_string(w.scale) + "x";
    w.doc = base + ".orvel";
    w.json = base + ".json";
    w.docBack = base + ".back.orvel";
    if (!writeDataSetDocument(set, 20, w.doc)) return false;
    if (runCommand({s.tool, "to-json", "--no-check", w.doc, "-o", w.json}).status != 0) return false;
    w.docBytes = fileSize(w.doc);
    w.jsonBytes = fileSize(w.json);
    return w.docBytes && w.jsonBytes;
}

void registerAll(const Settings& s, Workload& w, const DataSet& set, const Workload* base) {
    std::string at = std::to_string(w.scale) + "x/";
    Workload* p = &w;
    add("tool/" + at + "from-json", [=](benchmark::State& st) {
        commandBenchmark(st, p, "from-json", {s.tool, "from-json", p->json, "-o", p->docBack});
    });
    add("tool/" + at + "to-json", [=](benchmark::State& st) {
        commandBenchmark(st, p, "to-json", {s.tool, "to-json", p->doc, "-o", "/dev/null"});
    });
    add("tool/" + at + "svg", [=](benchmark::State& st) {
        commandBenchmark(st, p, "svg", {s.tool, "svg", p->doc, "-o", "/dev/null"});
    });
    add("tool/" + at + "dump", [=](benchmark::State& st) {
        commandBenchmark(st, p, "dump", {s.tool, "dump", p->doc});
    });
    add("tool/" + at + "stat", [=](benchmark::State& st) {
        commandBenchmark(st, p, "stat", {s.tool, "stat", p->doc});
    });
    const DataSet* d = &set;
    add("floor/" + at + "format-json", [=](benchmark::State& st) {
        floorBenchmark(st, p, "floor:format-json", [d] { return formatJsonNumbers(*d); });
    });
    add("floor/" + at + "format-svg", [=](benchmark::State& st) {
        floorBenchmark(st, p, "floor:format-svg", [d] { return formatSvgNumbers(*d); });
    });
    // The parser takes at most 4 GiB of text at once: at 10x (a 4.6 GB JSON form)
    // its floor is the 1x form walked ten times.
    const Workload* json = w.scale == 1 ? p : base;
    int walks = w.scale == 1 ? 1 : w.scale;
    add("floor/" + at + "json-parser", [=](benchmark::State& st) {
        std::string text = readText(json->json);
        floorBenchmark(st, p, "floor:json-parser", [&text, walks] {
            std::size_t n = 0;
            for (int k = 0; k < walks; ++k) n += walkJson(text);
            return n;
        });
    });
    add("floor/" + at + "library-parse", [=](benchmark::State& st) {
        std::vector<unsigned char> doc = readBytes(p->doc);
        floorBenchmark(st, p, "floor:library-parse", [&doc] { return parseDocument(doc); });
        // Its peak memory (the document and the library's value pools), in a process of its own.
        CommandRun run = runCommand({s.self, kParseChild, p->doc});
        if (run.status == 0) p->measured["floor:library-parse"].peakBytes = run.peakBytes;
    });
}

struct Row {
    const char* command;
    const char* floor;
    double goal;  // time / floor, 0 when the issue sets none
};

const Row kRows[] = {
    {"from-json", "floor:json-parser", 3.0}, {"to-json", "floor:format-json", 2.0},
    {"svg", "floor:format-svg", 2.0},        {"dump", "floor:library-parse", 0.0},
    {"stat", "floor:library-parse", 1.5},
};

void printTable(const std::vector<Workload*>& loads) {
    const double mib = 1024.0 * 1024.0;
    std::printf("\n| size | command | time | floor | time / floor (goal) | peak memory | memory limit |\n");
    std::printf("|---|---|---|---|---|---|---|\n");
    for (const Workload* w : loads) {
        for (const Row& r : kRows) {
            auto m = w->measured.find(r.command);
            auto f = w->measured.find(r.floor);
            if (m == w->measured.end() || f == w->measured.end() || m->second.failed || f->second.failed) {
                std::printf("| %dx | `%s` | failed | | | | |\n", w->scale, r.command);
                continue;
            }
            // Reading commands: the document plus 64 MiB; from-json the JSON too; dump, which
            // takes every value from the library's parser, the parse's own peak (the document
            // and the library's value pools) plus 64 MiB.
            bool pools = std::string(r.command) == "dump" && f->second.peakBytes != 0;
            double limit = (pools ? double(f->second.peakBytes) : double(w->docBytes)) + 64 * mib +
                           (r.floor == kRows[0].floor ? double(w->jsonBytes) : 0);
            char floorPeak[32] = "";
            if (f->second.peakBytes)
                std::snprintf(floorPeak, sizeof floorPeak, " (%.0f MB)", double(f->second.peakBytes) / 1e6);
            char goal[32] = "";
            if (r.goal > 0) std::snprintf(goal, sizeof goal, " (%.1f)", r.goal);
            std::printf("| %dx | `%s` | %.2f s | %.2f s %s%s | %.2f%s | %.0f MB | %.0f MB |\n", w->scale,
                        r.command, m->second.seconds, f->second.seconds, r.floor + 6, floorPeak,
                        m->second.seconds / f->second.seconds, goal, double(m->second.peakBytes) / 1e6,
                        limit / 1e6);
        }
    }
    std::fflush(stdout);
}

}  // namespace

}  // namespace orvel_tool_bench

int main(int argc, char** argv) {
    using namespace orvel_tool_bench;
    if (argc == 3 && std::string(argv[1]) == kParseChild) return parseDocument(readBytes(argv[2])) ? 0 : 1;
    Settings s;
    char self[4096];
    ssize_t selfLength = readlink("/proc/self/exe", self, sizeof self - 1);
    s.self = selfLength > 0 ? std::string(self, size_t(selfLength)) : std::string(argv[0]);
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        std::string a = argv[i];
        if ((a == "--tool" || a == "--work") && i + 1 < argc) {
            (a == "--tool" ? s.tool : s.work) = argv[++i];
        } else {
            rest.push_back(argv[i]);
        }
    }
    int count = int(rest.size());
    rest.push_back(nullptr);
    benchmark::Initialize(&count, rest.data());
    ::mkdir(s.work.c_str(), 0777);

    std::vector<int> scales = {1};
    const char* tenfold = std::getenv("ORVEL_TOOL_BENCH_10X");
    if (tenfold && *tenfold && std::string(tenfold) != "0") scales.push_back(10);
    std::vector<Workload> loads(scales.size());
    std::vector<DataSet> sets(scales.size());
    std::vector<Workload*> order;
    for (size_t k = 0; k < scales.size(); ++k) {
        DataSetShape shape;
        shape.containers *= std::size_t(scales[k]);
        sets[k] = makeDataSet(shape);
        loads[k].scale = scales[k];
        if (!prepare(s, loads[k], sets[k])) {
            std::fprintf(stderr, "orvel_tool_bench: cannot write the %dx document with %s in %s\n", scales[k],
                         s.tool.c_str(), s.work.c_str());
            return 1;
        }
        std::printf("%dx: document %.1f MB, JSON form %.1f MB, %zu points\n", scales[k],
                    loads[k].docBytes / 1e6, loads[k].jsonBytes / 1e6, sets[k].x.size());
        registerAll(s, loads[k], sets[k], &loads[0]);
        order.push_back(&loads[k]);
    }
    benchmark::RunSpecifiedBenchmarks();
    printTable(order);
    benchmark::Shutdown();
    return 0;
}
