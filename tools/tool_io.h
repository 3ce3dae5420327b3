// Keeps the tool's own standard output apart from the library's printf lines.
//
// At startup the tool duplicates file descriptor 1 into toolOut() and points
// descriptor 1 at a temporary file, so that everything the library prints is
// captured. libraryLines() hands out (and forgets) what was captured since the
// last call; with --verbose the captured lines are also copied to standard error.
#ifndef ORVEL_TOOL_IO_H
#define ORVEL_TOOL_IO_H

#include <cstdio>
#include <string>

#include "base/library_lines.h"

namespace ot {

// Sets up the descriptors. Safe to call once; later calls do nothing.
void setupToolIo(bool verbose);
void setVerbose(bool verbose);
// The tool's standard output (stdout itself before setupToolIo).
FILE* toolOut();
// The library lines printed since the last call.
std::string libraryLines();
// Discards captured lines (still echoing them with --verbose).
void dropLibraryLines();
// Forgets the lines printed since the last call, even with --verbose.
void discardLibraryLines();

// The captured lines as the conversions take them (convert/base/library_lines.h).
class CapturedLines : public LibraryLines {
public:
    std::string take() override { return libraryLines(); }
    void discard() override { discardLibraryLines(); }
};

}  // namespace ot

#endif
