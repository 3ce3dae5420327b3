// Real strokes: the glyphs of the Hershey vector fonts (Debian's
// hershey-fonts-data, /usr/share/hershey-fonts/*.jhf), split at the pen-ups
// and laid out on a page in a grid of cells.
#ifndef ORVEL_BENCH_HERSHEY_H
#define ORVEL_BENCH_HERSHEY_H

#include "ink_page.h"

#include <string>
#include <vector>

namespace orvel_bench {

inline const char* const HERSHEY_DIRECTORY = "/usr/share/hershey-fonts";

struct HersheyStrokes {
    std::vector<InkStroke> strokes;
    std::size_t glyphs = 0;
    std::size_t files = 0;
    std::string problem;  // empty when every file read cleanly
};

// Every glyph of every .jhf file of the directory (in name order), each
// stroke with a pen pressure curve added (the fonts have none).
HersheyStrokes loadHersheyStrokes(const std::string& directory);

}  // namespace orvel_bench

#endif  // ORVEL_BENCH_HERSHEY_H
