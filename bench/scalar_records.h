// The scalar workload: one million integer, float and byte-array records in
// two levels of containers, built once from a fixed seed.
#ifndef ORVEL_BENCH_SCALAR_RECORDS_H
#define ORVEL_BENCH_SCALAR_RECORDS_H

#include "value_sink.h"

#include <Orvel.h>

#include "codec/tags.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace orvel_bench {

enum class ScalarKind : std::uint8_t { Int, Float, Bytes };

struct ScalarRecord {
    ScalarKind kind = ScalarKind::Int;
    int tag = 0;
    int intValue = 0;
    float floatValue = 0.0f;
    std::uint32_t offset = 0;  // into ScalarSet::bytes
    int length = 0;
};

struct ScalarShape {
    std::size_t recordCount = 1000000;
    std::size_t recordsPerInner = 100;
    std::size_t innersPerOuter = 10;
    int outerTag = orvel::kMidContainerTags.first + 1;
    int innerTag = orvel::kMidContainerTags.first + 2;
    int maxBytesLength = 24;
    std::uint32_t seed = 77031;
};

struct ScalarSet {
    ScalarShape shape;
    std::vector<ScalarRecord> records;
    std::vector<unsigned char> bytes;
};

ScalarSet makeScalarSet(const ScalarShape& shape);

void writeScalarDocument(Serializer& serializer, const ScalarSet& set);

// next() until the end; returns the last event and counts every event.
int readScalarDocument(PullParser& parser, ValueSink& sink, std::size_t& events);

}  // namespace orvel_bench

#endif  // ORVEL_BENCH_SCALAR_RECORDS_H
