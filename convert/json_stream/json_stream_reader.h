// from-json's fast reading: simdjson's on-demand parser walks the text once,
// the body in batches of items, and every item goes to the sink as soon as it
// is read (the serializer writes it at once). It takes the JSON form as to-json writes it and as
// people usually write it ("tag" first in every item); at the first doubt
// (any error, an escape it leaves to the checking reader, a key order it
// cannot write in one pass) it gives up, and the caller reads the text again
// with the checking reader of json_form.h, whose messages name the JSON path.
// Also from-json in its library form.
#ifndef ORVEL_CONVERT_JSON_STREAM_JSON_STREAM_READER_H
#define ORVEL_CONVERT_JSON_STREAM_JSON_STREAM_READER_H

#include <functional>
#include <string>
#include <string_view>

#include "base/base.h"
#include "items/items.h"

namespace ot {

// The batches of the body that the parser reads at a time (its index covers
// one batch, so its memory stays small however long the text).
constexpr size_t kJsonBatchBytes = size_t(8) << 20;

// Returns false when the checking reader must read the text instead.
// passed(offset): the text before offset is not read again.
bool readJsonFast(std::string_view text, ItemSink& sink, size_t batchBytes = kJsonBatchBytes,
                  const std::function<void(size_t)>& passed = nullptr);

// The document of a JSON file ("-" for standard input): read fast straight
// into the library's serializer, whose buffers then hold the one copy of the
// document (the text is let go of before), or by the checking reader when
// the fast reading gives up.
class JsonConversion {
public:
    enum class Result { Ok, FileError, JsonError };
    JsonConversion() = default;
    ~JsonConversion();
    JsonConversion(const JsonConversion&) = delete;
    JsonConversion& operator=(const JsonConversion&) = delete;

    // FileError: err is the file's message; JsonError: the checking reader's.
    // The reading of the text is told to progress (may be null).
    Result read(const std::string& path, std::string& err, ProgressCallback* progress = nullptr);
    // After Ok: the document and its pools.
    const DocumentBytes& bytes() const { return bytes_; }

private:
    Serializer* serializer_ = nullptr;
    Output replayed_;
    DocumentBytes bytes_;
};

struct FromJsonOptions {
    std::string in;         // the JSON file ("-" for standard input)
    std::string out;        // the document ("" or "-": io.standardOutput, refused on a terminal)
    std::string imagesOut;  // "" for DOC.images when the pool is not empty or that file exists
    std::string textsOut;   // "" for DOC.texts likewise
};

// from-json: the document of the JSON file written through the library's
// serializer, with its pools. Status 0, 1 (bad JSON or a file error) or 2
// (a binary document for a terminal).
CommandResult fromJson(const FromJsonOptions& options, CommandIo& io);

}  // namespace ot

#endif
