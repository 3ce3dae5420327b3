// Build check, not a test program: compiled on its own as C++11 with
// -Wall -Wextra -Werror -pedantic, as an old host would include the public
// header. It is left out of the host test program.
#include "Orvel.h"

#if __cplusplus != 201103L
#error "cxx11_header_check.cpp must be compiled as C++11"
#endif

namespace orvel_cxx11_header_check {

// Walks a document and counts its strokes; writes one stroke back.
int countStrokes(const unsigned char* data, int length) {
    PullParser* parser = Orvel::Factory::newPullParser(0);
    parser->setInput(data, length, false);
    int strokes = 0;
    for (int event = parser->next(); event != Orvel::END_DOCUMENT && event != Orvel::ERROR;
         event = parser->next()) {
        const PathData* stroke = Orvel::readPathData(parser);
        if (stroke != 0 && stroke->nPointValues >= 0) {
            ++strokes;
        }
    }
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
