// The one place through which the library prints its diagnostic and progress
// lines. They go to standard output with printf-style formatting; a program
// that links the library's objects with a sink of its own (the Python module)
// defines printLineArgs instead of codec/output.cpp.
#ifndef ORVEL_CODEC_OUTPUT_H
#define ORVEL_CODEC_OUTPUT_H

#include <cstdarg>

namespace orvel {

// The sink: prints one formatted line (the format holds its own newline).
void printLineArgs(const char* format, va_list args);

#if defined(__GNUC__)
__attribute__((format(printf, 1, 2)))
#endif
inline void
printLine(const char* format, ...) {
    va_list args;
    va_start(args, format);
    printLineArgs(format, args);
    va_end(args);
}

}  // namespace orvel

#endif
