/*
 * Creates the library's own parser and serializer behind their abstract interfaces and destroys
 * them again.
 */
#include "Orvel.h"
#include "boundary/msvc_abi.h"
#include "codec/output.h"
#include "parser/hand_pull_parser.h"
#include "serializer/hand_serializer.h"

PullParser::~PullParser() {}
Serializer::~Serializer() {}

namespace Orvel {

PullParser* Factory::newPullParser(long handle) {
    orvel::printLine("\n####malloc PullParser\n\n");
    return new orvel::HandPullParser(handle);
}

void Factory::delPullParser(PullParser* parser) {
    orvel::printLine("\n####delete PullParser\n\n");
    // A true result means the front and its inner object are already freed; a second delete would
    // free them twice.
    if (!orvel::deleteMsvcFront(parser)) delete parser;
}

Serializer* Factory::newSerializer(long handle) { return new orvel::HandSerializer(handle); }

void Factory::delSerializer(Serializer* serializer) {
    if (!orvel::deleteMsvcFront(serializer)) delete serializer;
}

}  // namespace Orvel
