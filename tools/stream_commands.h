// The commands that read a document, streamed: the framer's walk feeds the
// output as it goes, through one buffered writer (output_buffer.h).
#ifndef ORVEL_TOOL_STREAM_COMMANDS_H
#define ORVEL_TOOL_STREAM_COMMANDS_H

#include <string>

#include "output_buffer.h"
#include "record_framer.h"

namespace ot {

// to-json: exit status 0, 1 (a damaged document or a file error, printed) or 3
// (--strict and the JSON form would not give the document back).
int toJsonCommand(const std::string& name, const DocumentBytes& bytes, const std::string& out, bool strict,
                  bool noCheck);
// svg: 0, or 1 with the error printed.
int svgCommand(const std::string& name, const DocumentBytes& bytes, const std::string& out);
// The SVG into o: opened on *path once the document is known to read whole,
// or collecting the text when path is null. False with the error printed.
bool writeSvg(const std::string& name, const DocumentBytes& bytes, OutputBuffer& o, const std::string* path);
// png: the SVG rasterised `width` pixels wide (0: its own size); 0, or 1 with
// the error printed.
int pngCommand(const std::string& name, const DocumentBytes& bytes, const std::string& out, int width);
// stat: the report on the tool's standard output; 0, or 1 with the error printed.
int statCommand(const std::string& name, const DocumentBytes& bytes);

}  // namespace ot

#endif
