// Everything the benchmarks read, built once before any timing: the ink
// pages with their Orvel and protobuf documents and floor inputs, the pages
// of the stroke-length sweep, the scalar records and their document.
#ifndef ORVEL_BENCH_WORKLOADS_H
#define ORVEL_BENCH_WORKLOADS_H

#include "decode_floor.h"
#include "flat_page.h"
#include "ink_page.h"
#include "scalar_records.h"

#include <cstddef>
#include <string>
#include <vector>

namespace orvel_bench {

struct InkWorkload {
    std::string name;
    InkPage page;
    std::vector<unsigned char> orvel;     // written by Orvel
    std::vector<unsigned char> protobuf;  // the same page in protobuf
    FloorInput floor;
    FlatPage flat;  // the page as the bulk interface's arrays
};

// Pages of one stroke length each, with about the same number of points.
inline constexpr int SWEEP_LENGTHS[] = {4, 8, 16, 32, 64, 128, 256};
inline constexpr std::size_t SWEEP_POINTS = 131072;

struct Workloads {
    InkWorkload ink;           // smooth strokes of 16 to 256 points
    InkWorkload shortStrokes;  // 3 to 9 points, as in handwritten characters
    InkWorkload hershey;       // the Hershey glyphs, split at pen-ups
    std::size_t hersheyGlyphs = 0;
    std::size_t hersheyFiles = 0;
    std::vector<InkWorkload> sweep;  // one per SWEEP_LENGTHS entry
    ScalarSet scalars;
    std::vector<unsigned char> scalarDocument;  // written by Orvel
    std::size_t scalarEvents = 0;               // events of one scalar parse
};

// Builds everything; on failure (the Hershey fonts missing) returns false
// with a description in problem.
bool makeWorkloads(Workloads& workloads, std::string& problem);

// Reads every document back and compares it with the data it was made from;
// returns a description of the first mismatch, or an empty string.
std::string checkWorkloads(const Workloads& workloads);

}  // namespace orvel_bench

#endif  // ORVEL_BENCH_WORKLOADS_H
