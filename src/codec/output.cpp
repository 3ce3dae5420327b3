#include "codec/output.h"

#include <cstdarg>
#include <cstdio>

namespace orvel {

void printLine(const char* format, ...) {
    va_list args;
    va_start(args, format);
    printLineArgs(format, args);
    va_end(args);
}

void printLineArgs(const char* format, va_list args) { std::vprintf(format, args); }

}  // namespace orvel
