// One drawing, text line or sample of a data set, as its reader gives it: the
// points of its strokes in source units, time per point in ticks, extra
// integer channels, and its labels (type and text, both UTF-8).
#ifndef ORVEL_CONVERT_DATASET_DRAWING_H
#define ORVEL_CONVERT_DATASET_DRAWING_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ot::dataset {

struct Label {
    std::string type;
    std::string text;
};

// An integer channel beside X and Y: value = (raw) * scale in units.
struct IntChannel {
    std::string name;
    std::string units;
    double scale = 1;
    std::vector<int64_t> values;  // per point, all strokes
};

struct Drawing {
    std::vector<Label> labels;
    std::vector<double> x, y;  // every point, strokes one after the other
    std::vector<size_t> ends;  // stroke i is points [ends[i-1], ends[i])
    // Time per point in ticks (empty: the source has none); a stroke's first
    // tick is kept as the channel's origin, the rest relative to it.
    std::vector<int64_t> t;
    double tick = 0.001;          // seconds per tick
    std::string timeUnits = "s";  // "" when the source does not say what a tick is
    std::vector<IntChannel> channels;
    // The source's step of X and Y (0: not known): a map coarser than it is counted.
    double resolution = 0;
    uint64_t where = 0;  // the line or byte offset the drawing starts at (for messages)

    size_t strokeCount() const { return ends.size(); }
    size_t pointCount() const { return x.size(); }
    size_t strokeBegin(size_t i) const { return i ? ends[i - 1] : 0; }
    void addPoint(double px, double py) {
        x.push_back(px);
        y.push_back(py);
    }
    void endStroke() { ends.push_back(x.size()); }
    void addLabel(std::string type, std::string text) {
        labels.push_back({std::move(type), std::move(text)});
    }
    // Empties the drawing, keeping its buffers' room.
    void clear() {
        labels.clear();
        x.clear();
        y.clear();
        ends.clear();
        t.clear();
        tick = 0.001;
        timeUnits = "s";
        channels.clear();
        resolution = 0;
        where = 0;
    }
};

}  // namespace ot::dataset

#endif
