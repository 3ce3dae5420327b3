// convert/json: the JSON form of a document (docs/json.md). Text to items
// and back (json_form.h), the streamed writer (json_writer.h), and to-json in
// its library form.
#ifndef ORVEL_CONVERT_JSON_JSON_H
#define ORVEL_CONVERT_JSON_JSON_H

#include <string>

#include "base/base.h"
#include "json/json_form.h"
#include "json/json_writer.h"
#include "records/records.h"

namespace ot {

struct ToJsonOptions {
    std::string name;      // the document's name in messages
    std::string out;       // the JSON file ("" or "-": io.standardOutput)
    bool strict = false;   // status 3 when the JSON form would not give the document back
    bool noCheck = false;  // no replay, no comparison
};

// A first walk checks that the serializer can write every record (nothing is
// written on an error), a second writes the JSON text and, unless noCheck,
// replays the items to compare them with the input. Status 0, 1 (a damaged
// document or a file error) or 3 (strict, and the replay differs).
CommandResult toJson(const ToJsonOptions& options, const DocumentBytes& bytes, CommandIo& io);

}  // namespace ot

#endif
