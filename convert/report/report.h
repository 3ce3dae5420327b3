// convert/report: what a document holds and whether it reads whole. dump
// (the parser's events beside the records they come from), stat (sizes and
// counts) and check (check.h), each in its library form.
#ifndef ORVEL_CONVERT_REPORT_REPORT_H
#define ORVEL_CONVERT_REPORT_REPORT_H

#include <string>
#include <vector>

#include "base/base.h"
#include "records/records.h"
#include "report/check.h"

namespace ot {

// dump: the event lines to io.standardOutput; 0, or 1 (a damaged document,
// the error told).
CommandResult dump(const std::string& name, const DocumentBytes& bytes, CommandIo& io);
// stat: the report to io.standardOutput; 0, or 1 with the error told.
CommandResult stat(const std::string& name, const DocumentBytes& bytes, CommandIo& io);

struct CheckOptions {
    std::vector<std::string> documents;
    std::string images, texts;  // a single document's pools ("" for DOC.images, DOC.texts)
};

// How many documents were whole, damaged or unreadable; status 0 when every
// one was whole, else 1.
struct CheckSummary {
    CommandResult result;
    size_t ok = 0, damaged = 0, unreadable = 0;
};

// check: one line per document ("DOC: ok", or what keeps it from being
// whole) and a summary line to io.standardOutput, each flushed as it comes;
// the progress counts the bytes of the regular files among the documents.
CheckSummary check(const CheckOptions& options, CommandIo& io);

}  // namespace ot

#endif
