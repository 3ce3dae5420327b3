#include "codec/output.h"

#include <cstdio>

namespace orvel {

void printLineArgs(const char* format, va_list args) { std::vprintf(format, args); }

}  // namespace orvel
