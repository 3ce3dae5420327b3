// from-inkml and to-inkml in their library form (docs/inkml.md).
#ifndef ORVEL_CONVERT_INKML_INKML_COMMANDS_H
#define ORVEL_CONVERT_INKML_INKML_COMMANDS_H

#include <string>

#include "base/base.h"

namespace ot {

struct InkmlCommand {
    std::string in;        // the input file ("-" for standard input)
    std::string out;       // -o: the output file ("" or "-": io.standardOutput)
    std::string images;    // to-inkml: --images (default DOC.images when it exists)
    std::string texts;     // to-inkml: --texts (default DOC.texts when it exists)
    std::string textsOut;  // from-inkml: --texts-out (default DOC.texts)
    bool strict = false;   // status 1 when something is not converted
};

// Status: 0 done, 1 bad input, a file error, or (with strict) something
// not converted, 2 a binary document for a terminal.
CommandResult fromInkml(const InkmlCommand& c, CommandIo& io);
CommandResult toInkml(const InkmlCommand& c, CommandIo& io);

}  // namespace ot

#endif
