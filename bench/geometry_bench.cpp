// The geometry operations (OrvelGeometry.h) on a page of 10,000 strokes,
// each beside a plain loop over the same points, in shuffled rounds:
//
//   bbox       against a loop taking the min and max of every x and y
//   resample   (spacing 2) against a loop walking every segment's length and
//              writing the points it passes at that spacing
//   simplify   (epsilon 2) against a plain Ramer-Douglas-Peucker loop on the
//              floats (the same points visited)
//   erase, hit a query each (a dab of the eraser, a point, a rectangle, a
//              lasso) on the warm handle with the strokes' boxes
//
// Prints each figure's median with the lowest and highest round, and the
// ratios of the plain loops' time to the library's per round.
//
//   orvel_geometry_bench [--rounds=N] [Google Benchmark flags]
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "OrvelGeometry.h"
#include "rounds.h"
#include "support/page_input.h"

namespace {

using orvel_test::PageInput;

// 10,000 tracks of 20 to 80 points: a hand's random walk on the 1/16 grid.
PageInput makePage() {
    PageInput in;
    // The page has this one container, at index 0, and each stroke below refers to it.
    in.containerTag = {85};
    in.containerParent = {-1};
    in.containerTransform = {-1};
    in.containerAttributeFlags = {0};
    in.containerAttributeInt = {0};
    in.containerAttributeFraction = {0};
    // A fixed start value, so that every run measures the same page.
    uint64_t state = 12345;
    // A linear congruential generator whose state wraps modulo 2^64. The low 33 bits are dropped
    // because the low bits of such a generator repeat with short periods. The result lies in
    // 0..n-1.
    auto next = [&state](int n) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return int((state >> 33) % uint64_t(n));
    };
    for (int s = 0; s < 10000; ++s) {
        // Positions and steps are whole sixteenths. A stroke starts between 100 and 3899 units on
        // each axis, and its first step is at most 16 sixteenths, one unit, either way.
        int x = 16 * (100 + next(3800)), y = 16 * (100 + next(3800)), dx = next(33) - 16, dy = next(33) - 16;
        int n = 20 + next(61);
        for (int k = 0; k < n; ++k) {
            // Exact in a float: the integer stays below 2^24 and the divisor is a power of two.
            in.points.push_back(float(x) / 16);
            in.points.push_back(float(y) / 16);
            in.pressure.push_back(float(next(256)) / 256);
            // The step changes by at most 4 sixteenths per point and is held to 1.5 units per
            // axis, so the path bends gradually instead of jumping about.
            dx = std::clamp(dx + next(9) - 4, -24, 24);
            dy = std::clamp(dy + next(9) - 4, -24, 24);
            // Keeps the coordinate within 16 bits, so the largest value written is 65535 / 16 =
            // 4095.9375.
            x = std::clamp(x + dx, 0, 65535);
            y = std::clamp(y + dy, 0, 65535);
        }
        in.pointOffsets.push_back(int64_t(in.points.size() / 2));
        in.pressureOffsets.push_back(int64_t(in.pressure.size()));
        in.verbOffsets.push_back(0);
        in.tags.push_back(84);
        in.strokeContainer.push_back(0);
    }
    return in;
}

// What the benchmarks share: the page, the library handle, the stroke boxes and the buffers of the
// plain loops. The order of the members matters, because page is made from input and the
// constructor needs both page and geometry.
struct Bench {
    PageInput input = makePage();
    OrvelPage page = input.page();
    OrvelGeometry* geometry = orvel_geometry_new();
    std::vector<OrvelGeometryBox> boxes;
    // Output of plainResample and plainSimplify. Both clear it per pass, which keeps its capacity,
    // so later passes seldom pay for growth.
    std::vector<float> scratch;
    std::vector<uint8_t> keep;
    std::vector<std::pair<int64_t, int64_t>> ranges;
    // One random sequence runs through all the query benchmarks, so each continues where the
    // previous one stopped.
    uint64_t query = 1;

    Bench() {
        const OrvelGeometryBox* b;
        OrvelGeometryBox all;
        orvel_geometry_bounds(geometry, &page, 0, &b, &all);
        // The boxes are copied out, so that the queries do not depend on how long the array behind
        // b lasts while the handle is used for other calls.
        boxes.assign(b, b + page.strokeCount);
    }
    ~Bench() { orvel_geometry_free(geometry); }
    // A whole number from 0 to 3999, about the area in which the strokes start.
    double nextCoordinate() {
        query = query * 6364136223846793005ull + 1442695040888963407ull;
        return double((query >> 33) % 4000);
    }
};

// Built on the first call, which main makes before any round, so making the page and its boxes is
// not timed. Callers take a reference: a copy's destructor would free the same handle again.
Bench& bench() {
    static Bench b;
    return b;
}

// Hands the handle's own message to the benchmark, which then reports the run as failed instead of
// giving it a time.
void check(int result, benchmark::State& st) {
    if (result != ORVEL_PAGE_OK) st.SkipWithError(orvel_geometry_message(bench().geometry));
}

void libraryBbox(benchmark::State& st) {
    Bench& b = bench();
    for (auto _ : st) {
        const OrvelGeometryBox* boxes;
        OrvelGeometryBox all;
        check(orvel_geometry_bounds(b.geometry, &b.page, 0, &boxes, &all), st);
        benchmark::DoNotOptimize(all);
    }
}

void plainBbox(benchmark::State& st) {
    Bench& b = bench();
    // Four floats a stroke, allocated outside the loop so that only the scan and the stores are
    // timed.
    std::vector<float> out(4 * size_t(b.page.strokeCount));
    for (auto _ : st) {
        for (int64_t s = 0; s < b.page.strokeCount; ++s) {
            // Starting from the infinities, the first point sets all four bounds and needs no case
            // of its own.
            float x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
            for (int64_t k = b.page.pointOffsets[s]; k < b.page.pointOffsets[s + 1]; ++k) {
                float x = b.page.points[2 * k], y = b.page.points[2 * k + 1];
                x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
            }
            out[4 * s] = x0, out[4 * s + 1] = y0, out[4 * s + 2] = x1, out[4 * s + 3] = y1;
        }
        benchmark::DoNotOptimize(out.data());
    }
}

void libraryResample(benchmark::State& st) {
    Bench& b = bench();
    for (auto _ : st) {
        OrvelGeometryPage out;
        check(orvel_geometry_resample(b.geometry, &b.page, nullptr, 2, &out), st);
        benchmark::DoNotOptimize(out.page.pointCount);
    }
}

// Every segment's length, and a point (with its pressure) each `spacing` along the path.
void plainResample(benchmark::State& st) {
    Bench& b = bench();
    const OrvelPage& p = b.page;
    std::vector<float>& out = b.scratch;
    for (auto _ : st) {
        out.clear();
        for (int64_t s = 0; s < p.strokeCount; ++s) {
            double carry = 0;
            // Only pairs of neighbouring points make a segment, so a stroke of one point writes
            // nothing.
            for (int64_t k = p.pointOffsets[s]; k + 1 < p.pointOffsets[s + 1]; ++k) {
                double ax = p.points[2 * k], ay = p.points[2 * k + 1];
                double dx = p.points[2 * k + 2] - ax, dy = p.points[2 * k + 3] - ay;
                double len = std::sqrt(dx * dx + dy * dy);
                // Here at is a distance along this segment. With carry 0 and length 5, points are
                // written at 0, 2 and 4, where t is 0, 0.4 and 0.8. A segment of length 0 never
                // enters the loop, so t is never divided by zero.
                for (double at = carry; at < len; at += 2) {
                    double t = at / len;
                    out.push_back(float(ax + t * dx));
                    out.push_back(float(ay + t * dy));
                    out.push_back(float(p.pressure[k] + t * (p.pressure[k + 1] - p.pressure[k])));
                    carry = at + 2 - len;
                }
                if (len <= carry) carry -= len;
            }
        }
        benchmark::DoNotOptimize(out.data());
    }
}

void librarySimplify(benchmark::State& st) {
    Bench& b = bench();
    for (auto _ : st) {
        OrvelGeometryPage out;
        check(orvel_geometry_simplify(b.geometry, &b.page, nullptr, 2, &out), st);
        benchmark::DoNotOptimize(out.page.pointCount);
    }
}

// Ramer-Douglas-Peucker written plainly on the floats: the same visits.
void plainSimplify(benchmark::State& st) {
    Bench& b = bench();
    const OrvelPage& p = b.page;
    std::vector<float>& out = b.scratch;
    // The tolerance of 2 squared, so that distances are compared without a square root: a point
    // 1.5 away gives 2.25 and is within it.
    const double eps2 = 4;
    for (auto _ : st) {
        out.clear();
        for (int64_t s = 0; s < p.strokeCount; ++s) {
            int64_t first = p.pointOffsets[s], n = p.pointOffsets[s + 1] - first;
            const float* xy = p.points + 2 * first;
            b.keep.assign(size_t(n), 0);
            // Both ends of a stroke are kept. This needs at least one point, and makePage gives
            // every stroke at least 20.
            b.keep[0] = b.keep[size_t(n - 1)] = 1;
            // A stack of index ranges takes the place of recursion. It starts with the whole
            // stroke, and the vector is reused from stroke to stroke.
            b.ranges.assign(1, {0, n - 1});
            while (!b.ranges.empty()) {
                auto [lo, hi] = b.ranges.back();
                b.ranges.pop_back();
                double ax = xy[2 * lo], ay = xy[2 * lo + 1], dx = xy[2 * hi] - ax, dy = xy[2 * hi + 1] - ay;
                double l2 = dx * dx + dy * dy, best = -1;
                int64_t at = -1;
                for (int64_t i = lo + 1; i < hi; ++i) {
                    double fx = xy[2 * i] - ax, fy = xy[2 * i + 1] - ay;
                    // The clamp measures the distance to the segment, not to the endless line
                    // through it. For a segment from (0,0) to (10,0) and the point (12,3), t goes
                    // from 1.2 to 1 and d2 is 4 + 9 = 13. When both ends coincide, t is 0 and the
                    // distance is taken to that end.
                    double t = l2 > 0 ? std::clamp((fx * dx + fy * dy) / l2, 0.0, 1.0) : 0;
                    double qx = fx - t * dx, qy = fy - t * dy, d2 = qx * qx + qy * qy;
                    // Strictly greater, so the first of several equally distant points is the one
                    // to split at.
                    if (d2 > best) best = d2, at = i;
                }
                // A range with no inner point leaves best at -1 and stops here too, before the -1
                // in at could be used as an index.
                if (best <= eps2) continue;
                b.keep[size_t(at)] = 1;
                // Only halves that still have inner points are pushed. The left half goes on last,
                // so it is taken off first.
                if (hi - at > 1) b.ranges.push_back({at, hi});
                if (at - lo > 1) b.ranges.push_back({lo, at});
            }
            // Split points are found out of path order, so the flags are scanned from the start to
            // write the kept points in order.
            for (int64_t i = 0; i < n; ++i)
                if (b.keep[size_t(i)]) {
                    out.push_back(xy[2 * i]);
                    out.push_back(xy[2 * i + 1]);
                    out.push_back(p.pressure[first + i]);
                }
        }
        benchmark::DoNotOptimize(out.data());
    }
}

void eraseQuery(benchmark::State& st) {
    Bench& b = bench();
    for (auto _ : st) {
        // A short stroke of the eraser from a random place to 30 right and 10 further in y. A new
        // place each time makes the figure an average over crowded and empty parts of the page.
        double path[4] = {b.nextCoordinate(), b.nextCoordinate(), 0, 0};
        path[2] = path[0] + 30;
        path[3] = path[1] + 10;
        OrvelGeometryPage out;
        check(orvel_geometry_erase(b.geometry, &b.page, nullptr, path, 2, 8, 0, b.boxes.data(), &out), st);
        benchmark::DoNotOptimize(out.page.strokeCount);
    }
}

void hitPointQuery(benchmark::State& st) {
    Bench& b = bench();
    for (auto _ : st) {
        const int64_t* found;
        int64_t n;
        // C++ does not fix which of the two coordinate draws comes first. The place is random
        // either way.
        check(orvel_geometry_hit_point(b.geometry, &b.page, b.nextCoordinate(), b.nextCoordinate(), 10, 0,
                                       b.boxes.data(), &found, &n),
              st);
        benchmark::DoNotOptimize(n);
    }
}

void hitRectQuery(benchmark::State& st) {
    Bench& b = bench();
    for (auto _ : st) {
        // Two declarators are evaluated in order, so x is drawn before y.
        double x = b.nextCoordinate(), y = b.nextCoordinate();
        const int64_t* found;
        int64_t n;
        check(orvel_geometry_hit_rect(b.geometry, &b.page, x, y, x + 200, y + 150, 0, b.boxes.data(), &found,
                                      &n),
              st);
        benchmark::DoNotOptimize(n);
    }
}

void hitLassoQuery(benchmark::State& st) {
    Bench& b = bench();
    for (auto _ : st) {
        double x = b.nextCoordinate(), y = b.nextCoordinate();
        double lasso[16];
        for (int k = 0; k < 8; ++k) {  // an octagon of radius 150
            static const double c[8] = {1, 0.7071, 0, -0.7071, -1, -0.7071, 0, 0.7071};
            lasso[2 * k] = x + 150 * c[k];
            // The sine is read from the cosine table two entries (90 degrees) back: k = 2 reads
            // c[0] = 1, the top of the circle, and k = 0 reads c[6] = 0.
            lasso[2 * k + 1] = y + 150 * c[(k + 6) % 8];
        }
        const int64_t* found;
        int64_t n;
        check(orvel_geometry_hit_lasso(b.geometry, &b.page, lasso, 8, ORVEL_GEOMETRY_LASSO_PARTLY, 0,
                                       b.boxes.data(), &found, &n),
              st);
        benchmark::DoNotOptimize(n);
    }
}

// Sorts its own copy, so the caller's round order survives. The vector must not be empty. For an
// even count the middle two are averaged: 1, 2, 4, 9 give 3.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void printFigure(const char* what, std::vector<double> v, const char* unit, const char* goal) {
    // A benchmark without samples gets no row, which also keeps median and the minimum and maximum
    // off an empty vector.
    if (v.empty()) return;
    std::printf("%-34s %10.3f %-4s (%.3f to %.3f)  goal %s\n", what, median(v), unit,
                *std::min_element(v.begin(), v.end()), *std::max_element(v.begin(), v.end()), goal);
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = 9;
    std::vector<char*> args;
    // Starts at 0 because Initialize expects the program name first. The rounds option is taken
    // out here, since it is not one of Google Benchmark's own flags.
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--rounds=", 9) == 0)
            rounds = std::max(1, std::atoi(argv[i] + 9));
        else
            args.push_back(argv[i]);
    }
    int n = int(args.size());
    benchmark::Initialize(&n, args.data());
    Bench& b = bench();
    std::printf("page: %lld strokes, %lld points\n", static_cast<long long>(b.page.strokeCount),
                static_cast<long long>(b.page.pointCount));
    // The tables below look samples up by these names, building them from "geometry/" or "plain/"
    // and the operation, so a renamed entry must be renamed there as well.
    std::vector<orvel_bench::Measure> measures = {
        {"geometry/bbox", libraryBbox},
        {"plain/bbox", plainBbox},
        {"geometry/resample", libraryResample},
        {"plain/resample", plainResample},
        {"geometry/simplify", librarySimplify},
        {"plain/simplify", plainSimplify},
        {"query/erase", eraseQuery},
        {"query/hit-point", hitPointQuery},
        {"query/hit-rect", hitRectQuery},
        {"query/hit-lasso", hitLassoQuery},
    };
    orvel_bench::RoundReporter reporter(std::cout);
    orvel_bench::runRounds(measures, rounds, 20270105, reporter, std::cout);
    const orvel_bench::Samples& s = reporter.samples();
    // One figure per sample, scaled from seconds (1e3 gives milliseconds). An unknown name gives
    // an empty vector.
    auto times = [&](const char* name, double scale) {
        std::vector<double> v;
        auto it = s.find(name);
        if (it != s.end())
            for (const orvel_bench::Sample& x : it->second) v.push_back(x.seconds * scale);
        return v;
    };
    // Divides sample by sample, so a slow spell of the machine that hits both loops in one round
    // largely cancels out. Above 1 the library is faster: 6 ms plain against 3 ms gives 2.
    auto ratio = [&](const char* plain, const char* library) {
        std::vector<double> p = times(plain, 1), l = times(library, 1), r;
        for (size_t i = 0; i < std::min(p.size(), l.size()); ++i) r.push_back(p[i] / l[i]);
        return r;
    };
    std::printf("\nmedian over %d rounds (lowest to highest)\n", rounds);
    for (const char* op : {"bbox", "resample", "simplify"}) {
        std::string lib = std::string("geometry/") + op, plain = std::string("plain/") + op;
        printFigure(lib.c_str(), times(lib.c_str(), 1e3), "ms", "");
        printFigure(plain.c_str(), times(plain.c_str(), 1e3), "ms", "");
        printFigure((std::string("speed vs plain loop, ") + op).c_str(), ratio(plain.c_str(), lib.c_str()),
                    "x", ">= 0.5");
    }
    for (const char* q : {"query/erase", "query/hit-point", "query/hit-rect", "query/hit-lasso"})
        printFigure(q, times(q, 1e3), "ms", "< 1 ms");
    benchmark::Shutdown();
    return 0;
}
