// `orvel check`: whether a document and its pools read whole.
#ifndef ORVEL_CONVERT_REPORT_CHECK_H
#define ORVEL_CONVERT_REPORT_CHECK_H

#include <cstdint>
#include <string>

#include "base/base.h"
#include "records/records.h"

namespace ot {

struct CheckResult {
    bool whole = false;
    std::string line;  // "ok", or what is wrong and where
};

// Walks the document with the library's pull parser to END_DOCUMENT or ERROR,
// and with the record framer for the positions. Not whole: an ERROR (the
// library's message, at the byte the framer stops at), a text source that the
// library skips because it lies outside the text pool, or damage in records
// that the parser passes over. The framer's walk reports to progress, its
// offsets counted from base. The library's lines come from lines.
CheckResult checkDocument(const DocumentBytes& bytes, Progress& progress, uint64_t base, LibraryLines* lines);

}  // namespace ot

#endif
