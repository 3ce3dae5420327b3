#include "summary.h"

#include <algorithm>
#include <cstdio>

namespace orvel_bench {

const char* const FASTEST = "min";

double fastest(const std::vector<double>& values) {
    return values.empty() ? 0.0 : *std::min_element(values.begin(), values.end());
}

namespace {

constexpr double PARSE_VS_PROTOBUF_TARGET = 8.0;
constexpr double WRITE_VS_PROTOBUF_TARGET = 4.0;
constexpr double PARSE_VS_FLOOR_TARGET = 0.5;
constexpr double NS_PER_SCALAR_TARGET = 10.0;

double counterValue(const benchmark::BenchmarkReporter::Run& run, const char* name) {
    auto it = run.counters.find(name);
    return it == run.counters.end() ? 0.0 : it->second.value;
}

std::string format(const char* pattern, double value) {
    char text[64];
    std::snprintf(text, sizeof(text), pattern, value);
    return text;
}

std::string pad(const std::string& text, std::size_t width) {
    return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

const Result* find(const std::map<std::string, Result>& results, const char* name) {
    auto it = results.find(name);
    return it == results.end() ? nullptr : &it->second;
}

void printRow(std::ostream& out, const std::string& name, const Result& r, double units,
              const char* unitName) {
    double mbPerSecond = r.documentBytes > 0 ? r.documentBytes / r.secondsPerDocument / 1e6 : 0.0;
    out << "| " << pad(name, 20) << " | " << pad(format("%.3f", r.secondsPerDocument * 1e3), 9) << " | "
        << pad(r.documentBytes > 0 ? format("%.0f", r.documentBytes) : "-", 9) << " | "
        << pad(mbPerSecond > 0 ? format("%.0f", mbPerSecond) : "-", 7) << " | "
        << pad(format("%.1f", units / r.secondsPerDocument / 1e6) + " M " + unitName, 19) << " | "
        << pad(format("%.2f", r.secondsPerDocument * 1e9 / units), 7) << " | "
        << pad(format("%.2f", r.allocsPerDocument), 6) << " |\n";
}

struct Ratio {
    const char* label;
    double value;
    double target;
    bool atLeast;  // the target is a lower bound (else an upper bound)
};

void printRatio(std::ostream& out, const Ratio& ratio) {
    bool met = ratio.atLeast ? ratio.value >= ratio.target : ratio.value <= ratio.target;
    out << "  " << pad(ratio.label, 46) << pad(format("%.2f", ratio.value), 10);
    if (ratio.target > 0) {
        out << (ratio.atLeast ? "target >= " : "target <= ") << format("%g", ratio.target)
            << (met ? "  met" : "  MISSED");
    }
    out << "\n";
}

}  // namespace

CollectingReporter::CollectingReporter() : benchmark::ConsoleReporter(OO_Tabular) {}

// With repetitions the summary takes the fastest repetition for the times
// (the least disturbed by whatever else the machine runs) and the mean for the
// allocations (so that one allocating repetition shows); a single run is
// taken as it is.
void CollectingReporter::ReportRuns(const std::vector<Run>& reports) {
    benchmark::ConsoleReporter::ReportRuns(reports);
    for (const Run& run : reports) {
        if (run.error_occurred || run.iterations <= 0) {
            continue;
        }
        Result& result = results_[run.run_name.function_name];
        bool aggregate = run.run_type == Run::RT_Aggregate;
        bool takeTime = aggregate ? run.aggregate_name == FASTEST : !result.fromAggregate;
        bool takeAllocs = aggregate ? run.aggregate_name == "mean" : !result.fromAggregate;
        if (takeTime) {
            result.secondsPerDocument = run.real_accumulated_time / static_cast<double>(run.iterations);
            result.documentBytes = counterValue(run, "doc_bytes");
        }
        if (takeAllocs) {
            result.allocsPerDocument = counterValue(run, "allocs_per_doc");
        }
        result.fromAggregate = result.fromAggregate || aggregate;
    }
}

void printSummary(std::ostream& out, const std::map<std::string, Result>& results, const Workloads& w) {
    const double points = static_cast<double>(w.page.pointCount);
    const double events = static_cast<double>(w.scalarEvents);
    const double values = static_cast<double>(w.scalars.records.size());

    out << "\nInk page: " << w.page.strokes.size() << " tracks, " << w.page.pointCount
        << " points; Orvel document " << w.inkDocument.size() << " bytes, protobuf "
        << w.protobufDocument.size() << " bytes.\n"
        << "Scalars: " << w.scalars.records.size() << " values, " << w.scalarEvents
        << " parse events; document " << w.scalarDocument.size() << " bytes.\n\n";
    out << "| benchmark            | ms/doc    | doc bytes | MB/s    | rate                | ns/unit | "
           "allocs "
           "|\n"
        << "|----------------------|-----------|-----------|---------|---------------------|---------|-------"
           "-|"
           "\n";
    const char* inkRows[] = {"BM_ParseInk",         "BM_WriteInk",  "BM_ProtobufParseInk",
                             "BM_ProtobufWriteInk", "BM_MemcpyInk", "BM_DecodeFloor"};
    for (const char* name : inkRows) {
        if (const Result* r = find(results, name)) {
            printRow(out, name, *r, points, "points/s");
        }
    }
    if (const Result* r = find(results, "BM_ParseScalars")) {
        printRow(out, "BM_ParseScalars", *r, events, "events/s");
    }
    if (const Result* r = find(results, "BM_WriteScalars")) {
        printRow(out, "BM_WriteScalars", *r, values, "values/s");
    }
    out << "(ns/unit: per point for the ink rows, per event or value for the scalar rows)\n\nRatios:\n";

    const Result* parse = find(results, "BM_ParseInk");
    const Result* write = find(results, "BM_WriteInk");
    const Result* pbParse = find(results, "BM_ProtobufParseInk");
    const Result* pbWrite = find(results, "BM_ProtobufWriteInk");
    const Result* memcpy = find(results, "BM_MemcpyInk");
    const Result* floor = find(results, "BM_DecodeFloor");
    const Result* parseScalars = find(results, "BM_ParseScalars");
    const Result* writeScalars = find(results, "BM_WriteScalars");
    if (parse && pbParse) {
        printRatio(out,
                   {"ParseInk / ProtobufParseInk (pages/s)",
                    pbParse->secondsPerDocument / parse->secondsPerDocument, PARSE_VS_PROTOBUF_TARGET, true});
    }
    if (write && pbWrite) {
        printRatio(out,
                   {"WriteInk / ProtobufWriteInk (pages/s)",
                    pbWrite->secondsPerDocument / write->secondsPerDocument, WRITE_VS_PROTOBUF_TARGET, true});
    }
    if (parse && floor) {
        printRatio(out, {"ParseInk / DecodeFloor (points/s)",
                         floor->secondsPerDocument / parse->secondsPerDocument, PARSE_VS_FLOOR_TARGET, true});
    }
    if (parse && memcpy) {
        printRatio(out, {"ParseInk / MemcpyInk (bytes/s)",
                         memcpy->secondsPerDocument / parse->secondsPerDocument, 0.0, true});
    }
    if (parseScalars) {
        printRatio(out, {"ns per scalar event parsed", parseScalars->secondsPerDocument * 1e9 / events,
                         NS_PER_SCALAR_TARGET, false});
    }
    if (writeScalars) {
        printRatio(out, {"ns per scalar value written", writeScalars->secondsPerDocument * 1e9 / values,
                         NS_PER_SCALAR_TARGET, false});
    }
    const char* allocRows[] = {"BM_ParseInk", "BM_WriteInk", "BM_ParseScalars", "BM_WriteScalars"};
    for (const char* name : allocRows) {
        if (const Result* r = find(results, name)) {
            std::string label = std::string("allocations per document, ") + (name + 3);
            out << "  " << pad(label, 46) << pad(format("%.2f", r->allocsPerDocument), 10) << "target 0"
                << (r->allocsPerDocument == 0.0 ? "  met" : "  MISSED") << "\n";
        }
    }
}

}  // namespace orvel_bench
