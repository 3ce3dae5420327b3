/*
 * Turns the samples of all rounds into the printed tables and the CSV. The samples are looked up
 * by benchmark name, combined into one figure per round, and only then reduced to a median with
 * its lowest and highest value, so a ratio compares times from one round. The names built here
 * must equal the registered ones, because a figure whose benchmark has no samples is left out
 * without a message. The workloads supply the counts of points, events and values that turn times
 * into costs per unit. Nothing here measures or changes the samples.
 */
#include "summary.h"

#include "growth.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <functional>

namespace orvel_bench {

namespace {

// The pattern must take exactly one double; a result over 63 characters is cut to fit the buffer.
std::string format(const char* pattern, double value) {
    char text[64];
    std::snprintf(text, sizeof(text), pattern, value);
    return text;
}

// Text that is already too wide is returned whole, so a long value shifts its row but loses no
// digits.
std::string pad(const std::string& text, std::size_t width) {
    return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

struct Spread {
    double median = 0.0;
    double low = 0.0;
    double high = 0.0;
};

// Takes a copy because it sorts. For an odd count the median is the middle value, for an even one
// the mean of the two middle values: 1, 2, 4, 10 gives 3. An empty input gives three zeros, so
// callers that must tell "no data" from zero check for it first.
Spread spreadOf(std::vector<double> values) {
    Spread s;
    if (values.empty()) return s;
    std::sort(values.begin(), values.end());
    std::size_t n = values.size();
    s.median = n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
    s.low = values.front();
    s.high = values.back();
    return s;
}

// An empty list counts as absent, so a non-null result has at least one sample. The pointer refers
// into samples and lasts only as long as that entry does.
const std::vector<Sample>* find(const Samples& samples, const std::string& name) {
    auto it = samples.find(name);
    return it == samples.end() || it->second.empty() ? nullptr : &it->second;
}

// The number of rounds that all inputs can supply: the shortest list decides, and one missing
// input makes it 0, which later inputs cannot raise again. The check at the end keeps the SIZE_MAX
// start value from getting out when there are no inputs.
std::size_t roundsOf(const std::vector<const std::vector<Sample>*>& inputs) {
    std::size_t rounds = SIZE_MAX;
    for (const auto* in : inputs) {
        rounds = in == nullptr ? 0 : std::min(rounds, in->size());
    }
    return inputs.empty() ? 0 : rounds;
}

// One figure per round from the seconds of the named benchmarks in that
// round; empty when one of them did not run.
std::vector<double> perRound(const Samples& samples, const std::vector<std::string>& names,
                             const std::function<double(const std::vector<double>&)>& figure) {
    std::vector<const std::vector<Sample>*> inputs;
    for (const std::string& name : names) {
        inputs.push_back(find(samples, name));
    }
    std::vector<double> values;
    std::size_t rounds = roundsOf(inputs);
    // Index r pairs the r-th sample of each input, which relies on every input having delivered
    // one sample per round. The seconds reach the figure in the order of the names.
    for (std::size_t r = 0; r < rounds; ++r) {
        std::vector<double> seconds;
        for (const auto* in : inputs) {
            seconds.push_back((*in)[r].seconds);
        }
        values.push_back(figure(seconds));
    }
    return values;
}

// Time of the first name over time of the second, so the peer or baseline goes first: 12 ms
// against 2 ms gives 6, meaning the second is six times as fast.
double ratio(const std::vector<double>& s) { return s[0] / s[1]; }

struct Goal {
    double value = 0.0;
    bool atLeast = true;  // the goal is a lower bound (else an upper bound)
};

// Prints one table row, or nothing when there are no values. A null goal marks a figure that is
// shown for information and gets no verdict.
void printFigure(std::ostream& out, const std::string& label, const std::vector<double>& values,
                 const char* pattern, const Goal* goal) {
    if (values.empty()) return;
    Spread s = spreadOf(values);
    out << "| " << pad(label, 62) << " | " << pad(format(pattern, s.median), 8) << " | "
        << pad(format(pattern, s.low) + " .. " + format(pattern, s.high), 20) << " | ";
    if (goal == nullptr) {
        out << pad("-", 9) << " |      |\n";
        return;
    }
    // Judges the unrounded median, not the printed text: 9.996 prints as 10.00 with "%.2f" but
    // misses a goal of at least 10. The spread plays no part in the verdict.
    bool met = goal->atLeast ? s.median >= goal->value : s.median <= goal->value;
    out << pad(std::string(goal->atLeast ? ">= " : "<= ") + format("%g", goal->value), 9) << " | "
        << (met ? "met " : "MISS") << " |\n";
}

// Least-squares fit of time = a * strokes + b * points over the sweep pages
// of one round; a and b in nanoseconds.
struct Fit {
    double perStroke = 0.0;
    double perPoint = 0.0;
};

// Solves the two normal equations of the fit. seconds[i] must belong to w.sweep[i], so the names
// passed to perRound have to follow the order of the sweep pages. Example: pages of 1 stroke with
// 4 and 8 points taking 16 and 17 ns give ss 2, sp 12, pp 80, st 33, pt 200 and det 16, hence 15
// ns per stroke and 0.25 ns per point.
Fit fitSweep(const Workloads& w, const std::vector<double>& seconds) {
    double ss = 0, sp = 0, pp = 0, st = 0, pt = 0;
    for (std::size_t i = 0; i < seconds.size(); ++i) {
        double s = static_cast<double>(w.sweep[i].page.strokes.size());
        double p = static_cast<double>(w.sweep[i].page.pointCount);
        double t = seconds[i] * 1e9;
        ss += s * s;
        sp += s * p;
        pp += p * p;
        st += s * t;
        pt += p * t;
    }
    double det = ss * pp - sp * sp;
    // The determinant is zero when all pages have the same ratio of points to strokes, as with a
    // single page; the two costs cannot be told apart then, and both are returned as zero.
    if (det == 0) return {};
    return {(st * pp - pt * sp) / det, (pt * ss - st * sp) / det};
}

// Keeps the order of SWEEP_LENGTHS, which fitSweep relies on when it matches times to pages by
// index.
std::vector<std::string> sweepNames(const char* what) {
    std::vector<std::string> names;
    for (int length : SWEEP_LENGTHS) {
        names.push_back(std::string("Sweep/") + what + "/" + std::to_string(length));
    }
    return names;
}

// The one place that builds the growth names, shared by the figures, the growth table and the CSV;
// unitsOf reads the unit count back from the last part.
std::string growthBenchmark(GrowthFamily family, std::size_t units) {
    return std::string("Growth/") + growthName(family) + "/" + std::to_string(units);
}

void printFigures(std::ostream& out, const Samples& samples, const Workloads& w,
                  const MemoryFigures& memory) {
    out << "\n| figure" << std::string(56, ' ') << " | median   | spread over rounds   | goal      |      |\n"
        << "|" << std::string(64, '-') << "|----------|----------------------|-----------|------|\n";
    // The flag tells the direction: true for speedups that must reach the value, false for costs
    // that must not exceed it. The allocation goal of at most 0 is met only when no counted run
    // allocated.
    const Goal parseGoal{10.0, true}, writeGoal{6.0, true}, shortParseGoal{3.0, true},
        shortWriteGoal{3.5, true}, floorGoal{0.75, true}, strokeGoal{15.0, false}, pointGoal{0.4, false},
        scalarReadGoal{10.0, false}, scalarWriteGoal{8.0, false}, growthGoal{2.0, false},
        memoryGoal{1.3, false}, allocGoal{0.0, false}, bulkGoal{4.0, true};

    printFigure(out, "ink page parse / protobuf parse",
                perRound(samples, {"Ink/ProtobufParse", "Ink/Parse"}, ratio), "%.2f", &parseGoal);
    printFigure(out, "ink page write / protobuf write",
                perRound(samples, {"Ink/ProtobufWrite", "Ink/Write"}, ratio), "%.2f", &writeGoal);
    printFigure(out, "short strokes (3 to 9 points) parse / protobuf parse",
                perRound(samples, {"Short/ProtobufParse", "Short/Parse"}, ratio), "%.2f", &shortParseGoal);
    printFigure(out, "short strokes write / protobuf write",
                perRound(samples, {"Short/ProtobufWrite", "Short/Write"}, ratio), "%.2f", &shortWriteGoal);
    // With both runs over the same page, the ratio of their times equals the ratio of points per
    // second. The goal of 0.75 lets the parser take up to 4/3 of the floor's time.
    printFigure(out, "ink page parse / decode floor (points per second)",
                perRound(samples, {"Ink/Floor", "Ink/Parse"}, ratio), "%.2f", &floorGoal);
    printFigure(out, "ink page bulk read / decode floor (points per second)",
                perRound(samples, {"Ink/Floor", "Ink/BulkRead"}, ratio), "%.2f", &floorGoal);
    for (const char* page : {"Short", "Hershey"}) {
        std::string p = page;
        std::string label = p == "Short" ? "short strokes" : "Hershey glyphs";
        printFigure(out, label + " bulk read / protobuf parse",
                    perRound(samples, {p + "/ProtobufParse", p + "/BulkRead"}, ratio), "%.2f", &bulkGoal);
        printFigure(out, label + " bulk write / protobuf write",
                    perRound(samples, {p + "/ProtobufWrite", p + "/BulkWrite"}, ratio), "%.2f", &bulkGoal);
    }
    // The fit is made anew for each round, so the spread shows how the cost itself varied between
    // rounds. perRound yields nothing if one sweep length is missing, so the fit gets a time for
    // every length.
    auto parseFit = [&w](const std::vector<double>& s) { return fitSweep(w, s); };
    printFigure(out, "parse cost per stroke, ns (fit over the sweep, 4 to 256 points)",
                perRound(samples, sweepNames("Parse"),
                         [&](const std::vector<double>& s) { return parseFit(s).perStroke; }),
                "%.1f", &strokeGoal);
    printFigure(out, "parse cost per point, ns (same fit)",
                perRound(samples, sweepNames("Parse"),
                         [&](const std::vector<double>& s) { return parseFit(s).perPoint; }),
                "%.3f", &pointGoal);
    printFigure(out, "mixed scalars read with the getters, ns per event",
                perRound(samples, {"Scalars/Parse"},
                         [&w](const std::vector<double>& s) {
                             return s[0] * 1e9 / static_cast<double>(w.scalarEvents);
                         }),
                "%.2f", &scalarReadGoal);
    // Divides by the records alone, so the time spent on container tags and on opening and closing
    // the document is charged to the values.
    printFigure(out, "mixed scalars written, ns per value",
                perRound(samples, {"Scalars/Write"},
                         [&w](const std::vector<double>& s) {
                             return s[0] * 1e9 / static_cast<double>(w.scalars.records.size());
                         }),
                "%.2f", &scalarWriteGoal);
    for (GrowthFamily family : GROWTH_FAMILIES) {
        std::string label = std::string("write ") + growthName(family) + ", per unit, " +
                            std::to_string(GROWTH_LARGE) + " against " + std::to_string(GROWTH_SMALL);
        // Compares the cost per unit at the large size with that at the small one. Linear growth
        // gives about 1, while quadratic growth would give GROWTH_LARGE / GROWTH_SMALL; the goal
        // of 2 leaves room for effects that are not proportional.
        printFigure(
            out, label,
            perRound(
                samples, {growthBenchmark(family, GROWTH_LARGE), growthBenchmark(family, GROWTH_SMALL)},
                [](const std::vector<double>& s) { return (s[0] / GROWTH_LARGE) / (s[1] / GROWTH_SMALL); }),
            "%.2f", &growthGoal);
    }
    // The memory figures are single values, not one per round, so the median and both ends of the
    // spread show the same number.
    printFigure(out, "peak memory writing the ink page (steady state) / document", {memory.ink.steady()},
                "%.2f", &memoryGoal);
    printFigure(out, "peak memory writing the ink page (fresh serializer) / document", {memory.ink.first()},
                "%.2f", nullptr);
    printFigure(out, "peak memory writing the scalars (steady state) / document", {memory.scalars.steady()},
                "%.2f", nullptr);

    std::vector<double> allocs;
    for (const auto& [name, runs] : samples) {
        // Picks the runs by name: the protobuf peer, the growth families, the decode floor and the
        // plain memcpy are left out. Comparing find with 0 tests for a prefix, the other checks
        // match anywhere in the name. A new benchmark counts toward the allocation goal unless its
        // name is excluded here.
        bool orvelRun = name.find("Protobuf") == std::string::npos && name.find("Growth/") != 0 &&
                        name.find("/Floor") == std::string::npos && name.find("/Memcpy") == std::string::npos;
        if (!orvelRun) continue;
        for (const Sample& s : runs) allocs.push_back(s.allocs);
    }
    if (!allocs.empty()) {
        // The maximum over all runs and rounds, so one allocating run is enough to miss the goal;
        // a median could hide it.
        printFigure(out, "allocations per document, every Orvel page and scalar run (max)",
                    {*std::max_element(allocs.begin(), allocs.end())}, "%.2f", &allocGoal);
    }

    // The rows from here on have no goal.
    printFigure(out, "Hershey glyphs parse / protobuf parse",
                perRound(samples, {"Hershey/ProtobufParse", "Hershey/Parse"}, ratio), "%.2f", nullptr);
    printFigure(out, "Hershey glyphs write / protobuf write",
                perRound(samples, {"Hershey/ProtobufWrite", "Hershey/Write"}, ratio), "%.2f", nullptr);
    printFigure(out, "Hershey glyphs parse / decode floor",
                perRound(samples, {"Hershey/Floor", "Hershey/Parse"}, ratio), "%.2f", nullptr);
    auto writeFit = [&w](const std::vector<double>& s) { return fitSweep(w, s); };
    printFigure(out, "write cost per stroke, ns (fit over the sweep)",
                perRound(samples, sweepNames("Write"),
                         [&](const std::vector<double>& s) { return writeFit(s).perStroke; }),
                "%.1f", nullptr);
    printFigure(out, "write cost per point, ns (same fit)",
                perRound(samples, sweepNames("Write"),
                         [&](const std::vector<double>& s) { return writeFit(s).perPoint; }),
                "%.3f", nullptr);
    printFigure(out, "ink page bulk read / protobuf parse",
                perRound(samples, {"Ink/ProtobufParse", "Ink/BulkRead"}, ratio), "%.2f", nullptr);
    printFigure(out, "ink page bulk write / protobuf write",
                perRound(samples, {"Ink/ProtobufWrite", "Ink/BulkWrite"}, ratio), "%.2f", nullptr);
    printFigure(out, "Hershey glyphs bulk read / decode floor",
                perRound(samples, {"Hershey/Floor", "Hershey/BulkRead"}, ratio), "%.2f", nullptr);
    printFigure(out, "ink page parse / memcpy of the document (bytes per second)",
                perRound(samples, {"Ink/Memcpy", "Ink/Parse"}, ratio), "%.3f", nullptr);
}

// Units of a benchmark for its per-unit column, with their name.
std::pair<double, const char*> unitsOf(const std::string& name, const Workloads& w) {
    const InkWorkload* pages[] = {&w.ink, &w.shortStrokes, &w.hershey};
    for (const InkWorkload* page : pages) {
        // rfind with position 0 can match only at the start, which makes it a prefix test. The
        // slash keeps a page name from matching a longer name that merely begins with it.
        if (name.rfind(page->name + "/", 0) == 0)
            return {static_cast<double>(page->page.pointCount), "point"};
    }
    if (name.rfind("Sweep/", 0) == 0) return {static_cast<double>(SWEEP_POINTS), "point"};
    if (name == "Scalars/Parse") return {static_cast<double>(w.scalarEvents), "event"};
    if (name == "Scalars/Write") return {static_cast<double>(w.scalars.records.size()), "value"};
    if (name.rfind("Growth/", 0) == 0) {
        // The last part of the name is the unit count, so a name ending in "/1000" gives 1000.
        // std::stod throws if that part does not start with a number.
        return {std::stod(name.substr(name.rfind('/') + 1)),
                name.find("Nesting") != std::string::npos ? "level" : "container"};
    }
    // Zero units make the table print a dash instead of dividing by zero.
    return {0.0, ""};
}

// Names in order, with a numeric last part compared as a number
// (Sweep/Parse/8 before Sweep/Parse/16).
bool naturalLess(const std::string& a, const std::string& b) {
    std::size_t sa = a.rfind('/'), sb = b.rfind('/');
    std::string heada = a.substr(0, sa), headb = b.substr(0, sb);
    // Names with different heads, or without a slash, are compared as whole strings; only names
    // that differ in the last part alone go on to the numeric comparison.
    if (heada != headb || sa == std::string::npos || sb == std::string::npos) return a < b;
    std::string taila = a.substr(sa + 1), tailb = b.substr(sb + 1);
    // Looks at the first character only, and both tails must start with a digit, which also
    // ensures that std::stod finds a number. The cast is needed because isdigit is undefined for
    // negative char values.
    bool numbers = !taila.empty() && !tailb.empty() && std::isdigit(static_cast<unsigned char>(taila[0])) &&
                   std::isdigit(static_cast<unsigned char>(tailb[0]));
    return numbers ? std::stod(taila) < std::stod(tailb) : taila < tailb;
}

void printBenchmarks(std::ostream& out, const Samples& samples, const Workloads& w) {
    out << "\n| benchmark                  | ms/doc  | spread          | doc bytes | MB/s    | ns/unit | "
           "unit      | allocs |\n"
        << "|----------------------------|---------|-----------------|-----------|---------|---------|-------"
           "----|--------|\n";
    std::vector<std::string> names;
    for (const auto& entry : samples) names.push_back(entry.first);
    std::sort(names.begin(), names.end(), naturalLess);
    for (const std::string& name : names) {
        const std::vector<Sample>& runs = samples.at(name);
        std::vector<double> ms;
        double allocs = 0.0;
        for (const Sample& s : runs) {
            ms.push_back(s.seconds * 1e3);
            // Keeps the worst round, unlike the time column, which shows the median.
            allocs = std::max(allocs, s.allocs);
        }
        Spread s = spreadOf(ms);
        // Takes the document size from the first round, on the premise that a benchmark handles
        // the same document in every round. The list is not empty, since an entry is created only
        // when a sample is added.
        double bytes = runs.front().docBytes;
        auto [units, unit] = unitsOf(name, w);
        // Bytes per millisecond divided by 1000 are MB per second: 2,000,000 bytes in 4 ms give
        // 500. The unit column turns milliseconds into nanoseconds: 4 ms over 100,000 points give
        // 40.
        out << "| " << pad(name, 26) << " | " << pad(format("%.3f", s.median), 7) << " | "
            << pad(format("%.3f", s.low) + ".." + format("%.3f", s.high), 15) << " | "
            << pad(format("%.0f", bytes), 9) << " | " << pad(format("%.0f", bytes / s.median / 1e3), 7)
            << " | " << pad(units > 0 ? format("%.2f", s.median * 1e6 / units) : "-", 7) << " | "
            << pad(unit, 9) << " | " << pad(format("%.2f", allocs), 6) << " |\n";
    }
}

// Prints a row per family and a column per size; a flat row means that the cost grows in
// proportion to the size.
void printGrowth(std::ostream& out, const Samples& samples) {
    out << "\nWriting, ns per unit (median over the rounds) at each size:\n\n| family         |";
    for (std::size_t units : GROWTH_SIZES) out << " " << pad(std::to_string(units), 9) << " |";
    out << "\n|----------------|";
    for (std::size_t i = 0; i < std::size(GROWTH_SIZES); ++i) out << "-----------|";
    out << "\n";
    for (GrowthFamily family : GROWTH_FAMILIES) {
        out << "| " << pad(growthName(family), 14) << " |";
        for (std::size_t units : GROWTH_SIZES) {
            std::vector<double> ns;
            // A size that did not run, for instance because of a filter, leaves ns empty and shows
            // as a dash, so the columns stay aligned.
            if (const auto* runs = find(samples, growthBenchmark(family, units))) {
                for (const Sample& s : *runs) ns.push_back(s.seconds * 1e9 / static_cast<double>(units));
            }
            out << " " << pad(ns.empty() ? "-" : format("%.1f", spreadOf(ns).median), 9) << " |";
        }
        out << "\n";
    }
}

}  // namespace

void printSummary(std::ostream& out, const Samples& samples, const Workloads& w,
                  const MemoryFigures& memory) {
    std::size_t rounds = 0;
    // The longest sample list gives the number of rounds for the text; a benchmark with skipped
    // runs can have fewer.
    for (const auto& entry : samples) rounds = std::max(rounds, entry.second.size());
    out << "\nPages: ink " << w.ink.page.strokes.size() << " tracks, " << w.ink.page.pointCount
        << " points, Orvel " << w.ink.orvel.size() << " bytes, protobuf " << w.ink.protobuf.size()
        << " bytes; short strokes " << w.shortStrokes.page.strokes.size() << " tracks, "
        << w.shortStrokes.page.pointCount << " points; Hershey " << w.hersheyGlyphs << " glyphs of "
        << w.hersheyFiles << " fonts, " << w.hershey.page.strokes.size() << " strokes, "
        << w.hershey.page.pointCount << " points. Scalars: " << w.scalars.records.size() << " values, "
        << w.scalarEvents << " events, " << w.scalarDocument.size() << " bytes.\n"
        << "Every figure: the median over " << rounds
        << " rounds and the lowest and highest round; ratios are taken within a round.\n";
    printFigures(out, samples, w, memory);
    printBenchmarks(out, samples, w);
    printGrowth(out, samples);
}

// Writes each round's value on its own line rather than a median, so that the plot can show the
// scatter.
bool writeGrowthCsv(const std::string& path, const Samples& samples) {
    std::ofstream csv(path);
    if (!csv) return false;
    csv << "family,units,round,ns_per_unit\n";
    for (GrowthFamily family : GROWTH_FAMILIES) {
        for (std::size_t units : GROWTH_SIZES) {
            const auto* runs = find(samples, growthBenchmark(family, units));
            if (runs == nullptr) continue;
            for (std::size_t r = 0; r < runs->size(); ++r) {
                // Rounds count from 1 here, as in the progress lines of runRounds.
                csv << growthName(family) << "," << units << "," << r + 1 << ","
                    << (*runs)[r].seconds * 1e9 / static_cast<double>(units) << "\n";
            }
        }
    }
    return static_cast<bool>(csv);
}

}  // namespace orvel_bench
