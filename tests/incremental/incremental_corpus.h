// Documents for the incremental reader's tests: every record kind written by
// the serializer, hand-made records it never writes, and damaged ones; and
// the account of a read (every event with its value, the lines printed, the
// error offset) that a split read must give exactly as the whole read does.
#ifndef ORVEL_TESTS_INCREMENTAL_INCREMENTAL_CORPUS_H
#define ORVEL_TESTS_INCREMENTAL_INCREMENTAL_CORPUS_H

#include <cstdint>
#include <string>
#include <vector>

#include "incremental/incremental_reader.h"
#include "support/test_support.h"

namespace orvel_test {

struct CorpusDocument {
    std::string name;
    Bytes document;
    Bytes image;
    std::vector<uint16_t> text;
};

const std::vector<CorpusDocument>& incrementalCorpus();

// A document of the given body (version byte, body length, body).
Bytes framedDocument(const Bytes& body);

// One event and what the getters give for it, the bytes of a value copied.
struct ReadStep {
    int event = 0;
    int tag = 0;
    int valueType = 0;
    int64_t value = 0;
    Bytes content;
    bool operator==(const ReadStep& o) const = default;
};

struct ReadAccount {
    std::vector<ReadStep> steps;  // up to and with END_DOCUMENT or ERROR
    std::string lines;            // every line the library printed
    int64_t errorOffset = -1;
    bool errorInImages = false;
    bool operator==(const ReadAccount& o) const = default;
};
std::string describe(const ReadAccount& a);

// The pull parser on the whole document (as HandPullParser's setInput and next).
ReadAccount wholeRead(const CorpusDocument& d);
// The incremental reader fed the document in chunks of the given sizes (the
// last one repeated to the end), finish() after the last byte.
ReadAccount splitRead(orvel::IncrementalReader& reader, const CorpusDocument& d,
                      const std::vector<size_t>& chunks, size_t upTo = SIZE_MAX);

}  // namespace orvel_test

#endif
