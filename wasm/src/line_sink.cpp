// The module's line sink (orvel_set_line_sink): the library's lines are kept
// for takeLines().
#include "line_sink.h"

#include "OrvelLines.h"
#include "base/library_lines.h"

namespace orvel_wasm {

namespace {

// The module runs on one thread: one buffer of lines.
std::string& kept() {
    static std::string lines;
    return lines;
}

void keepLine(void*, const char* text, size_t length) {
    try {
        kept().append(text, length);
    } catch (...) {
        // no memory for the line: it is dropped
    }
}

}  // namespace

bool installLineSink() { return orvel_set_line_sink(keepLine, nullptr) == ORVEL_LINES_OK; }

std::string takeLines() {
    std::string out;
    out.swap(kept());
    return out;
}

std::string diagnostics(const std::string& lines) { return ot::diagnosticLines(lines); }

}  // namespace orvel_wasm
