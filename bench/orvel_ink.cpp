/*
 * Writes a page as one document, a container per group, with the group's strokes ahead of its
 * attributes and transform.
 */
#include "orvel_ink.h"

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
        // The raw bytes of 9 floats, 36 in all, which is the length readInkValue requires before
        // it reports a transform.
        serializer.writeBytes(INK_TRANSFORM_TAG, group.transform.data(),
                              static_cast<int>(sizeof(float) * group.transform.size()));
        serializer.endTag(INK_CONTAINER_TAG);
    }
    serializer.endDocument();
}

}  // namespace orvel_bench
