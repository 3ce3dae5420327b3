// convert/records: a document's bytes as records. The record framer's walk
// (record_framer.h), the parser events expected for it (expected_events.h),
// the decoded tree (decode.h), the document and pool files
// (document_files.h) and a walk's progress (progress_visitor.h).
#ifndef ORVEL_CONVERT_RECORDS_RECORDS_H
#define ORVEL_CONVERT_RECORDS_RECORDS_H

#include "records/decode.h"
#include "records/document_files.h"
#include "records/expected_events.h"
#include "records/progress_visitor.h"
#include "records/record_framer.h"

#endif
