// The ink pages through Orvel: one function writes a page with a serializer,
// one reads a document with a pull parser and hands every value to a
// consumer (Tally when timed, ValueSink when checked).
#ifndef ORVEL_BENCH_ORVEL_INK_H
#define ORVEL_BENCH_ORVEL_INK_H

#include "ink_page.h"

#include <Orvel.h>

#include <cstring>

namespace orvel_bench {

// startDocument ... endDocument; the document is then in the serializer.
void writeInkDocument(Serializer& serializer, const InkPage& page);

// The stroke of a VALUE event, as the pull parser hands it out.
inline const PathData* strokeOf(PullParser& parser) { return Orvel::readPathData(&parser); }

// Any reader with the pull parser's getters (the parser, the incremental reader).
template <typename Parser, typename Consumer>
void readInkValue(Parser& parser, Consumer& consumer) {
    if (parser.getTag() == Orvel::TAG_TRACK || parser.getTag() == Orvel::TAG_OUTLINE) {
        const PathData* stroke = strokeOf(parser);
        if (stroke != nullptr) {
            consumer.addStroke(stroke->pPoints, stroke->nPointValues, stroke->pPressure, stroke->nPressure);
        }
        return;
    }
    switch (parser.getValueType()) {
        case Orvel::VALUE_INT:
            consumer.addInt(parser.getInt());
            break;
        case Orvel::VALUE_FLOAT:
            consumer.addFloat(parser.getFloat());
            break;
        case Orvel::VALUE_BYTES:
            if (parser.getTag() == orvel::kTagPoints || parser.getTag() == orvel::kTagLocalPoints) {
                // A stroke without pressure (the workloads write tracks only; every
                // kind of stroke is counted as one).
                consumer.addStroke(reinterpret_cast<const float*>(parser.getBytes()),
                                   parser.getBytesLength() / 4, nullptr, 0);
            } else if (parser.getTag() == INK_TRANSFORM_TAG &&
                       parser.getBytesLength() == 4 * INK_TRANSFORM_FLOATS) {
                float matrix[INK_TRANSFORM_FLOATS];
                std::memcpy(matrix, parser.getBytes(), sizeof(matrix));
                consumer.addTransform(matrix, INK_TRANSFORM_FLOATS);
            } else {
                consumer.addBytes(parser.getBytes(), parser.getBytesLength());
            }
            break;
        default:
            break;
    }
}

// next() until the end; returns the last event (END_DOCUMENT when all went
// well, ERROR otherwise).
// Out of line, so that a profile (bench/profile.sh) finds one document's work.
template <typename Consumer>
[[gnu::noinline]] int readInkDocument(PullParser& parser, Consumer& consumer) {
    for (;;) {
        int event = parser.next();
        if (event == Orvel::VALUE) {
            readInkValue(parser, consumer);
        } else if (event == Orvel::END_DOCUMENT || event == Orvel::ERROR) {
            return event;
        }
    }
}

}  // namespace orvel_bench

#endif  // ORVEL_BENCH_ORVEL_INK_H
