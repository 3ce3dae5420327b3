// The library's own output lines (what it prints through its line sink:
// progress lines such as "start parse..." and the messages of a failure), as
// the conversions see them. Who runs a conversion decides where the lines go
// (the program captures its file descriptor 1, the Python module keeps them
// per thread) and hands them over through LibraryLines.
#ifndef ORVEL_CONVERT_BASE_LIBRARY_LINES_H
#define ORVEL_CONVERT_BASE_LIBRARY_LINES_H

#include <string>

namespace ot {

// The lines that tell of a failure, joined by "; ": empty lines and the
// library's progress lines left out.
std::string diagnosticLines(const std::string& lines);

class LibraryLines {
public:
    virtual ~LibraryLines() = default;
    // The lines printed since the last call (and forgets them).
    virtual std::string take() = 0;
    // Forgets the lines printed since the last call, which nobody asked for
    // (not even shown with --verbose).
    virtual void discard() { (void)take(); }
};

// The same for an optional source (null: the lines are not kept).
inline std::string takeLines(LibraryLines* lines) { return lines ? lines->take() : std::string(); }
inline void dropLines(LibraryLines* lines) {
    if (lines) (void)lines->take();
}

}  // namespace ot

#endif
