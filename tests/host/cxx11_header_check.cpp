// Build check, not a test program: compiled on its own as C++11 with
// -Wall -Wextra -Werror -pedantic, as an old host would include the public
// header. It is left out of the host test program.
#include "Orvel.h"
#include "OrvelChannels.h"

#if __cplusplus != 201103L
#error "cxx11_header_check.cpp must be compiled as C++11"
#endif

namespace orvel_cxx11_header_check {

// Walks a document and counts its strokes; writes one stroke back.
int countStrokes(const unsigned char* data, int length) {
    PullParser* parser = Orvel::Factory::newPullParser(0);
    parser->setInput(data, length, false);
    int strokes = 0;
    Orvel::ChannelGroup group;
    for (int event = parser->next(); event != Orvel::END_DOCUMENT && event != Orvel::ERROR;
         event = parser->next()) {
        const PathData* stroke = Orvel::readPathData(parser);
        Orvel::PointsValue bare;
        Orvel::ChannelRecord channel;
        if ((stroke != 0 && stroke->nPointValues >= 0) || Orvel::readBarePoints(parser, &bare)) {
            ++strokes;
        }
        if (Orvel::readChannelRecord(parser, &channel) && channel.count > 0 && channel.valueAt(0) > 0) {
            group.see(parser);
        }
    }
    strokes += group.isGroup() ? 1 : 0;
    Serializer* serializer = Orvel::Factory::newSerializer(parser->getContext());
    PathData empty = {0, 0, 0, 0, 0, 0, 0};
    serializer->startDocument();
    Orvel::writePathData(serializer, Orvel::TAG_TRACK, &empty);
    serializer->endDocument();
    Orvel::Factory::delSerializer(serializer);
    Orvel::Factory::delPullParser(parser);
    return strokes + fnOrvel() + nOrvel;
}

}  // namespace orvel_cxx11_header_check
