// A document with a record of every kind the serializer writes, and a
// read of a document that touches every byte its values point at.
#ifndef ORVEL_TESTS_ALLOC_EVERY_KIND_H
#define ORVEL_TESTS_ALLOC_EVERY_KIND_H

#include <cstdint>
#include <vector>

#include "Orvel.h"

namespace alloc_test {

struct Written {
    std::vector<uint8_t> document;
    std::vector<uint8_t> image;
    std::vector<uint16_t> text;
    bool operator==(const Written& o) const {
        return document == o.document && image == o.image && text == o.text;
    }
};

// Writes one document of every node kind through s (startDocument to endDocument).
void writeEveryKind(Serializer* s);
// What s holds after endDocument.
Written writtenBy(Serializer* s);

// Reads the document (the pools borrowed from `w`) through p to its end and
// returns a digest of the events and of every value's bytes; -1 when the
// walk ended in ERROR.
int64_t readAll(PullParser* p, const Written& w);

}  // namespace alloc_test

#endif
