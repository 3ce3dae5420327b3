// The formats of orvel import and the reader of each.
#ifndef ORVEL_CONVERT_IMPORT_IMPORT_FORMATS_H
#define ORVEL_CONVERT_IMPORT_IMPORT_FORMATS_H

#include <string>
#include <vector>

#include "import/import.h"

namespace ot {

// An InkML file as one document at `path` (from-inkml's conversion).
void importInkml(const std::string& input, const std::string& path, dataset::Diagnostics& diag,
                 dataset::Counts& counts, std::vector<std::string>& written);

}  // namespace ot

#endif
