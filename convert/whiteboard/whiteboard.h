// On-line text lines written on a whiteboard (docs/datasets.md): a
// WhiteboardCaptureSession XML file (ISO-8859-1 or UTF-8) holding one line,
// its strokes' points in device units with their time in seconds, the
// whiteboard's description and, in form files, the transcription and writer.
#ifndef ORVEL_CONVERT_WHITEBOARD_WHITEBOARD_H
#define ORVEL_CONVERT_WHITEBOARD_WHITEBOARD_H

#include <memory>

#include "dataset/dataset.h"

namespace ot::whiteboard {

// The file as one drawing (the whole input is read: such files are small).
std::unique_ptr<dataset::DrawingReader> reader(dataset::ByteInput& in, dataset::Diagnostics& diag);

}  // namespace ot::whiteboard

#endif
