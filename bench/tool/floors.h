// The floors the tool's commands are measured against: the least work any
// implementation of each command must do.
#ifndef ORVEL_BENCH_TOOL_FLOORS_H
#define ORVEL_BENCH_TOOL_FLOORS_H

#include <cstddef>
#include <string>
#include <vector>

#include "data_set.h"

namespace orvel_tool_bench {

// Formats every point and pressure value with the shortest std::to_chars of a
// float (what the JSON form holds); returns the characters produced.
std::size_t formatJsonNumbers(const DataSet& set);
// Formats the numbers of every SVG segment (x1 y1 x2 y2 width) with
// std::to_chars at three decimals; returns the characters produced.
std::size_t formatSvgNumbers(const DataSet& set);
// Walks a JSON file with simdjson's on-demand parser, reading every number;
// returns the numbers read (0 on a parse error).
std::size_t walkJson(const std::string& text);
// The library's own parse of the document: every event, every stroke's
// points and pressure read; returns the points seen.
std::size_t parseDocument(const std::vector<unsigned char>& doc);

}  // namespace orvel_tool_bench

#endif  // ORVEL_BENCH_TOOL_FLOORS_H
