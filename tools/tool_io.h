// Keeps the tool's own standard output apart from the library's lines.
//
// At startup the tool sends the library's lines to a sink of its own
// (orvel_set_line_sink, OrvelLines.h), which keeps them in memory; standard
// output holds only what the commands write. libraryLines() hands out (and
// forgets) what was kept since the last call; with --verbose the lines are
// also copied to standard error. The lines of every thread of the tool (the
// dump's read-ahead thread too) are kept together, in the order printed.
#ifndef ORVEL_TOOL_IO_H
#define ORVEL_TOOL_IO_H

#include <cstdio>
#include <string>

#include "base/library_lines.h"

namespace ot {

// Sets up the sink. Safe to call more than once.
void setupToolIo(bool verbose);
void setVerbose(bool verbose);
// The tool's standard output.
FILE* toolOut();
// The library lines printed since the last call.
std::string libraryLines();
// Discards kept lines (still echoing them with --verbose).
void dropLibraryLines();
// Forgets the lines printed since the last call, even with --verbose.
void discardLibraryLines();

// The kept lines as the conversions take them (convert/base/library_lines.h).
class CapturedLines : public LibraryLines {
public:
    std::string take() override { return libraryLines(); }
    void discard() override { discardLibraryLines(); }
};

}  // namespace ot

#endif
