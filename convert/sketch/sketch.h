// The sketch drawings data set (docs/datasets.md): its ndjson form, raw
// (real-valued pixels and the time of each point in ms from the first) and
// simplified (integers 0 to 255, no time), one JSON object a line; its binary
// form (one file per category); and the way back to ndjson.
#ifndef ORVEL_CONVERT_SKETCH_SKETCH_H
#define ORVEL_CONVERT_SKETCH_SKETCH_H

#include <memory>
#include <string>

#include "base/base.h"
#include "dataset/dataset.h"

namespace ot::sketch {

// One JSON object a line: word, countrycode, timestamp, recognized, key_id
// and any other field become labels in their order; drawing the strokes.
std::unique_ptr<dataset::DrawingReader> ndjsonReader(dataset::ByteInput& in, dataset::Diagnostics& diag);
// Per drawing: u64 key_id, 2 bytes of country, i8 recognized, u32 timestamp,
// u16 stroke count, and per stroke u16 n, n x bytes, n y bytes. The word is
// the file's name without its extension.
std::unique_ptr<dataset::DrawingReader> binaryReader(dataset::ByteInput& in, dataset::Diagnostics& diag,
                                                     const std::string& word);

// orvel export sketch-ndjson: a document made by an import as ndjson again.
struct ExportCommand {
    std::string in;     // the document
    std::string texts;  // its text pool (default DOC.texts when it exists)
    std::string out;    // -o ("" or "-": io.standardOutput)
};
CommandResult exportNdjson(const ExportCommand& c, CommandIo& io);

}  // namespace ot::sketch

#endif
