// Writes drawings into one document through a serializer (docs/datasets.md):
// each drawing a container of tag 57 whose first child is its coordinate map
// (a transform [2^k 0 tx 0 2^k ty], the finest that holds its points in the
// 16-bit codes), then its labels as annotations (a container of tag 60: the
// type as a byte array of tag 128, the text as a text source), then its
// strokes: a bare points record each, inside a channel group (tag 92) with
// its time (channel T) and other channels when it has them.
#ifndef ORVEL_CONVERT_DATASET_DRAWING_WRITER_H
#define ORVEL_CONVERT_DATASET_DRAWING_WRITER_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "dataset/drawing.h"

class Serializer;

namespace ot::dataset {

const int kDrawingTag = 57;
const int kLabelTag = 60;
const int kLabelTypeTag = 128;
const int kLabelTextTag = 70;
const int kMapTag = 49;
const int kPointsTag = 50;

// What a document or an import holds.
struct Counts {
    uint64_t drawings = 0, strokes = 0, points = 0;
    // Points put farther than half the source's resolution from their value
    // (ink wider than 65536 steps of it), and the drawings they are in.
    uint64_t movedPoints = 0, movedDrawings = 0;
    void add(const Counts& o) {
        drawings += o.drawings;
        strokes += o.strokes;
        points += o.points;
        movedPoints += o.movedPoints;
        movedDrawings += o.movedDrawings;
    }
};

class DrawingWriter {
public:
    DrawingWriter();
    ~DrawingWriter();
    DrawingWriter(const DrawingWriter&) = delete;
    DrawingWriter& operator=(const DrawingWriter&) = delete;

    // Writes the drawing; false with err (nothing written) when its points or
    // times cannot be held (beyond what a transform of floats holds, a stroke
    // lasting more than 2^31 ticks, a label that is not UTF-8).
    bool add(const Drawing& d, std::string& err);
    // The bytes written so far, counted generously (a document is cut well
    // before the 2 GiB a document can hold).
    uint64_t estimatedSize() const { return estimate_; }
    const Counts& counts() const { return counts_; }
    bool empty() const { return counts_.drawings == 0; }

    // Ends the document; its bytes and text pool are valid until the next add.
    struct Document {
        const uint8_t* data = nullptr;
        size_t size = 0;
        const uint16_t* texts = nullptr;
        size_t textUnits = 0;
    };
    Document finish();
    // Ends the document and writes it to path, its text pool to path.texts
    // (when it has texts); then starts a new document.
    bool save(const std::string& path, std::string& err);

private:
    void begin();
    void writeLabels(const Drawing& d);
    bool writeStrokes(const Drawing& d, std::string& err);
    Serializer* s_ = nullptr;
    bool started_ = false, used_ = false;
    uint64_t estimate_ = 0;
    Counts counts_;
    std::vector<float> points_;
    std::vector<int32_t> values_;
    std::vector<uint8_t> bytes_;
};

// The shortest decimal within half a step of v (the map's value of a code):
// the source's own value whenever the map is as fine as the source's
// resolution. Its number of decimals in `decimals`.
double shortestNear(double v, double step, int& decimals);

// Documents stay below this many bytes (estimated): a cut makes a new one.
const uint64_t kDocumentBudget = uint64_t(1536) << 20;

}  // namespace ot::dataset

#endif
