// orvel import FORMAT INPUT... -o OUTPUT: public handwriting data sets as
// documents (docs/datasets.md), one document per input, or shards of N
// drawings, inputs read in parallel (-j) with the same output whatever the
// number of threads.
#ifndef ORVEL_CONVERT_IMPORT_IMPORT_H
#define ORVEL_CONVERT_IMPORT_IMPORT_H

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/base.h"
#include "dataset/dataset.h"

namespace ot {

struct ImportFormat {
    const char* name;
    const char* extensions;  // ".ndjson", ".xml", ...
    const char* summary;
};
// The formats in the order of the help.
const std::vector<ImportFormat>& importFormats();
const ImportFormat* findImportFormat(const std::string& name);

struct ImportCommand {
    std::string format;
    std::vector<std::string> inputs;
    std::string out;  // -o: a document, or a folder (several inputs, --shard, an existing folder, a final /)
    uint64_t shard = 0;   // --shard N: documents of N drawings (0: one per input)
    int jobs = 1;         // -j
    bool strict = false;  // --strict: any skipped input fails the import
    uint64_t documentBudget = dataset::kDocumentBudget;  // a document is cut before this size
};

// Status: 0 done, 1 an input that could not be read (or any warning with
// --strict), 2 a usage error. Prints the summary to io.standardOutput.
CommandResult importDataset(const ImportCommand& c, CommandIo& io);

// One input's drawings (for the Python module and the tests): the reader of
// the format on the input, which must outlive it. Null with err for an
// unknown format or one that reads no drawings (inkml).
std::unique_ptr<dataset::DrawingReader> openDrawingReader(const std::string& format, dataset::ByteInput& in,
                                                          dataset::Diagnostics& diag, const std::string& path,
                                                          std::string& err);

// Imports one input into documents of `shard` drawings (0: all), handing each
// one finished to `done` (which may keep the bytes until it returns).
using DocumentDone = std::function<bool(const dataset::DrawingWriter::Document&, std::string& err)>;
bool importToDocuments(const std::string& format, const std::string& path, uint64_t shard,
                       dataset::Diagnostics& diag, dataset::Counts& counts, const DocumentDone& done);

}  // namespace ot

#endif
