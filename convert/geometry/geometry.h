// convert/geometry: the geometry operations of OrvelGeometry.h on a whole
// document. bbox prints the boxes and hit the strokes found; simplify,
// resample, smooth and erase write the document with its strokes changed and
// everything else as it was.
#ifndef ORVEL_CONVERT_GEOMETRY_GEOMETRY_H
#define ORVEL_CONVERT_GEOMETRY_GEOMETRY_H

#include <cstdint>
#include <string>
#include <vector>

#include "base/base.h"
#include "records/records.h"

namespace ot {

struct GeometryOptions {
    std::string name;                          // the document's name in messages
    std::string operation;                     // bbox, simplify, resample, smooth, erase, hit
    std::string out;                           // the output ("" or "-": io.standardOutput)
    double epsilon = 1;                        // simplify
    double spacing = 0;                        // resample at this spacing (or count > 0)
    int64_t count = 0;                         // resample to this many points per stroke
    double amount = 0.5;                       // smooth
    int passes = 1;                            // smooth
    bool transformed = false, widths = false;  // bbox; transformed also erase and hit
    std::vector<double> path;                  // erase: the eraser's path, x and y interleaved
    double radius = 0;                         // erase
    // hit: one of point (x, y, with distance), rect (x0, y0, x1, y1) and lasso
    // (x and y interleaved, 3 points or more; wholly: every point inside).
    std::vector<double> point, rect, lasso;
    double distance = 0;
    bool wholly = false;
};

// 0; 1 for a damaged document, a document with records the page form does
// not keep (rectangles, sources, values: nothing is written then) or a file
// error; 2 for a bad option; the error told. hit prints the index of every
// stroke found, one a line, in order.
CommandResult geometry(const GeometryOptions& options, const DocumentBytes& bytes, CommandIo& io);

}  // namespace ot

#endif
