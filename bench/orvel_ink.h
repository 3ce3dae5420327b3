// The ink page through Orvel: one function writes it with a serializer, one
// reads it back with a pull parser and hands every value to a sink.
#ifndef ORVEL_BENCH_ORVEL_INK_H
#define ORVEL_BENCH_ORVEL_INK_H

#include "ink_page.h"
#include "value_sink.h"

#include <Orvel.h>

namespace orvel_bench {

// startDocument ... endDocument; the document is then in the serializer.
void writeInkDocument(Serializer& serializer, const InkPage& page);

// next() until the end; returns the last event (END_DOCUMENT when all went
// well, ERROR otherwise).
int readInkDocument(PullParser& parser, ValueSink& sink);

}  // namespace orvel_bench

#endif  // ORVEL_BENCH_ORVEL_INK_H
