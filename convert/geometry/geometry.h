// convert/geometry: the geometry operations of OrvelGeometry.h on a whole
// document. bbox prints the boxes; simplify, resample and smooth write the
// document with its strokes changed and everything else as it was.
#ifndef ORVEL_CONVERT_GEOMETRY_GEOMETRY_H
#define ORVEL_CONVERT_GEOMETRY_GEOMETRY_H

#include <cstdint>
#include <string>

#include "base/base.h"
#include "records/records.h"

namespace ot {

struct GeometryOptions {
    std::string name;                          // the document's name in messages
    std::string operation;                     // bbox, simplify, resample, smooth
    std::string out;                           // the output ("" or "-": io.standardOutput)
    double epsilon = 1;                        // simplify
    double spacing = 0;                        // resample at this spacing (or count > 0)
    int64_t count = 0;                         // resample to this many points per stroke
    double amount = 0.5;                       // smooth
    int passes = 1;                            // smooth
    bool transformed = false, widths = false;  // bbox
};

// 0; 1 for a damaged document, a document with records the page form does
// not keep (rectangles, sources, values: nothing is written then) or a file
// error; 2 for a bad option; the error told.
CommandResult geometry(const GeometryOptions& options, const DocumentBytes& bytes, CommandIo& io);

}  // namespace ot

#endif
