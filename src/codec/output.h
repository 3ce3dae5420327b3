// The one place through which the library prints its diagnostic and progress
// lines. They go to standard output with printf-style formatting.
#ifndef ORVEL_CODEC_OUTPUT_H
#define ORVEL_CODEC_OUTPUT_H

#include <cstdarg>

namespace orvel {

#if defined(__GNUC__)
__attribute__((format(printf, 1, 2)))
#endif
void printLine(const char* format, ...);
// The same with the arguments already gathered (for functions that take a
// format of their own).
void printLineArgs(const char* format, va_list args);

}  // namespace orvel

#endif
