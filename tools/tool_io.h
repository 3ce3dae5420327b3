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
// The lines that tell of a failure, joined by "; " (the library's progress
// lines left out).
std::string diagnosticLines(const std::string& lines);

// While alive, library output is silenced (used by tests around library calls).
class QuietLibrary {
public:
    QuietLibrary();
    ~QuietLibrary();
    QuietLibrary(const QuietLibrary&) = delete;
    QuietLibrary& operator=(const QuietLibrary&) = delete;

private:
    int saved_;
};

}  // namespace ot

#endif
