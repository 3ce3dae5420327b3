// from-json's fast reading: simdjson's on-demand parser walks the text once
// and every item goes to the sink as soon as it is read (the serializer
// writes it at once). It takes the JSON form as to-json writes it and as
// people usually write it ("tag" first in every item); at the first doubt
// (any error, an escape it leaves to the checking reader, a key order it
// cannot write in one pass) it gives up, and the caller reads the text again
// with the checking reader of json_form.h, whose messages name the JSON path.
#ifndef ORVEL_TOOL_JSON_STREAM_READER_H
#define ORVEL_TOOL_JSON_STREAM_READER_H

#include <string>

#include "model.h"

namespace ot {

// text must have at least 64 bytes of capacity beyond its size (the parser's padding).
// Returns false when the checking reader must read the text instead.
bool readJsonFast(const std::string& text, ItemSink& sink);

// The document of a JSON form: read fast, or by the checking reader when the
// fast reading gives up. False with err (the checking reader's message).
bool jsonToDocument(const std::string& text, Output& out, std::string& err);

// Reads a whole file ("-" is standard input) with room for the parser's padding.
bool readTextFile(const std::string& path, std::string& text, std::string& err);

}  // namespace ot

#endif
