// Replaces the library's standard-output sink (src/codec/output.cpp) in the
// module: the lines are kept for takeLines().
#include "line_sink.h"

#include <cstdarg>
#include <cstdio>

#include "base/library_lines.h"
#include "codec/output.h"

namespace orvel_wasm {

namespace {

// The module runs on one thread: one buffer of lines.
std::string& kept() {
    static std::string lines;
    return lines;
}

}  // namespace

std::string takeLines() {
    std::string out;
    out.swap(kept());
    return out;
}

std::string diagnostics(const std::string& lines) { return ot::diagnosticLines(lines); }

}  // namespace orvel_wasm

namespace orvel {

void printLineArgs(const char* format, va_list args) {
    va_list again;
    va_copy(again, args);
    char line[256];
    int n = std::vsnprintf(line, sizeof line, format, args);
    if (n >= 0 && static_cast<size_t>(n) < sizeof line) {
        orvel_wasm::kept().append(line, static_cast<size_t>(n));
    } else if (n >= 0) {
        std::string longer(static_cast<size_t>(n) + 1, '\0');
        std::vsnprintf(&longer[0], longer.size(), format, again);
        longer.resize(static_cast<size_t>(n));
        orvel_wasm::kept() += longer;
    }
    va_end(again);
}

}  // namespace orvel
