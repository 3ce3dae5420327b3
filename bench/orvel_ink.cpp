#include "orvel_ink.h"

#include <cstring>

namespace orvel_bench {

void writeInkDocument(Serializer& serializer, const InkPage& page) {
    serializer.startDocument();
    for (const InkGroup& group : page.groups) {
        serializer.startTag(INK_CONTAINER_TAG);
        for (std::size_t i = 0; i < group.strokeCount; ++i) {
            Orvel::writePathData(&serializer, Orvel::TAG_TRACK, &page.records[group.firstStroke + i]);
        }
        serializer.writeInt(INK_ATTRIB_INT_TAG, group.attribInt);
        serializer.writeFloat(INK_ATTRIB_FRACTION_TAG, group.attribFraction);
        serializer.writeBytes(INK_TRANSFORM_TAG, group.transform.data(),
                              static_cast<int>(sizeof(float) * group.transform.size()));
        serializer.endTag(INK_CONTAINER_TAG);
    }
    serializer.endDocument();
}

namespace {

void readValue(PullParser& parser, ValueSink& sink) {
    if (parser.getTag() == Orvel::TAG_TRACK) {
        const PathData* stroke = Orvel::readPathData(&parser);
        if (stroke != nullptr) {
            sink.addStroke(stroke->pPoints, stroke->nPointValues, stroke->pPressure, stroke->nPressure);
        }
        return;
    }
    switch (parser.getValueType()) {
        case Orvel::VALUE_INT:
            sink.addInt(parser.getInt());
            break;
        case Orvel::VALUE_FLOAT:
            sink.addFloat(parser.getFloat());
            break;
        case Orvel::VALUE_BYTES:
            if (parser.getTag() == INK_TRANSFORM_TAG && parser.getBytesLength() == 4 * INK_TRANSFORM_FLOATS) {
                float matrix[INK_TRANSFORM_FLOATS];
                std::memcpy(matrix, parser.getBytes(), sizeof(matrix));
                sink.addTransform(matrix, INK_TRANSFORM_FLOATS);
            } else {
                sink.addBytes(parser.getBytes(), parser.getBytesLength());
            }
            break;
        default:
            break;
    }
}

}  // namespace

int readInkDocument(PullParser& parser, ValueSink& sink) {
    for (;;) {
        int event = parser.next();
        if (event == Orvel::VALUE) {
            readValue(parser, sink);
        } else if (event == Orvel::END_DOCUMENT || event == Orvel::ERROR) {
            return event;
        }
    }
}

}  // namespace orvel_bench
