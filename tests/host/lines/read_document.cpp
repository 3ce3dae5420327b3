// The C++ half of the C host of OrvelLines.h: the reads whose lines the C
// half's sink receives (a C program cannot make a parser itself).
#include "read_document.h"
#include "Orvel.h"

extern "C" int linesHostRead(const unsigned char* data, int length) {
    PullParser* parser = Orvel::Factory::newPullParser(0);
    parser->setInput(data, length, false);
    int event = parser->next();
    while (event != Orvel::END_DOCUMENT && event != Orvel::ERROR) event = parser->next();
    Orvel::Factory::delPullParser(parser);
    return event == Orvel::END_DOCUMENT;
}
