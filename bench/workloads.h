// Everything the benchmarks read, built once before any timing: the ink page
// and its Orvel and protobuf documents, the scalar records and their document.
#ifndef ORVEL_BENCH_WORKLOADS_H
#define ORVEL_BENCH_WORKLOADS_H

#include "ink_page.h"
#include "scalar_records.h"

#include <cstddef>
#include <string>
#include <vector>

namespace orvel_bench {

struct Workloads {
    InkPage page;
    std::vector<unsigned char> inkDocument;       // written by Orvel
    std::vector<unsigned char> protobufDocument;  // the same page in protobuf
    ScalarSet scalars;
    std::vector<unsigned char> scalarDocument;  // written by Orvel
    std::size_t scalarEvents = 0;               // events of one scalar parse
};

Workloads makeWorkloads();

// Reads every document back and compares it with the data it was made from;
// returns a description of the first mismatch, or an empty string.
std::string checkWorkloads(const Workloads& workloads);

}  // namespace orvel_bench

#endif  // ORVEL_BENCH_WORKLOADS_H
