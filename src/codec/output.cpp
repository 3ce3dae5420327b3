#include "codec/output.h"

#include <cstdarg>
#include <cstdio>

namespace orvel {

void printLine(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
}

}  // namespace orvel
