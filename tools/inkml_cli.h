// The from-inkml and to-inkml commands of the orvel tool (docs/inkml.md).
#ifndef ORVEL_TOOL_INKML_CLI_H
#define ORVEL_TOOL_INKML_CLI_H

#include <string>

namespace ot {

struct InkmlCommand {
    std::string in;        // the input file ("-" for standard input)
    std::string out;       // -o: the output file ("" or "-" for standard output)
    std::string images;    // to-inkml: --images (default DOC.images when it exists)
    std::string texts;     // to-inkml: --texts (default DOC.texts when it exists)
    std::string textsOut;  // from-inkml: --texts-out (default DOC.texts)
    bool strict = false;   // exit status 1 when something is not converted
};

// Exit status: 0 done, 1 bad input, a file error, or (with strict) something
// not converted, 2 a usage error.
int runFromInkml(const InkmlCommand& c);
int runToInkml(const InkmlCommand& c);

extern const char* const kFromInkmlHelp;
extern const char* const kToInkmlHelp;

}  // namespace ot

#endif
