// Streams of documents (docs/format.md, "Streams of documents"): complete
// documents one after another, each a batch with its own tables. The writer
// ends a batch when its host asks; merge joins a stream, or several
// documents, into one document; split cuts a document into a stream or into
// files, by containers or by count.
#ifndef ORVEL_CONVERT_STREAM_STREAM_H
#define ORVEL_CONVERT_STREAM_STREAM_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/command_io.h"

class Serializer;

namespace ot {

// The documents of a stream: where each one starts and how long it is.
struct StreamPiece {
    size_t offset = 0;
    size_t length = 0;
};
// Splits a stream by its documents' headers; false with err ("byte N: ...")
// when a header is bad or the last document is cut short.
bool documentsOf(const uint8_t* bytes, size_t size, std::vector<StreamPiece>& pieces, std::string& err);

// Writes a stream: the host writes through serializer() and calls endBatch
// when the batch is to go out. Each batch is written on a reset context, so
// that it carries the tables of its own records only.
class StreamWriter {
public:
    explicit StreamWriter(Serializer* s);
    Serializer* serializer() const { return s_; }
    // Ends the batch and appends its document to `out`; the next batch
    // begins. False, with nothing appended, when the batch has image or text
    // sources: a stream carries no pools.
    bool endBatch(std::vector<uint8_t>& out);

private:
    Serializer* s_;
};

struct MergeOptions {
    std::vector<std::string> inputs;  // documents or streams; "-" for standard input
    std::string images, texts;        // the pools of a single input document
    std::string out;                  // "-" for standard output
    std::string imagesOut, textsOut;  // default OUT.images, OUT.texts
};
CommandResult merge(const MergeOptions& o, CommandIo& io);

struct SplitOptions {
    std::string in;  // one document, "-" for standard input
    std::string images, texts;
    std::string out;      // a directory for the pieces; with stream, a file ("-": standard output)
    size_t count = 0;     // top-level records per piece; 0: a piece per top-level container
    bool stream = false;  // write the pieces as one stream
};
CommandResult split(const SplitOptions& o, CommandIo& io);

}  // namespace ot

#endif
