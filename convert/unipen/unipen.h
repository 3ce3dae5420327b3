// UNIPEN text files (docs/datasets.md): keyword lines (.COORD, .PEN_DOWN,
// .PEN_UP, .SEGMENT, .INCLUDE, ...), a point a line. Each .SEGMENT becomes a
// drawing of the components of its range, with its type, range, quality and
// label and the keywords that hold at it (writer, style, resolution, ...);
// pen-down components no segment names come last, in one drawing.
#ifndef ORVEL_CONVERT_UNIPEN_UNIPEN_H
#define ORVEL_CONVERT_UNIPEN_UNIPEN_H

#include <memory>
#include <string>

#include "dataset/dataset.h"

namespace ot::unipen {

// `path` names the input, for the .INCLUDE files beside it ("" in memory:
// includes are then missing).
std::unique_ptr<dataset::DrawingReader> reader(dataset::ByteInput& in, dataset::Diagnostics& diag,
                                               const std::string& path);

}  // namespace ot::unipen

#endif
