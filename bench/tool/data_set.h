// The data-set workload of the tool benchmark: one document holding a whole
// data set of handwriting, containers of tracks with pressure, generated from
// a fixed seed (never stored in the repository).
#ifndef ORVEL_BENCH_TOOL_DATA_SET_H
#define ORVEL_BENCH_TOOL_DATA_SET_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace orvel_tool_bench {

struct DataSetShape {
    std::size_t containers = 10000;
    std::size_t tracksPerContainer = 20;
    int minPoints = 16;
    int maxPoints = 120;
    std::uint32_t seed = 20261231;
};

// The fixed-point codes of every track, as the document stores them.
struct DataSet {
    std::vector<std::uint16_t> x, y;      // point codes (1/16), all tracks in a row
    std::vector<std::uint8_t> pressure;   // pressure codes (1/256), one per point
    std::vector<std::size_t> trackStart;  // first point of each track, and the total at the end
};

DataSet makeDataSet(const DataSetShape& shape);

// Writes the document through the library's serializer; returns false on a file error.
bool writeDataSetDocument(const DataSet& set, std::size_t tracksPerContainer, const std::string& path);

}  // namespace orvel_tool_bench

#endif  // ORVEL_BENCH_TOOL_DATA_SET_H
