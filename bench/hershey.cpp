#include "hershey.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace orvel_bench {

namespace {

// A glyph record: a 5-character number, a 3-character count of coordinate
// pairs, then the pairs as characters offset from 'R'. The first pair is the
// glyph's left and right edge, " R" lifts the pen. Long records go on over
// several lines, so the line breaks are dropped before reading.
constexpr std::size_t NUMBER_WIDTH = 5;
constexpr std::size_t COUNT_WIDTH = 3;
constexpr char ORIGIN = 'R';

// Cells of 96 units, 42 to a row, so that glyphs (about -40..40 around their
// origin) stay inside the coordinate range 0..4095.
constexpr float CELL = 96.0f;
constexpr std::size_t CELLS_PER_ROW = 42;

struct GlyphReader {
    std::vector<InkStroke>& out;
    std::size_t glyph = 0;

    void penDown(InkStroke& stroke, int gx, int gy) const {
        std::size_t cell = glyph % (CELLS_PER_ROW * CELLS_PER_ROW);
        float ox = CELL * (0.5f + static_cast<float>(cell % CELLS_PER_ROW));
        float oy = CELL * (0.5f + static_cast<float>(cell / CELLS_PER_ROW));
        stroke.points.push_back(ox + static_cast<float>(gx));
        stroke.points.push_back(oy + static_cast<float>(gy));
    }

    void liftPen(InkStroke& stroke) const {
        if (stroke.points.empty()) return;
        std::size_t n = stroke.points.size() / 2;
        stroke.pressure = penPressure(n, 0.5 + 0.05 * static_cast<double>(out.size() % 9));
        out.push_back(std::move(stroke));
        stroke = InkStroke{};
    }

    // The pairs of one glyph, after the edge pair.
    void read(const std::string& pairs) {
        InkStroke stroke;
        for (std::size_t k = 2; k + 1 < pairs.size(); k += 2) {
            if (pairs[k] == ' ' && pairs[k + 1] == ORIGIN) {
                liftPen(stroke);
            } else {
                penDown(stroke, pairs[k] - ORIGIN, pairs[k + 1] - ORIGIN);
            }
        }
        liftPen(stroke);
        ++glyph;
    }
};

std::string withoutLineBreaks(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    std::string text = all.str();
    text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r'; }),
               text.end());
    return text;
}

// Reads every glyph of one file; false when a record is cut off or its count
// is not a number.
bool readFile(const std::filesystem::path& file, GlyphReader& reader) {
    std::string text = withoutLineBreaks(file);
    std::size_t pos = 0;
    while (pos < text.size()) {
        if (pos + NUMBER_WIDTH + COUNT_WIDTH > text.size()) return false;
        std::string count = text.substr(pos + NUMBER_WIDTH, COUNT_WIDTH);
        char* end = nullptr;
        long pairs = std::strtol(count.c_str(), &end, 10);
        if (end == count.c_str() || pairs < 1) return false;
        std::size_t begin = pos + NUMBER_WIDTH + COUNT_WIDTH;
        std::size_t length = 2 * static_cast<std::size_t>(pairs);
        if (begin + length > text.size()) return false;
        reader.read(text.substr(begin, length));
        pos = begin + length;
    }
    return true;
}

}  // namespace

HersheyStrokes loadHersheyStrokes(const std::string& directory) {
    HersheyStrokes result;
    std::error_code error;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(directory, error)) {
        if (entry.path().extension() == ".jhf") files.push_back(entry.path());
    }
    if (error || files.empty()) {
        result.problem = "no .jhf files in " + directory + " (scripts/install-deps bench)";
        return result;
    }
    std::sort(files.begin(), files.end());
    GlyphReader reader{result.strokes};
    for (const auto& file : files) {
        if (!readFile(file, reader)) {
            result.problem = "cannot read the glyphs of " + file.string();
            return result;
        }
        ++result.files;
    }
    result.glyphs = reader.glyph;
    return result;
}

}  // namespace orvel_bench
